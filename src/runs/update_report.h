// The update scan's results kept as a report, so that the history can open past results, and the
// history record the scan leaves.
#pragma once

#include <optional>
#include <string>

#include "runs/history_record.h"
#include "update/update_scan.h"

namespace pexlo::runs {

inline constexpr const char* UPDATE_SCAN_NAME = "System Update Scan";

// Writes the results document (update::format_update_results) with the time it was made as
// reports/update_scan_{stamp}.html; nothing (after printing why) when it cannot be written.
std::optional<std::string> write_update_report(const update::UpdateScanResults& results);

// The entry of a finished scan: its counts under additional_info, and its report when one was written.
RunRecord update_scan_record(const update::UpdateScanResults& results, const std::optional<std::string>& report_file);

}  // namespace pexlo::runs
