// The update scan's results as the one HTML document the System Update page shows.
#include <fmt/format.h>

#include "update/update_scan.h"

namespace pexlo::update {

namespace {

// Builds the HTML document from UpdateScanResults, and a small JSON object of counts from the same
// lists. format_update_results writes the notes, then turns each list into plain-text cards that
// section draws in the colours of a SectionStyle, and ends with the source of the Windows Update
// results, a hint and a summary. Text from the results passes through escape exactly once on its
// way into the HTML, so cards must hold unescaped text.
std::string escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Each input character is looked at once, so the & of an inserted entity is not escaped
        // again: "a<b & c" becomes "a&lt;b &amp; c". Bytes of multi-byte UTF-8 characters match no
        // case and pass unchanged.
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// The non-empty parts joined by " | ".
std::string detail(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        // Skipping empty parts avoids doubled separators: {"KB5001", "", "Critical", "5 MB"} gives
        // "KB5001 | Critical | 5 MB".
        if (part.empty()) continue;
        if (!joined.empty()) joined += " | ";
        joined += part;
    }
    return joined;
}

// The members are views, so they must point at text that outlives the style, as the string
// literals below do. They go into the HTML without escaping and must therefore be valid markup
// already. accent colours the strip of each card; the other colours belong to the surrounding box.
struct SectionStyle {
    std::string_view title, background, border, title_colour, accent;
};

// The values follow the member order: title, background, border, title colour, accent. All have
// the same type, so swapped values would still compile.
constexpr SectionStyle WINDOWS_SECTION{"🪟 Windows Updates Available", "#f8d7da", "#f5c6cb", "#721c24", "#dc3545"};
constexpr SectionStyle DRIVER_SECTION{"🔧 Driver Updates Available (via Windows Update)", "#fff3cd", "#ffeaa7",
                                      "#856404", "#ffc107"};
constexpr SectionStyle DEVICE_SECTION{"⚠️ Devices With Driver Problems", "#fff3cd", "#ffeaa7", "#856404", "#fd7e14"};
constexpr SectionStyle SOFTWARE_SECTION{"💻 Software Updates Available", "#cce5ff", "#74c0fc", "#0c5ba3", "#007bff"};
constexpr SectionStyle ERROR_SECTION{"❗ Some checks could not be completed", "#e2e3e5", "#d6d8db", "#383d41", "#6c757d"};

// heading and detail are plain text; they are escaped here.
using Card = std::pair<std::string, std::string>;

// A box as a one-cell table and each card as a row of an accent strip and a white cell: the forms the
// read-only rich-text view draws with their colours.
void section(std::string& html, const SectionStyle& style, const std::vector<Card>& cards) {
    // An empty list draws no box and no heading, so callers can pass their cards without checking.
    // The test has to come before the outer table is opened.
    if (cards.empty()) return;
    // The placeholders are filled in order, which is why the border colour is passed twice: once
    // for the border shorthand and once for border-color.
    html += fmt::format(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: {}; "
        "border: 1px solid {}; border-style: solid; border-color: {}; border-radius: 8px; margin-top: 15px; "
        "margin-bottom: 15px;\"><tr><td><h4 style=\"color: {};\">{}</h4>",
        style.background, style.border, style.border, style.title_colour, style.title);
    for (const auto& [heading, text] : cards) {
        // Numbered placeholders let the accent colour serve both the narrow strip cell and the
        // left border.
        html += fmt::format(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top: 6px; margin-bottom: 6px;\">"
            "<tr><td width=\"4\" style=\"background-color: {0};\"></td><td style=\"background-color: white; "
            "border-radius: 4px; border-left: 4px solid {0}; padding: 8px 12px;\"><b>{1}</b>",
            style.accent, escape(heading));
        // A card without detail, such as an error, gets no line break and no empty small text.
        if (!text.empty()) html += fmt::format("<br><small style=\"color: #666;\">{}</small>", escape(text));
        html += "</td></tr></table>";
    }
    html += "</td></tr></table>";
}

}  // namespace

