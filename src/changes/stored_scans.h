// The scan data documents the history keeps beside its reports, found through the history's entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "changes/trends.h"
#include "probe/json.h"

namespace pexlo::changes {

using probe::Json;

// The largest data document that is read; a larger one counts as carrying no data.
inline constexpr std::uintmax_t MAX_DOCUMENT_BYTES = 64 * 1024 * 1024;
// How many earlier scans the trends reach back; each is a file to read and parse.
inline constexpr std::size_t TREND_SCANS = 30;

// The data document beside a report: the same path ending in ".json" instead of the report's ending.
std::string data_path_of(std::string_view report_file);

// One document: nullopt when the file is missing, unreadable, too large or not a JSON object.
std::optional<Json> read_data_document(const std::filesystem::path& path);

struct StoredScan {
    std::string report_file;  // as the history entry names it
    Json document;
};

// Documents of the history's entries, newest entry first, that keep() accepts; at most limit of them.
// Only data files inside the reports folder are read (an edited history points nowhere else).
std::vector<StoredScan> stored_scans(const std::function<bool(const Json&)>& keep, std::size_t limit);

// Whether the history holds any full scan with its data (reads at most one data file).
bool any_stored_full_scan();

// For a new full scan: the earlier full scans of the same machine, newest first, at most TREND_SCANS.
// The first one is the scan it is compared with.
std::vector<StoredScan> earlier_full_scans(const Json& current);

}  // namespace pexlo::changes

namespace pexlo::changes {

struct StoredComparison {
    std::string page;   // the comparison page; empty on failure
    std::string error;  // why there is none
};

// The page comparing the scans of two history entries (given in any order: the older one by its
// document's time is compared with the newer one), with the trends of the stored scans of the same
// kind and machine.
StoredComparison compare_stored_reports(const std::string& report_a, const std::string& report_b);

}  // namespace pexlo::changes

namespace pexlo::changes {

// The trends of this computer for the device page: the stored full scans of the machine of the newest
// one. Fewer than two scans give no charts.
std::vector<TrendChart> newest_machine_trends();

}  // namespace pexlo::changes
