/*
 * Finds the data documents that belong to history entries and feeds them to the comparison page
 * and the trend charts. Each history lookup runs through stored_scans, which walks the entries in
 * file order, derives the data path from the report path, and reads a document only when that path
 * lies in the reports folder. Callers choose documents with a keep callback and cap how many they
 * get. Entries without usable data are skipped there, while compare_stored_reports turns the same
 * failures into an error text.
 */
#include "changes/stored_scans.h"

#include "changes/changes_html.h"
#include "changes/compare.h"
#include "changes/format.h"
#include "changes/trends.h"
#include "history/history.h"
#include "history/history_file.h"
#include "platform/files.h"

namespace pexlo::changes {

std::string data_path_of(std::string_view report_file) {
    const auto slash = report_file.find_last_of("/\\");
    const auto dot = report_file.rfind('.');
    // A dot counts as an ending only after the last slash: "out.d/report" becomes
    // "out.d/report.json", not "out.json".
    const bool has_ending = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    std::string path(has_ending ? report_file.substr(0, dot) : report_file);
    return path + ".json";
}

std::optional<Json> read_data_document(const std::filesystem::path& path) {
    const auto file = platform::read_file_capped(path, MAX_DOCUMENT_BYTES);
    if (file.state != platform::CappedRead::State::Read) return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value, which the next line
    // turns into nullopt.
    Json document = Json::parse(file.content, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    return document;
}

std::vector<StoredScan> stored_scans(const std::function<bool(const Json&)>& keep, std::size_t limit) {
    std::vector<StoredScan> found;
    const auto read = history::detail::read_history_file();
    if (read.state != history::detail::HistoryRead::State::Parsed || !read.value.is_array()) return found;
    for (const auto& entry : read.value) {
        // Tested before the next file is opened, so once enough scans are found no further
        // document is read or parsed.
        if (found.size() >= limit) break;
        const std::string report = text_of(entry, "report_file");
        if (report.empty()) continue;
        const std::string data = data_path_of(report);
        if (!history::is_in_reports_dir(data)) continue;
        auto document = read_data_document(platform::path_from_utf8(data));
        // keep sees the document before it is moved into the result, and is called in entry order;
        // newest_machine_trends relies on that order.
        if (!document || !keep(*document)) continue;
        found.push_back({report, std::move(*document)});
    }
    return found;
}

bool any_stored_full_scan() {
    return !stored_scans([](const Json& document) { return text_of(document, "kind") == "full_scan"; }, 1).empty();
}

std::vector<StoredScan> earlier_full_scans(const Json& current) {
    const auto now = document_time(current);
    return stored_scans(
        [&current, now](const Json& document) {
            if (text_of(document, "kind") != "full_scan" || !same_machine(document, current)) return false;
            const auto time = document_time(document);
            // A scan is ruled out only when both times are known and it is the later one; equal
            // times pass.
            return !now || !time || *time <= *now;
        },
        TREND_SCANS);
}

namespace stored_scans_detail {

std::optional<Json> stored_document(const std::string& report, std::string& error) {
    const std::string data = data_path_of(report);
    if (!history::is_in_reports_dir(data)) {
        error = "The scan data of " + report + " is not stored (only scans since data files are written can be compared).";
        return std::nullopt;
    }
    auto document = read_data_document(platform::path_from_utf8(data));
    if (!document) error = "The scan data " + data + " cannot be read.";
    return document;
}

}  // namespace stored_scans_detail

StoredComparison compare_stored_reports(const std::string& report_a, const std::string& report_b) {
    using stored_scans_detail::stored_document;
    StoredComparison out;
    auto first = stored_document(report_a, out.error);
    if (!first) return out;
    auto second = stored_document(report_b, out.error);
    if (!second) return out;
    // Older first; without times, the order the caller gave.
    const auto first_time = document_time(*first);
    const auto second_time = document_time(*second);
    // From here on second is the newer scan, and the trend filter below takes its kind and machine
    // from it.
    if (first_time && second_time && *first_time > *second_time) std::swap(first, second);

    const std::string kind = text_of(*second, "kind");
    const auto trend = stored_scans(
        [&kind, &second](const Json& document) {
            return text_of(document, "kind") == kind && same_machine(document, *second);
        },
        TREND_SCANS);
    // These point into trend, which must stay alive and unchanged until the page is built.
    std::vector<const Json*> documents;
    for (const auto& scan : trend) documents.push_back(&scan.document);
    out.page = comparison_page(*first, *second, documents);
    return out;
}

std::vector<TrendChart> newest_machine_trends() {
    std::optional<Json> newest;
    const auto scans = stored_scans(
        [&newest](const Json& document) {
            if (text_of(document, "kind") != "full_scan") return false;
            // The first full scan met fixes the machine for the whole walk. It is copied because
            // the callback's document is moved away after it returns.
            if (!newest) newest = document;
            return same_machine(document, *newest);
        },
        TREND_SCANS);
    // A single scan has nothing to be compared with over time.
    if (scans.size() < 2) return {};
    std::vector<const Json*> documents;
    for (const auto& scan : scans) documents.push_back(&scan.document);
    return scan_trends(documents);
}

}  // namespace pexlo::changes
