/*
 * Turns the parsed history file into the rows a history view shows, and adopts report files that
 * lie on disk without an entry. Stored entries are converted first; the paths and scan types they
 * yield then decide which stray reports and scenario details files still need a row. Each adopted
 * file is also appended to the history file, so reading can write, and the lock must be held from
 * the read to the end of the listing. Problems are printed per entry or per file, so one bad item
 * does not hide the others.
 */
#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "app/engine_protocol.h"
#include "app/scenarios.h"
#include "history/history.h"
#include "history/history_file.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::history {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using platform::say;

namespace {

constexpr std::string_view kUnknownSize = "0 KB";
constexpr std::string_view kStrayPrefix = "comprehensive_scan_report";
constexpr std::string_view kStraySuffix = ".html";

// A match needs at least 25 + 5 = 30 characters, so comprehensive_scan_report.html is the shortest
// name that passes; whatever stands between prefix and suffix is accepted.
bool is_stray_report_name(std::string name) {
    if (detail::file_names_ignore_case()) name = probe::lower(std::move(name));
    return name.size() >= kStrayPrefix.size() + kStraySuffix.size() && name.starts_with(kStrayPrefix) &&
           name.ends_with(kStraySuffix);
}

// Regular files named comprehensive_scan_report*.html directly in the folder, as path texts relative to
// the working directory, sorted by name.
std::vector<std::string> stray_reports_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened sets ec and yields an empty list; an error while advancing
    // ends the loop with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        const auto name = detail::path_utf8(it->path().filename());
        // The type query has its own error code, so a file that cannot be examined is skipped
        // without ending the loop through ec.
        if (is_stray_report_name(name) && it->is_regular_file(type_ec)) names.push_back(name);
    }
    // Directory order is unspecified; sorting fixes the order in which strays are adopted and
    // appended.
    std::sort(names.begin(), names.end());
    std::vector<std::string> paths;
    for (const auto& name : names) {
        // For "." the bare name is returned, because the listing compares path texts: "./x.html"
        // would not equal an entry that stores "x.html".
        paths.push_back(folder == "." ? name : detail::path_utf8(folder / detail::utf8_path(name)));
    }
    return paths;
}

// A missing or non-numeric size counts as 0, which the caller shows as unknown. Fractions are cut
// off: 2048.9 becomes 2048.
std::int64_t stored_size(const ordered_json& entry) {
    const auto it = entry.find("file_size");
    if (it == entry.end() || !it->is_number()) return 0;
    return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

// Throws when the entry cannot make a row: no object, no usable timestamp, no scan type, or a
// report path that is neither text nor null. list_history catches this, prints it and goes on with
// the next entry.
HistoryListItem item_from_entry(const ordered_json& entry) {
    if (!entry.is_object())
        throw std::invalid_argument("the entry is not an object: " + probe::json_text(entry));
    const auto timestamp = entry.find("timestamp");
    if (timestamp == entry.end()) throw std::invalid_argument("the entry has no 'timestamp'");
    if (!timestamp->is_string()) throw std::invalid_argument("the entry's 'timestamp' is not a text");
    const auto scan_type = entry.find("scan_type");
    if (scan_type == entry.end()) throw std::invalid_argument("the entry has no 'scan_type'");

    HistoryListItem item;
    item.timestamp = timestamp->get<std::string>();
    item.date = parse_iso_timestamp(item.timestamp);
    item.scan_type = probe::json_text(*scan_type);
    item.icon = get_scan_icon(item.scan_type);
    const auto status = entry.find("status");
    item.status = status == entry.end() ? "Completed" : probe::json_text(*status);

    const auto report = entry.find("report_file");
    if (report == entry.end()) {
        // A missing key becomes "" while null leaves the path unset. Deletion compares with the
        // same distinction, so merging the two cases would keep it from finding the entry.
        item.report_file = "";
    } else if (report->is_string()) {
        item.report_file = report->get<std::string>();
    } else if (!report->is_null()) {
        throw std::invalid_argument("the entry's 'report_file' is not a text: " + report->dump());
    }

    std::error_code ec;
    const auto report_path = detail::utf8_path(item.report_file.value_or(""));
    // The file on disk takes precedence over the stored size, and only this branch marks the
    // report as existing. When the file is gone or its size cannot be read, control falls through
    // to the stored value.
    if (item.has_report_path() && fs::is_regular_file(report_path, ec)) {
        const auto size = fs::file_size(report_path, ec);
        if (!ec) {
            item.file_size = size_text(static_cast<std::int64_t>(size));
            item.report_exists = true;
            item.report_openable = is_openable_report(*item.report_file);
            return item;
        }
    }
    const auto size = stored_size(entry);
    // Zero and negative sizes give "0 KB", not the "0.0 KB" that size_text would produce.
    item.file_size = size > 0 ? size_text(size) : std::string(kUnknownSize);
    return item;
}

}  // namespace

// The unit changes at exactly 1 MiB: 1536 bytes give "1.5 KB", 1048576 give "1.0 MB", and 1048575
// still round to "1024.0 KB".
std::string size_text(std::int64_t bytes) {
    constexpr std::int64_t kMiB = 1024 * 1024;
    const auto value = static_cast<double>(bytes);
    if (bytes < kMiB) return fmt::format("{:.1f} KB", value / 1024.0);
    return fmt::format("{:.1f} MB", value / static_cast<double>(kMiB));
}