std::string format_update_results(const UpdateScanResults& results) {
    std::string html = "<h3 style=\"color: #0053b3;\">📋 System Update Scan Results</h3>";
    // Said first: on a long list the sources would otherwise sit below every item.
    for (const auto& note : results.notes) html += fmt::format("<p style=\"color: #383d41;\">{}</p>", escape(note));
    // Errors count as content, so a scan whose checks failed is not announced as up to date. Notes
    // are left out of the test, because they only say what was or was not checked.
    const bool nothing = results.windows.empty() && results.drivers.empty() && results.software.empty() &&
                         results.problem_devices.empty() && results.errors.empty();
    if (nothing) {
        html +=
            "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: #d4edda; "
            "border: 1px solid #c3e6cb; border-style: solid; border-color: #c3e6cb; color: #155724; border-radius: 8px; "
            "margin-top: 15px; margin-bottom: 15px;\"><tr><td style=\"color: #155724;\"><b>✅ System Up to Date</b><br>No "
            "updates were found. Your system appears to be up to date.</td></tr></table>";
    }

    // One vector serves all five sections. section only reads it, so it must be cleared before
    // each refill or earlier cards would appear again.
    std::vector<Card> cards;
    for (const auto& update : results.windows)
        cards.emplace_back(update.title, detail({update.kb, update.category, update.severity, update.size}));
    section(html, WINDOWS_SECTION, cards);
    cards.clear();
    // Driver cards show category and size only; the KB and severity that Windows update cards
    // carry are left out.
    for (const auto& update : results.drivers)
        cards.emplace_back(update.title, detail({update.category, update.size}));
    section(html, DRIVER_SECTION, cards);
    cards.clear();
    for (const auto& device : results.problem_devices)
        cards.emplace_back(device.name, detail({device.problem, device.device_id}));
    section(html, DEVICE_SECTION, cards);
    cards.clear();
    // Both versions stand in a fixed phrase, so unlike with detail an empty one leaves its label
    // in place.
    for (const auto& item : results.software)
        cards.emplace_back(item.name, fmt::format("Current: {} → Available: {}", item.current, item.available));
    section(html, SOFTWARE_SECTION, cards);
    cards.clear();
    for (const auto& error : results.errors) cards.emplace_back(error, "");
    section(html, ERROR_SECTION, cards);

    // The online line takes precedence over the last-check line; with neither an online search nor
    // a last-check text, no source is named.
    if (results.wu_online) {
        html += "<p style=\"color: #383d41;\">🪟 Windows Update was searched online just now.</p>";
    } else if (!results.wu_last_checked.empty()) {
        html += fmt::format(
            "<p style=\"color: #383d41;\">🪟 Windows Update results are from Windows' last check on <b>{}</b>.</p>",
            escape(results.wu_last_checked));
    }
    if (!results.windows.empty() || !results.drivers.empty()) {
        html +=
            "<p>To install Windows and driver updates, open <strong>Settings → Windows Update</strong>. Software "
            "updates can be installed from each app or with <code>winget upgrade --all</code>.</p>";
    }
    // Devices with problems are not updates and stay out of the total: 2 Windows, 1 driver and 3
    // software updates with 4 such devices give 6.
    const auto total = results.windows.size() + results.drivers.size() + results.software.size();
    html += fmt::format(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: #e2e3e5; "
        "border-radius: 8px; margin-top: 15px; margin-bottom: 15px;\"><tr><td><h4>📊 Scan Summary</h4>"
        "Windows updates: {} found<br>Driver updates: {} found<br>Software updates: {} found<br>"
        "Devices with driver problems: {}<br><b>Total updates available: {}</b></td></tr></table>",
        results.windows.size(), results.drivers.size(), results.software.size(), results.problem_devices.size(),
        total);
    return html;
}

// updates_found is the same sum as the total in the HTML summary, and problem_devices again stands
// beside it.
Json history_counts(const UpdateScanResults& results) {
    Json counts = Json::object();
    counts["updates_found"] = results.drivers.size() + results.software.size() + results.windows.size();
    counts["drivers"] = results.drivers.size();
    counts["software"] = results.software.size();
    counts["windows"] = results.windows.size();
    counts["problem_devices"] = results.problem_devices.size();
    return counts;
}

}  // namespace pexlo::update
