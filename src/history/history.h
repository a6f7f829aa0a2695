// The diagnosis history: diagnosis_logs/diagnosis_history.json (newest first, capped by the user's
// history_limit), the list the history page shows, duplicate removal, CSV export and clearing, and the
// path helpers every report writer uses.
//
// Everything here is relative to the working directory (the data folder). The window calls it from one
// history thread of its own (ui/tasks/history_queue.h); every read-modify-write holds one lock besides.
// Nothing is cached — each call reads the file fresh and rewrites it whole, atomically. No call lets an error escape; failures are printed (say()) or returned as results whose
// notice() is the message box to show.
//
// Main entry points:
//   create_diagnosis_log_entry / log_scan_completion   record a finished run
//   get_report_path                                     where a report writer puts its file
//   get_diagnosis_history                               the list for the history page (adopts stray files)
//   clean_duplicate_entries                             run before every page refresh
//   export_diagnosis_history                            CSV export through a path chooser (the dialog)
//   clear_diagnosis_history                             after the three-way question
//   delete_diagnosis_entry                              one card's "Delete"
//   is_in_reports_dir / is_openable_report              guards before deleting / opening a stored path
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "history/local_time.h"

namespace pexlo::history {

// One HistoryEntry of the file. Keys, in this order: timestamp, scan_type, components, report_file,
// status, additional_info, file_size.
using HistoryEntry = nlohmann::ordered_json;

// ---- Paths -----------------------------------------------------------------------------------------

// Creates "reports" when it is missing; returns "reports".
std::string ensure_reports_directory();
// "reports" joined with the file name (platform separator), after making sure the folder exists. This
// text is what report writers store as report_file.
std::string get_report_path(std::string_view file_name);
// "diagnosis_logs/diagnosis_history.json"; creates nothing.
std::filesystem::path get_history_file_path();

// The largest history file that is read: far above 500 entries (the largest history_limit offered).
// A larger file is treated like an unreadable one: listed as nothing, and kept aside by the next append.
inline constexpr std::uintmax_t MAX_HISTORY_BYTES = 16 * 1024 * 1024;

// Paths are UTF-8 texts, as the history stores them.
//
// True only for an existing regular file that lies, with links resolved, inside the reports folder or a
// sub-folder of it. Any file-system error gives false. Every deletion of a path named by a history entry
// goes through it.
bool is_in_reports_dir(std::string_view path);
// True only for an existing regular .html, .htm or .txt file (any letter case) that lies, with links
// resolved, inside the working directory. The viewer checks a stored path with it before handing it to
// the browser or the default application, so that an edited history cannot start a program.
bool is_openable_report(std::string_view path);

// ---- Scan types ------------------------------------------------------------------------------------

// Icon for a scan type: the names the window records and the names earlier versions recorded (exact,
// case-sensitive match on the whole text), a custom scan by its "Custom Component Scan (...)" form, a
// scenario by its name or legacy scan type; anything else gets "📊".
std::string get_scan_icon(std::string_view scan_type);

// The canonical name (first history alias) of the scenario the scan type belongs to by its legacy scan
// type or one of its aliases (app::find_scenario_by_scan_type), else the scan type itself.
std::string canonical_scan_type(std::string_view scan_type);

// ---- Recording -------------------------------------------------------------------------------------

// Prepends one entry (timestamp now, file_size of the report when it exists) and rewrites the file,
// keeping the newest history_cap() entries; an earlier entry that names the same report file is dropped
// (the history holds one entry per file); prints "Diagnosis log entry created: {scan_type}". Never
// throws: a failure prints "Error creating diagnosis log entry: {e}" and returns false (the run is then
// not recorded). A history file that cannot be read or parsed is first kept aside as
// "diagnosis_history.unreadable-YYYYMMDD-HHMMSS.json" in the same folder; a file that holds valid JSON
// other than a list is left as it is and nothing is recorded.
bool create_diagnosis_log_entry(
    const std::string& scan_type, const std::vector<std::string>& scan_components = {},
    const std::optional<std::string>& report_file = std::nullopt, const std::string& status = "Completed",
    const nlohmann::ordered_json& additional_info = nlohmann::ordered_json::object());

// A completed run: components as the entry's list; additional_info holds "scenario" and "components"
// when given.
bool log_scan_completion(const std::string& scan_type,
                         const std::optional<std::vector<std::string>>& components = {},
                         const std::optional<std::string>& scenario = std::nullopt,
                         const std::optional<std::string>& report_file = std::nullopt);

// How many entries the history keeps for a history_limit setting value: max(1, its whole-number value);
// missing (null), 0, false and empty values count as 100; a fraction is cut off; texts are read as
// whole numbers. Throws std::invalid_argument for a value that is no whole number ("abc").
std::size_t history_cap(const nlohmann::ordered_json& history_limit);

// ---- Listing ---------------------------------------------------------------------------------------

// One history item as the page shows it.
struct HistoryListItem {
    std::string scan_type;
    std::string icon;
    // The entry's timestamp, or an adopted file's modification time.
    LocalDateTime date;
    // nullopt when the entry's report is null; "" when the entry has no report_file key.
    std::optional<std::string> report_file;
    // Size display text: "12.3 KB", "1.5 MB", "0 KB".
    std::string file_size;
    std::string status;
    bool report_exists = false;
    // The report exists and the viewer opens it (is_openable_report); decided with the listing, off the
    // interface thread.
    bool report_openable = false;
    // The stored timestamp text of the entry (for an adopted file, of the entry the adoption wrote);
    // delete_diagnosis_entry finds the entry by it.
    std::string timestamp;

