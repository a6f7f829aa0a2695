/*
 * Writes an update scan's results as an HTML report under a time-stamped name and builds the
 * matching history record, which takes the path that the write returned, or none.
 */
#include "runs/update_report.h"

#include "history/history.h"
#include "runs/reports.h"

namespace pexlo::runs {

std::optional<std::string> write_update_report(const update::UpdateScanResults& results) {
    // Read once, so that the file name and the title show the same moment.
    const auto now = report_time();
    const auto path = history::get_report_path("update_scan_" + report_name_stamp(now) + ".html");
    const auto html = html_document({.title = std::string(UPDATE_SCAN_NAME) + " - " + file_stamp(now),
                                     .body = update::format_update_results(results) + generated_paragraph(),
                                     .body_style = REPORT_BODY_STYLE});
    return write_new_report(path, html, {.lead = "Warning: Could not save the update scan report: "});
}

RunRecord update_scan_record(const update::UpdateScanResults& results, const std::optional<std::string>& report_file) {
    RunRecord record{UPDATE_SCAN_NAME, {}, report_file};
    // The status stays at its default, "Completed".
    record.additional_info = update::history_counts(results);
    return record;
}

}  // namespace pexlo::runs
