// What a finished diagnosis run leaves in the history, decided here for every flow; the window only
// hands the record to its history thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runs/full_scan.h"
#include "runs/run_result.h"
#include "runs/scenario_run.h"

namespace pexlo::runs {

// The history statuses of a scenario run with results that say "Not checked": every result, or some.
inline constexpr const char* NOT_CHECKED_STATUS = "Not checked";
inline constexpr const char* PARTLY_CHECKED_STATUS = "Partly checked";

struct RunRecord {
    std::string scan_type{};
    std::vector<std::string> components{};
    std::optional<std::string> report_file{};
    std::string status = "Completed";
    nlohmann::ordered_json additional_info = nlohmann::ordered_json::object();
    // A completed component job is logged as a completion (history::log_scan_completion, its components
    // also under additional_info); every other run as an entry with its status.
    bool completion = false;
};

// Writes the record through the history store. Never throws (the store prints its failures).
void record_run(const RunRecord& record);

RunRecord full_scan_record(const ScanRunResult& result);
RunRecord custom_scan_record(const std::vector<std::string>& keys, const TaskResult& result);
RunRecord comprehensive_scan_record(const TaskResult& result);
RunRecord component_record(const std::string& key, const TaskResult& result);
RunRecord scenario_record(const ScenarioRunResult& result);

// The error a failed full scan shows and records: its own text, else "Unknown error".
std::string full_scan_error(const ScanRunResult& result);

}  // namespace pexlo::runs