std::vector<HistoryListItem> get_diagnosis_history() {
    // Held until the listing is done, since adopting files appends to the history that was just
    // read.
    const auto held = detail::hold_history_file();
    return detail::list_history(detail::read_history_file());
}

std::vector<HistoryListItem> refresh_diagnosis_history() {
    const auto held = detail::hold_history_file();
    // The cleaner hands back the kept entries, so no second read is needed; when it fails, the
    // list is built from the read as it was.
    return detail::list_history(detail::clean_duplicates(detail::read_history_file()));
}

namespace detail {

std::vector<HistoryListItem> list_history(const HistoryRead& read) {
    // Declared outside the try so that a later failure still returns the rows gathered until then,
    // possibly unsorted.
    std::vector<HistoryListItem> items;
    try {
        if (read.state == detail::HistoryRead::State::Parsed && read.value.is_array()) {
            for (const auto& entry : read.value) {
                try {
                    items.push_back(item_from_entry(entry));
                } catch (const std::exception& e) {
                    say(std::string("Error processing history entry: ") + e.what());
                }
            }
        } else if (read.state == detail::HistoryRead::State::Parsed) {
            // Neither this case nor an unreadable file ends the listing: files on disk are still
            // looked for. A missing file is normal and prints nothing.
            say("Error loading JSON history: the history file holds " + std::string(read.value.type_name()) +
                " instead of a list of entries");
        } else if (read.state != detail::HistoryRead::State::Missing) {
            say("Error loading JSON history: " + read.error);
        }

        std::set<std::string> known_paths;
        for (const auto& item : items) {
            if (item.has_report_path()) known_paths.insert(*item.report_file);
        }

        auto strays = stray_reports_in(fs::path(app::REPORTS_FOLDER));
        const auto in_working_directory = stray_reports_in(fs::path("."));
        strays.insert(strays.end(), in_working_directory.begin(), in_working_directory.end());
        for (const auto& report_file : strays) {
            if (known_paths.contains(report_file)) continue;
            try {
                HistoryListItem item;
                item.scan_type = "Comprehensive System Scan";
                item.icon = get_scan_icon(item.scan_type);
                const auto path = detail::utf8_path(report_file);
                item.date = file_modification_time(path);
                // Reading the time and size can throw, and both come before the append, so a file
                // that vanished meanwhile leaves no entry behind.
                item.file_size = size_text(static_cast<std::int64_t>(fs::file_size(path)));
                item.report_file = report_file;
                item.status = "Completed";
                item.report_exists = true;
                item.report_openable = is_openable_report(report_file);
                // A failed append gives an empty timestamp, but the row is still shown; the file
                // stays without an entry and is found again next time.
                item.timestamp = detail::try_append_entry(item.scan_type, {}, report_file, "Completed",
                                                          {{"legacy_import", true}})
                                     .value_or("");
                items.push_back(std::move(item));
            } catch (const std::exception& e) {
                say("Error processing legacy report " + report_file + ": " + e.what());
            }
        }

        // Collected after the strays were added, so their scan type counts as present too.
        std::set<std::string> scan_types;
        for (const auto& item : items) scan_types.insert(item.scan_type);

        for (const auto& row : app::SCENARIOS) {
            const std::string filename(row.details_file);
            const bool has_entry =
                scan_types.contains(std::string(row.legacy_scan_type)) ||
                std::any_of(row.history_aliases.begin(), row.history_aliases.end(),
                            [&](std::string_view alias) { return scan_types.contains(std::string(alias)); });
            // One entry under the scenario's scan type or an alias is enough to prevent adoption,
            // even if that entry names another file.
            if (has_entry || known_paths.contains(filename)) continue;
            try {
                std::error_code ec;
                if (!fs::is_regular_file(filename, ec)) continue;
                HistoryListItem item;
                item.scan_type = std::string(row.legacy_scan_type);
                item.icon = get_scan_icon(item.scan_type);
                item.date = file_modification_time(filename);
                // Details files are always shown in KB, however large.
                item.file_size =
                    fmt::format("{:.1f} KB", static_cast<double>(fs::file_size(filename)) / 1024.0);
                item.report_file = filename;
                item.status = "Completed";
                item.report_exists = true;
                item.report_openable = is_openable_report(filename);
                item.timestamp = detail::try_append_entry(item.scan_type, {}, filename, "Completed",
                                                          {{"legacy_import", true}})
                                     .value_or("");
                items.push_back(std::move(item));
            } catch (const std::exception& e) {
                say("Error processing legacy scenario file " + filename + ": " + e.what());
            }
        }

        // Newest first. Rows with equal dates keep their order, stored entries before adopted
        // files.
        std::stable_sort(items.begin(), items.end(),
                         [](const HistoryListItem& a, const HistoryListItem& b) { return a.date > b.date; });
    } catch (const std::exception& e) {
        say(std::string("Error loading diagnosis history: ") + e.what());
    }
    return items;
}

}  // namespace detail

}  // namespace pexlo::history
