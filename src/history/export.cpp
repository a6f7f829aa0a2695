/*
 * Exports the diagnosis history as a CSV file. The work has two steps, choosing a path and writing
 * the file, which export_diagnosis_history joins for callers on a single thread. Both steps report
 * through ExportResult and turn standard exceptions into the Failed outcome, and notice()
 * translates the outcome into the box to show.
 */
#include <fmt/format.h>

#include <exception>

#include "history/history.h"
#include "history/history_file.h"
#include "platform/files.h"

namespace pexlo::history {

namespace {

// Quotes a field only when it needs it: a comma, a quote or a line break in it.
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: say "hi" is written as "say ""hi""".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

// Commas go between fields only, and the line end follows the last row too.
void append_row(std::string& csv, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) csv += ',';
        csv += csv_field(fields[i]);
    }
    csv += "\r\n";
}

}  // namespace

std::optional<Notice> ExportResult::notice() const {
    switch (outcome) {
        case Outcome::NoData:
            return Notice{Notice::Kind::Information, "No Data", "No diagnosis history found to export."};
        case Outcome::Cancelled:
            return std::nullopt;
        case Outcome::Exported:
            return Notice{Notice::Kind::Information, "Export Complete",
                          "Diagnosis history exported to:\n" + detail::path_utf8(file)};
        // Failed leaves the switch for the shared return below, the only one that uses the error
        // text.
        case Outcome::Failed:
            break;
    }
    return Notice{Notice::Kind::Critical, "Export Error", "Error exporting diagnosis history: " + error};
}

std::string export_file_name(const LocalDateTime& when) {
    // Zero padding keeps the width fixed, so names sort by time: 7 March 2024, 9:05:02 gives
    // diagnosis_history_20240307_090502.csv.
    return fmt::format("diagnosis_history_{:04}{:02}{:02}_{:02}{:02}{:02}.csv", when.year, when.month,
                       when.day, when.hour, when.minute, when.second);
}

std::string history_csv(const std::vector<HistoryListItem>& items) {
    // The byte-order mark has to be the first bytes of the file; spreadsheet programs use it to
    // recognise UTF-8.
    std::string csv = "\xEF\xBB\xBF";
    append_row(csv, {"Date", "Time", "Scan Type", "Status", "File Size", "Report File", "Report Exists"});
    for (const auto& item : items) {
        // The values follow the order of the seven headings above. A null report becomes an empty
        // cell.
        append_row(csv, {item.date.date_text(), item.date.time_text(), item.scan_type, item.status,
                         item.file_size, item.report_file.value_or(""), item.report_exists ? "Yes" : "No"});
    }
    return csv;
}

ExportResult choose_export_file(const std::vector<HistoryListItem>& items, const ExportPathChooser& choose_path) {
    ExportResult result;
    // A new result already has the outcome NoData, so an empty list returns before the user is
    // asked for a path.
    if (items.empty()) return result;
    try {
        const auto chosen = choose_path(export_file_name(local_now()));
        // An empty path counts as cancelled, just like nullopt, so no write is tried without a
        // file name.
        if (!chosen || chosen->empty()) {
            result.outcome = ExportResult::Outcome::Cancelled;
            return result;
        }
        result.file = *chosen;
        result.outcome = ExportResult::Outcome::Exported;
    } catch (const std::exception& e) {
        result.outcome = ExportResult::Outcome::Failed;
        result.error = e.what();
    }
    return result;
}

ExportResult write_history_csv(const std::vector<HistoryListItem>& items, const std::filesystem::path& file) {
    ExportResult result;
    result.file = file;
    try {
        // The whole text is built before the write begins, so an error while formatting leaves an
        // existing file untouched.
        platform::write_file_atomic(file, history_csv(items));
        result.outcome = ExportResult::Outcome::Exported;
    } catch (const std::exception& e) {
        result.outcome = ExportResult::Outcome::Failed;
        result.error = e.what();
    }
    return result;
}

ExportResult export_diagnosis_history(const ExportPathChooser& choose_path) {
    // The list is read once and used for both steps, so the file holds the history as it was
    // before the dialog opened, even if entries are added meanwhile.
    const auto items = get_diagnosis_history();
    auto chosen = choose_export_file(items, choose_path);
    // Here Exported means only that a path was chosen; the other outcomes are final and go
    // straight back to the caller.
    if (chosen.outcome != ExportResult::Outcome::Exported) return chosen;
    return write_history_csv(items, chosen.file);
}

}  // namespace pexlo::history
