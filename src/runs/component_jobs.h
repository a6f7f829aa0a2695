// The three component jobs of the customized diagnosis panel: the custom scan of the selected
// components, the scan of all components and the single-component diagnostic. They run on a job
// thread, call the component checks in-process, write their reports and upload them when allowed.
#pragma once

#include <array>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/data_document.h"
#include "diagnostics/components/stress_test.h"
#include "runs/run_result.h"

namespace pexlo::runs {

// The options a pill's component key runs (the catalogue's pills); empty for an unknown key.
const std::vector<std::string>& component_options(std::string_view key);

// Runs the options on the calling (job) thread with a fresh WMI connection and returns what they
// printed, colour sequences removed. Each option's findings and text are added to `runs` when given,
// for the scan data document.
std::string run_custom_scan_options(const std::vector<std::string>& options,
                                    std::vector<components::OptionRun>* runs = nullptr);
// One option's text of the scan of all components: status lines re-marked with icons, detail lines
// indented by two more blanks, blank lines dropped.
std::vector<std::string> remark_lines(std::string_view text);

// What the jobs need besides their arguments: a stop token (the window is going away), the stress
// test's pace (tests shorten it), and an observer told of each component run before it starts (tests
// make a job fail through it).
struct JobContext {
    std::stop_token stop;
    components::StressTestPace stress_pace;
    std::function<void(const std::string& what)> before_run;
};

TaskResult custom_scan_job(const std::vector<std::string>& keys, const ProgressFn& progress,
                           const JobContext& context = {});
TaskResult comprehensive_scan_job(const ProgressFn& progress, const JobContext& context = {});
TaskResult individual_diagnostic_job(const std::string& key, const ProgressFn& progress, const JobContext& context = {});

// The scan names the history records.
std::string custom_scan_name(const std::vector<std::string>& keys);
inline constexpr const char* COMPREHENSIVE_SCAN_NAME = "Comprehensive System Scan";
// "{Key} Scan" for the single-component diagnostic.
std::string component_scan_name(const std::string& key);

}  // namespace pexlo::runs