    bool has_report_path() const { return report_file.has_value() && !report_file->empty(); }
};

// Size display text: below 1 MiB "x.y KB", else "x.y MB"; "0 KB" for 0 or less.
std::string size_text(std::int64_t bytes);

// The history, newest first. Stray comprehensive_scan_report*.html files in "reports" and in the working
// directory, and scenario details files of scenarios without any entry, are adopted: shown and recorded
// as new entries with additional_info {"legacy_import": true}. Errors are printed; never throws.
std::vector<HistoryListItem> get_diagnosis_history();
// What the history page shows on every visit: the duplicate cleaner and then the listing, from one read
// of the file. Not for the interface thread: the file may be large.
std::vector<HistoryListItem> refresh_diagnosis_history();

// ---- Maintenance -----------------------------------------------------------------------------------

// Rewrites the file without duplicates (the same report path, compared without letter case and with /
// and \ alike, whatever the scan type: one file holds one report; or, without report, the same
// canonical scan type and the same timestamp to the second); the newest of each set stays. Writes
// ASCII only (\u escapes). Returns how many entries were removed. On a read failure prints "Error
// cleaning duplicate entries: {e}" and leaves the file unchanged.
int clean_duplicate_entries();

// The answer a message box shows.
struct Notice {
    enum class Kind { Information, Warning, Critical };
    Kind kind = Kind::Information;
    std::string title;
    std::string text;
};

// The three-way question before clearing.
inline constexpr std::string_view CLEAR_QUESTION_TITLE = "Clear All History";
inline constexpr std::string_view CLEAR_QUESTION_TEXT =
    "What would you like to clear?\n\n"
    "• History Only: Remove history entries but keep report files\n"
    "• Everything: Remove history entries AND delete all report files\n\n"
    "This action cannot be undone.";
inline constexpr std::string_view CLEAR_HISTORY_ONLY_BUTTON = "History Only";
inline constexpr std::string_view CLEAR_EVERYTHING_BUTTON = "Everything";
inline constexpr std::string_view CLEAR_CANCEL_BUTTON = "Cancel";

enum class ClearChoice { HistoryOnly, Everything };

struct ClearResult {
    ClearChoice choice = ClearChoice::HistoryOnly;
    int files_deleted = 0;
    std::optional<std::string> error;  // "Error clearing diagnosis history: {e}"

