// The texts of the result dialogs that do not need a widget.
#pragma once

#include <QString>

namespace pexlo::ui {

inline constexpr const char* NO_TECHNICAL_DETAILS = "No technical details available.";

// runs::title_case for the dialogs' texts ("wifi" -> "Wifi").
QString title_case(const QString& text);

// A scenario's printed summary as HTML: escaped, line breaks kept, "=== Diagnosing ... ===" headings
// in bold after an empty line, "Result:" and "Recommendation:" as bold headings on lines of their own.
QString scenario_summary_html(const QString& output);

}  // namespace pexlo::ui
