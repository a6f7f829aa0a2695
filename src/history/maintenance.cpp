/*
 * Removes things from the stored history: duplicate entries, a single entry with its report, or
 * the whole list with or without the report files. The path checks resolve links before comparing
 * folders; they limit opening to the working directory and limit deletion of files named by
 * entries to the reports folder. The public operations that rewrite the history hold its lock
 * while they read the file, build a new array and write it back whole. Failures are printed or
 * stored in the result's error, from which the user's notice is made.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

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

// Legacy report names that "Everything" removes from the working directory after the scenario details
// files.
constexpr std::array<std::string_view, 2> kLegacyWorkingDirectoryReports = {
    "comprehensive_scan_report.html",
    "system_diagnosis_report.html",
};

// Both paths absolute with links resolved; true when `target` is `folder` or lies below it.
bool lies_within(const fs::path& folder, const fs::path& target) {
    // Compares whole path components, not characters: for folder /work/reports the target
    // /work/reports_old/a.html differs at the second name and is rejected, although its text
    // starts the same.
    const auto mismatch = std::mismatch(folder.begin(), folder.end(), target.begin(), target.end());
    return mismatch.first == folder.end();
}

// The existing regular file a path names, with links resolved; nullopt on any error.
std::optional<fs::path> resolved_regular_file(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    // canonical needs an existing target, so a missing file and a broken link both end as nullopt.
    auto target = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(target, ec) || ec) return std::nullopt;
    return target;
}

// The report path of an entry as the list shows it: "" when the key is missing, nullopt when null.
std::optional<std::string> report_of(const ordered_json& entry) {
    const auto it = entry.find("report_file");
    if (it == entry.end()) return std::string();
    if (it->is_null()) return std::nullopt;
    return probe::json_text(*it);
}

// Duplicate signature: the report path (letter case and separator ignored), whatever the scan type,
// since one file holds one report; or without report the canonical scan type and the timestamp to the
// second.
std::pair<std::string, std::string> signature_of(const ordered_json& entry) {
    const auto report = report_of(entry);
    if (report && !report->empty()) {
        // "Reports\A.html" and "reports/a.html" both give "report:reports/a.html". The first half
        // of the pair stays empty so that the scan type plays no part.
        auto key = probe::lower(*report);
        std::replace(key.begin(), key.end(), '\\', '/');
        return {std::string(), "report:" + key};
    }
    const auto scan_type = entry.find("scan_type");
    auto type = canonical_scan_type(scan_type == entry.end() ? "" : probe::json_text(*scan_type));
    const auto timestamp = entry.find("timestamp");
    const auto text = timestamp == entry.end() ? std::string() : probe::json_text(*timestamp);
    // The first 19 characters are "YYYY-MM-DDTHH:MM:SS", so 10:20:30.1 and 10:20:30.9 on one day
    // are duplicates for the same type. A shorter text is used whole, and a missing timestamp
    // gives just "time:".
    return {std::move(type), "time:" + text.substr(0, 19)};
}

// Only the file's own extension is lowered, so callers must pass theirs in lower case and with the
// dot.
bool has_extension(const fs::path& path, std::string_view extension) {
    auto actual = detail::path_utf8(path.extension());
    if (detail::file_names_ignore_case()) actual = probe::lower(std::move(actual));
    return actual == extension;
}

// A file name that can be removed by itself: a regular file or a link (never a folder).
bool is_file_or_link(const fs::path& path) {
    std::error_code ec;
    // symlink_status examines the link itself, so a link whose target is gone still qualifies for
    // removal.
    const auto status = fs::symlink_status(path, ec);
    return !ec && (fs::is_regular_file(status) || fs::is_symlink(status));
}

}  // namespace

// Deletion relies on this check, so any failure answers false. The file must exist, and because
// links are resolved, a link in the reports folder that points outside is refused.
bool is_in_reports_dir(std::string_view path) {
    try {
        const auto target = resolved_regular_file(detail::utf8_path(path));
        if (!target) return false;
        std::error_code ec;
        const auto reports = fs::canonical(fs::path(ensure_reports_directory()), ec);
        if (ec) return false;
        return *target != reports && lies_within(reports, *target);
    } catch (...) {
        return false;
    }
}

bool is_openable_report(std::string_view path_text) {
    try {
        const auto path = detail::utf8_path(path_text);
        const auto target = resolved_regular_file(path);
        if (!target) return false;
        const auto allowed = [](const fs::path& p) {
            const auto extension = probe::lower(detail::path_utf8(p.extension()));
            return extension == ".html" || extension == ".htm" || extension == ".txt";
        };
        // Both the given name and the resolved one need an allowed extension; otherwise a link
        // called a.html could open a file of another type.
        if (!allowed(path) || !allowed(*target)) return false;
        std::error_code ec;
        const auto working_directory = fs::canonical(fs::current_path(), ec);
        // Wider than is_in_reports_dir: anything below the working directory will do, which lets
        // adopted details files there be opened.
        return !ec && lies_within(working_directory, *target);
    } catch (...) {
        return false;
    }
}

// Returns 0 for a missing file and after a failure too, because the count is only stored once the
// cleaned file has been written.
int clean_duplicate_entries() {
    const auto held = detail::hold_history_file();
    int removed = 0;
    detail::clean_duplicates(detail::read_history_file(), &removed);
    return removed;
}

namespace detail {

// The caller must hold the history lock. The returned value is replaced only after the write
// succeeded, so it does not run ahead of the file.
HistoryRead clean_duplicates(HistoryRead read, int* removed_count) {
    if (read.state == HistoryRead::State::Missing) return read;
    try {
        if (read.state != detail::HistoryRead::State::Parsed) throw std::runtime_error(read.error);
        if (!read.value.is_array()) {
            throw std::runtime_error("the history file holds " + std::string(read.value.type_name()) +
                                     " instead of a list of entries");
        }
        ordered_json kept = ordered_json::array();
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& entry : read.value) {
            // One entry that is no object stops the whole cleaning and leaves the file untouched,
            // rather than being dropped silently.
            if (!entry.is_object())
                throw std::runtime_error("a history entry is not an object: " + entry.dump());
            // insert reports true only for a new signature, so the first of several duplicates
            // survives and the order of entries is kept.
            if (seen.insert(signature_of(entry)).second) kept.push_back(entry);
        }
        const auto removed = static_cast<int>(read.value.size() - kept.size());
        // Written even when nothing was removed, so a successful cleaning leaves the file in ASCII
        // form.
        detail::write_history_file(kept, detail::Encoding::AsciiEscapes);
        if (removed > 0) say(fmt::format("Cleaned diagnosis history: removed {} duplicate entries", removed));
        if (removed_count != nullptr) *removed_count = removed;
        read.value = std::move(kept);
    } catch (const std::exception& e) {
        say(std::string("Error cleaning duplicate entries: ") + e.what());
    }
    return read;
}

}  // namespace detail

Notice ClearResult::notice() const {
    // An error takes precedence over the success text, even if some files were already deleted
    // before it occurred.
    if (error) return {Notice::Kind::Critical, "Error", *error};
    if (choice == ClearChoice::Everything) {
        return {Notice::Kind::Information, "Success",
                fmt::format("All diagnosis history cleared and {} report files deleted.", files_deleted)};
    }
    return {Notice::Kind::Information, "Success",
            "All diagnosis history has been cleared. Report files have been preserved."};
}

// Collects the files first and deletes them afterwards, then empties the history last, since the
// entries are one source of the file names.
ClearResult clear_diagnosis_history(ClearChoice choice) {
    const auto held = detail::hold_history_file();
    ClearResult result;
    result.choice = choice;
    try {
        if (choice == ClearChoice::Everything) {
            std::vector<fs::path> doomed;
            std::set<fs::path> seen;
            // The same file may be named twice (by an entry and by the folder listing); count it once.
            const auto add = [&](const fs::path& path) {
                std::error_code ec;
                // Only the parent folder is resolved, the last name is kept: a relative and an
                // absolute path to one file share a key, while a link and its target stay separate
                // items. If the parent cannot be resolved, the normalized absolute path serves
                // instead.
                auto parent = fs::canonical(fs::absolute(path).parent_path(), ec);
                const auto key = ec ? fs::absolute(path).lexically_normal() : parent / path.filename();
                if (seen.insert(key).second) doomed.push_back(path);
            };

            const auto read = detail::read_history_file();
            // A history that cannot be parsed does not stop the clearing; the fixed names and the
            // folder listing below still supply files.
            if (read.state == detail::HistoryRead::State::Parsed && read.value.is_array()) {
                for (const auto& entry : read.value) {
                    if (!entry.is_object()) continue;
                    const auto report = report_of(entry);
                    // Paths from entries count only inside the reports folder; files of the
                    // working directory come from the fixed names below.
                    if (report && !report->empty() && is_in_reports_dir(*report))
                        add(detail::utf8_path(*report));
                }
            }
            for (const auto& scenario : app::SCENARIOS) {
                if (is_file_or_link(scenario.details_file)) add(fs::path(scenario.details_file));
            }
            for (const auto name : kLegacyWorkingDirectoryReports) {
                if (is_file_or_link(name)) add(fs::path(name));
            }
            const fs::path reports(app::REPORTS_FOLDER);
            std::vector<fs::path> in_reports;
            std::error_code ec;
            // Looks only at the folder's direct content, not at subfolders. Names are gathered
            // before anything is removed, so the folder does not change during the walk.
            for (fs::directory_iterator it(reports, ec), end; !ec && it != end; it.increment(ec)) {
                const auto& path = it->path();
                if ((has_extension(path, ".html") || has_extension(path, ".txt")) && is_file_or_link(path)) {
                    in_reports.push_back(reports / path.filename());
                }
            }
            std::sort(in_reports.begin(), in_reports.end());
            for (const auto& path : in_reports) add(path);

            for (const auto& path : doomed) {
                // A report's data file goes with it, under the same guard; it is no report of its own.
                const auto data_file = data_file_of(detail::path_utf8(path));
                // Must be decided before the report is removed: is_in_reports_dir answers false
                // for a file that no longer exists, and the data file would then stay behind.
                const bool has_data = is_in_reports_dir(detail::path_utf8(path)) && is_in_reports_dir(data_file);
                std::error_code remove_ec;
                // Counts only what was really removed. A file that cannot be deleted is passed
                // over without an error and just lowers the reported number.
                if (is_file_or_link(path) && fs::remove(path, remove_ec) && !remove_ec)
                    ++result.files_deleted;
                if (has_data) fs::remove(detail::utf8_path(data_file), remove_ec);
            }
        }
        std::error_code ec;
        // Without a history file none is created; an existing one is replaced by an empty array.
        if (fs::exists(fs::symlink_status(get_history_file_path(), ec))) {
            detail::write_history_file(ordered_json::array(), detail::Encoding::Utf8Text);
        }
    } catch (const std::exception& e) {
        result.error = std::string("Error clearing diagnosis history: ") + e.what();
    }
    return result;
}

// Prefers the bare file name, then the scan type, so the label is not empty even for a row that
// has neither.
std::string delete_label(const HistoryListItem& item) {
    if (item.has_report_path()) return detail::path_utf8(detail::utf8_path(*item.report_file).filename());
    return item.scan_type.empty() ? "this scan" : item.scan_type;
}

// The text follows the two flags; finding nothing to delete is still reported as information, not
// as an error.
Notice DeleteResult::notice(const std::string& label) const {
    if (error) return {Notice::Kind::Critical, "Error", *error};
    std::string text;
    if (file_deleted && entry_removed) {
        text = "'" + label + "' and its history entry have been deleted.";
    } else if (entry_removed) {
        text = "The history entry for '" + label + "' has been deleted.";
    } else if (file_deleted) {
        text = "Report file '" + label + "' has been deleted.";
    } else {
        text = "Nothing was found to delete for '" + label + "'.";
    }
    return {Notice::Kind::Information, "Success", text};
}

// Deletes the files before the entry. If a removal throws, the history is left as it was and the
// entry still points to the report.
DeleteResult delete_diagnosis_entry(const HistoryListItem& item) {
    const auto held = detail::hold_history_file();
    DeleteResult result;
    try {
        // A report outside the reports folder (an adopted details file, an edited entry) is never deleted.
        if (item.has_report_path() && is_in_reports_dir(*item.report_file)) {
            fs::remove(detail::utf8_path(*item.report_file));
            result.file_deleted = true;
        }
        // Its data file goes with it; a report that has none (older versions, text reports) is no error.
        if (item.has_report_path() && is_in_reports_dir(data_file_of(*item.report_file))) {
            // Checked independently of the report, so a data file left over after its report
            // vanished is removed as well.
            fs::remove(detail::utf8_path(data_file_of(*item.report_file)));
        }
        std::error_code ec;
        if (fs::exists(fs::symlink_status(get_history_file_path(), ec))) {
            const auto read = detail::read_history_file();
            if (read.state != detail::HistoryRead::State::Parsed) throw std::runtime_error(read.error);
            if (!read.value.is_array()) {
                throw std::runtime_error("the history file holds " + std::string(read.value.type_name()) +
                                         " instead of a list of entries");
            }
            ordered_json rest = ordered_json::array();
            for (const auto& entry : read.value) {
                // Timestamp and report path must both match, and a null path differs from a
                // missing one. contains comes first because reading an absent key from a const
                // object is not allowed. Entries that are no objects are kept, and if several
                // match, all of them go.
                const bool same = entry.is_object() && entry.contains("timestamp") &&
                                  probe::json_text(entry["timestamp"]) == item.timestamp &&
                                  report_of(entry) == item.report_file;
                if (!same) rest.push_back(entry);
            }
            // Without a match the file is not rewritten. That also happens for an adopted row
            // whose append failed, as its timestamp is empty.
            if (rest.size() != read.value.size()) {
                detail::write_history_file(rest, detail::Encoding::Utf8Text);
                result.entry_removed = true;
            }
        }
    } catch (const std::exception& e) {
        result.error = std::string("Error deleting report: ") + e.what();
    }
    return result;
}

}  // namespace pexlo::history