    Notice notice() const;
};

// Empties the history (the file becomes "[]" when it exists; a missing file stays missing). Everything
// also deletes the reports named by entries that pass is_in_reports_dir, the scenario details files and
// the two legacy report names in the working directory, and every *.html and *.txt directly in
// "reports", each report of the reports folder with its data file (not counted as a report); files that
// cannot be deleted are skipped. The caller refreshes the page afterwards.
ClearResult clear_diagnosis_history(ClearChoice choice);

struct DeleteResult {
    bool file_deleted = false;
    bool entry_removed = false;
    std::optional<std::string> error;  // "Error deleting report: {e}"

    // The "Success" box (or the "Error" box) for the item's label.
    Notice notice(const std::string& label) const;
};

// The label the delete question and its answer use: the report's file name, else the scan type, else
// "this scan".
std::string delete_label(const HistoryListItem& item);
// After the user said Yes: deletes the item's report and its data file when they pass is_in_reports_dir,
// and removes every entry with the item's timestamp and report_file (the file is rewritten only when one
// was removed).
DeleteResult delete_diagnosis_entry(const HistoryListItem& item);

// ---- Scan data -------------------------------------------------------------------------------------

// Each stored report may have its scan data document beside it: the same name with ".json". It lives and
// goes with its report: deleting an entry or clearing everything deletes it too, under the same
// is_in_reports_dir guard.
std::string data_file_of(std::string_view report_file);

// The largest data file that is read, as with the history file: far above the document of a scan with
// 50,000 programs. A larger file is treated like an unreadable one.
inline constexpr std::uintmax_t MAX_SCAN_DATA_BYTES = 64 * 1024 * 1024;

struct ScanDataRead {
    enum class State { Missing, Unusable, Read };
    State state = State::Missing;
    nlohmann::ordered_json document;  // when Read: a JSON object
    std::string error;                // when Unusable: what was wrong
    std::string kept_as;              // when Unusable: where the file was kept aside; empty when it could not be
};

// The data file of a stored report. A file that cannot be read, is larger than MAX_SCAN_DATA_BYTES or
// holds no JSON object is kept aside as "{name}.unreadable-YYYYMMDD-HHMMSS.json" in its folder (the
// history file's rule), so that a later run never takes it for data again. Never throws.
ScanDataRead read_scan_data(std::string_view report_file);

// ---- Export ----------------------------------------------------------------------------------------

inline constexpr std::string_view EXPORT_DIALOG_TITLE = "Export Diagnosis History";
inline constexpr std::string_view EXPORT_FILE_FILTER = "CSV Files (*.csv);;All Files (*)";

// Shows the save dialog: gets the proposed file name, returns the chosen path or nullopt when cancelled.
using ExportPathChooser =
    std::function<std::optional<std::filesystem::path>(const std::string& proposed_name)>;

struct ExportResult {
    enum class Outcome { NoData, Cancelled, Exported, Failed };
    Outcome outcome = Outcome::NoData;
    std::filesystem::path file;
    std::string error;

    // The box to show; nullopt when cancelled (nothing is shown).
    std::optional<Notice> notice() const;
};

// "diagnosis_history_YYYYMMDD_HHMMSS.csv" for the given time.
std::string export_file_name(const LocalDateTime& when);
// The CSV text: UTF-8 with a byte-order mark, CR LF line ends, a header row and one row per item.
std::string history_csv(const std::vector<HistoryListItem>& items);
// Builds the list; when it is empty returns NoData without asking for a path; otherwise asks the chooser
// and writes the CSV there (nothing is written when it returns nullopt).
ExportResult export_diagnosis_history(const ExportPathChooser& choose_path);
// The same in two steps, for a caller that lists on one thread and asks on another: NoData for an empty
// list, else Cancelled when the chooser gives nothing, else the chosen file with outcome Exported, not
// yet written.
ExportResult choose_export_file(const std::vector<HistoryListItem>& items, const ExportPathChooser& choose_path);
// Writes the CSV of the items to the chosen file: Exported, or Failed with the error.
ExportResult write_history_csv(const std::vector<HistoryListItem>& items, const std::filesystem::path& file);

}  // namespace pexlo::history
