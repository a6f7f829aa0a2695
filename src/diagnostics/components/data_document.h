// The scan data document of component checks: the recorded findings as checks, the "Label: value" lines
// they printed as values, their recommendations as advice.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/status.h"
#include "probe/scan_document.h"

namespace pexlo::components {

// What one option printed: its findings as recorded and its whole text.
struct OptionRun {
    std::string option;
    std::vector<StatusLine> findings;
    std::string text;
};

// A finding as a check: its level is the outcome, "Not checked: {reason}" gives the reason, details and
// recommendation are the texts.
probe::DocumentCheck finding_check(const StatusLine& finding);

// The document of finished option runs. Values are the plain "Label: value" lines of each option's text
// (a finding's own block excluded), under the section of the option's component key.
probe::ScanDocument component_document(std::string_view title, const std::vector<OptionRun>& runs);

// Runs one choice of the console's menu on this thread, its output captured: an option's check, or "15"
// the scan of all components, whose findings are one quick verdict per component. nullopt for any other
// choice.
std::optional<probe::ScanDocument> run_component_document(std::string_view choice);

// The machine as the component checks know it: the system, its name and its version.
probe::DocumentMachine this_machine();

// A line's text with its colour sequences removed.
std::string without_color_codes(std::string_view text);

// "Label: value" of a printed line, stripped; nullopt for a line that is no such pair (a heading, a
// finding, a recommendation, a sentence with a colon late in it).
std::optional<std::pair<std::string, std::string>> label_and_value(std::string_view line);

}  // namespace pexlo::components
