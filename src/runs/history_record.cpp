/*
 * Turns the outcome of a finished run into a RunRecord and passes such records to the history
 * store. The builder functions choose the status, report and additional_info, and record_run then
 * picks the store call from the completion flag alone. Single-component, custom and comprehensive
 * runs share one helper that works out the status from the printed lines, whereas a scenario
 * result arrives with its unchecked items already collected. An error outranks everything else a
 * component or scenario result carries.
 */
#include "runs/history_record.h"

#include "history/history.h"
#include <initializer_list>
#include <string_view>

#include "platform/text.h"
#include "runs/component_jobs.h"
#include "runs/reports.h"

namespace pexlo::runs {
namespace {

using platform::starts_with_any;

// A component job's record: a completion, or a failed entry with the error and no report. Output with
// probes that could not run is neither a plain completion nor a failure: "Not checked" when nothing was
// checked, "Partly checked" otherwise, with the unchecked items under "not_checked".
RunRecord component_job_record(std::string scan_type, std::vector<std::string> components, const TaskResult& result) {
    RunRecord record{std::move(scan_type), std::move(components)};
    if (result.error) {
        record.status = "Failed";
        record.additional_info = {{"error", *result.error}};
        return record;
    }
    record.report_file = result.report_file;
    std::vector<std::string> unchecked;
    bool checked = false;
    std::string_view rest = result.output;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        const auto line = platform::trim_view(rest.substr(0, end));
        // The last line may have no newline; end is then npos and the rest is emptied explicitly,
        // because npos + 1 would wrap to 0 and the same text would be read again without end.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (is_not_checked_line(line)) {
            // "⊘ Disk: Not checked: access denied" is cut to "⊘ Disk", and the marker loop then
            // leaves "Disk". When ": Not checked" does not occur, find gives npos and the whole
            // line is kept.
            auto item = line.substr(0, line.find(": Not checked"));
            for (const auto marker : {std::string_view("[NOT CHECKED]"), std::string_view("\u2298")}) {
                if (item.starts_with(marker)) item = platform::trim_view(item.substr(marker.size()));
            }
            unchecked.emplace_back(item);
        } else if (starts_with_any(line, {"\u2713", "\u26a0", "\u2717", "[OK]", "[WARN]", "[ERROR]", "\u2705", "\u274c"})) {
            checked = true;
        }
    }
    // Result marks matter only once something is unchecked: output without a recognised line, even
    // empty output, also ends as a completion.
    if (unchecked.empty()) {
        record.completion = true;
        return record;
    }
    record.status = checked ? "Partly checked" : "Not checked";
    if (!record.components.empty()) record.additional_info["components"] = record.components;
    record.additional_info["not_checked"] = unchecked;
    return record;
}

}  // namespace

void record_run(const RunRecord& record) {
    if (!record.completion) {
        history::create_diagnosis_log_entry(record.scan_type, record.components, record.report_file, record.status,
                                            record.additional_info);
        return;
    }
    // An empty component list, as a comprehensive scan has, is passed on as no list.
    std::optional<std::vector<std::string>> listed;
    if (!record.components.empty()) listed = record.components;
    history::log_scan_completion(record.scan_type, listed, std::nullopt, record.report_file);
}

std::string full_scan_error(const ScanRunResult& result) {
    return result.error && !result.error->empty() ? *result.error : "Unknown error";
}

RunRecord full_scan_record(const ScanRunResult& result) {
    RunRecord record{FULL_SCAN_NAME, {}, result.report_file};
    // The success flag decides, not the error text. A failed full scan keeps its report_file,
    // unlike a failed component job.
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
