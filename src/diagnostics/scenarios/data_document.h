// The scan data document of a scenario diagnostic or a further check, made from its recorded summary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "probe/scan_document.h"

namespace pexlo::scenarios {

// What a result line of a summary says: "Not checked: ..." could not run; a line that names a problem
// ("High CPU usage", "2 crash dumps", "Driver errors found") is a warning, except where it says there is
// none ("No ...", "Every ...", "... not tainted"); anything else is a finding without fault.
probe::CheckOutcome result_outcome(std::string_view result);

// One check per result line (its "Label: value" label, else its first words, as the id), the
// "Label: value" results and printed lines as values under the section `key`, and the
// recommendations as advice.
probe::ScanDocument scenario_document(std::string_view key, std::string_view title, const std::vector<std::string>& results,
                                      const std::vector<std::string>& recommendations, std::string_view printed);

// Runs one choice of the scenario console's menu on this thread, its output captured, and gives its
// document; nullopt for a number the menu lacks.
std::optional<probe::ScanDocument> run_scenario_document(std::string_view choice);

}  // namespace pexlo::scenarios
