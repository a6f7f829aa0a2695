// The modal dialogs that show a finished component job or scenario diagnosis, and the dark dialog of
// their technical details.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QWidget;

namespace pexlo::ui {

inline constexpr const char* NO_TECHNICAL_DETAILS = "No technical details available.";

// runs::title_case for the dialogs' texts ("wifi" -> "Wifi").
QString title_case(const QString& text);

// A scenario's printed summary as HTML: escaped, line breaks kept, "=== Diagnosing ... ===" headings
// in bold after an empty line, "Result:" and "Recommendation:" as bold headings on lines of their own;
// lines that are indented or hold a run of spaces (command output) keep every space, in a fixed-width
// font.
QString scenario_summary_html(const QString& output);

// Each dialog is modal to the window and returns when it is closed. The single-component and scenario
// dialogs open sized to their summary, up to most of the screen.
class ResultDialogs {
  public:
    using Runner = std::function<void(QDialog&)>;

    explicit ResultDialogs(QWidget& window) : window_(window) {}

    // How a dialog runs; exec() when empty (tests look at the dialog instead).
    void set_runner(Runner runner) { runner_ = std::move(runner); }
    const Runner& runner() const { return runner_; }
    // The room the summary dialogs may take: the available area of the window's screen unless set
    // (tests).
    void set_screen_area(const QRect& area) { screen_area_ = area; }
    QRect screen_area() const;

    void show_custom_scan_result(const QString& title, const QString& output, const std::vector<std::string>& keys);
    void show_comprehensive_result(const QString& title, const QString& output,
                                   const std::optional<QString>& technical = std::nullopt);
    void show_diagnostic_result(const std::string& component, const QString& output,
                                const std::optional<QString>& technical = std::nullopt);
    void show_scenario_result(const QString& name, const QString& output,
                              const std::optional<QString>& technical = std::nullopt);
    void show_technical_details(const QString& component, const QString& raw);

    // The technical text of the result dialog opened last.
    const QString& raw_technical_data() const { return raw_technical_data_; }

  private:
    void run(QDialog& dialog);

    QWidget& window_;
    Runner runner_;
    QRect screen_area_;
    QString raw_technical_data_ = QString::fromLatin1(NO_TECHNICAL_DETAILS);
};

}  // namespace pexlo::ui
