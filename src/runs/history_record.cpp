#include "runs/history_record.h"

#include "history/history.h"
#include "runs/component_jobs.h"

namespace pexlo::runs {
namespace {

// A component job's record: a completion, or a failed entry with the error and no report.
RunRecord component_job_record(std::string scan_type, std::vector<std::string> components, const TaskResult& result) {
    RunRecord record{std::move(scan_type), std::move(components)};
    if (result.error) {
        record.status = "Failed";
        record.additional_info = {{"error", *result.error}};
        return record;
    }
    record.report_file = result.report_file;
    record.completion = true;
    return record;
}

}  // namespace

void record_run(const RunRecord& record) {
    if (!record.completion) {
        history::create_diagnosis_log_entry(record.scan_type, record.components, record.report_file, record.status,
                                            record.additional_info);
        return;
    }
    std::optional<std::vector<std::string>> listed;
    if (!record.components.empty()) listed = record.components;
    history::log_scan_completion(record.scan_type, listed, std::nullopt, record.report_file);
}

std::string full_scan_error(const ScanRunResult& result) {
    return result.error && !result.error->empty() ? *result.error : "Unknown error";
}

RunRecord full_scan_record(const ScanRunResult& result) {
    RunRecord record{FULL_SCAN_NAME, {}, result.report_file};
    if (!result.success) {
        record.status = "Failed";
        record.additional_info = {{"error", full_scan_error(result)}};
    }
    return record;
}

RunRecord custom_scan_record(const std::vector<std::string>& keys, const TaskResult& result) {
    return component_job_record(custom_scan_name(keys), keys, result);
}

RunRecord comprehensive_scan_record(const TaskResult& result) {
    return component_job_record(COMPREHENSIVE_SCAN_NAME, {}, result);
}

RunRecord component_record(const std::string& key, const TaskResult& result) {
    return component_job_record(component_scan_name(key), {key}, result);
}

RunRecord scenario_record(const ScenarioRunResult& result) {
    RunRecord record{result.scenario_name, {}, std::nullopt};
    if (result.error) {
        record.status = "Failed";
        record.additional_info = {{"scenario", result.scenario_type}, {"error", *result.error}};
        return record;
    }
    record.report_file = result.report_file;
    record.additional_info = {{"scenario", result.scenario_type}};
    // A run whose probes could not all run is neither a clean completion nor a failure.
    if (!result.not_checked.empty()) {
        record.status = result.nothing_checked ? NOT_CHECKED_STATUS : PARTLY_CHECKED_STATUS;
        record.additional_info["not_checked"] = result.not_checked;
    }
    return record;
}

}  // namespace pexlo::runs
