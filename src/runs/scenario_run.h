// One scenario diagnosis on the calling (worker) thread: the diagnostic's printed summary, the details
// file it wrote during this run, an HTML report and its upload.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pexlo::runs {

struct ScenarioRunResult {
    std::string scenario_type;  // the scenario key
    std::string scenario_name;  // the card's name
    std::string output;         // what the diagnostic printed, colour codes removed, trimmed
    std::string technical_details;
    std::optional<std::string> report_file;
    std::optional<std::string> error;  // the run failed as a whole
    // The results that say a probe could not run ("Not checked: ..."), and whether no result says more.
    std::vector<std::string> not_checked{};
    bool nothing_checked = false;
};

using ScenarioDiagnosticFn = std::function<void()>;

// The whole run. start is the wall-clock moment the run began; details files modified more than one
// second before it belong to an earlier run.
ScenarioRunResult run_scenario(const std::string& key, const std::string& name, const ScenarioDiagnosticFn& diagnostic,
                               const std::string& report_path, std::chrono::system_clock::time_point start);

// "scenario_{key}_{stamp}.html", blanks in the key replaced by underscores.
std::string scenario_report_name(const std::string& key, const std::string& stamp);
// Where a run started now puts its report: the stamp, to the millisecond, is taken when the run starts;
// the run writes a numbered name instead when this one is taken by then.
std::string scenario_report_path(const std::string& key);

}  // namespace pexlo::runs
