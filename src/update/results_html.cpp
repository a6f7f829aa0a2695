// The update scan's results as the one HTML document the System Update page shows.
#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "update/update_scan.h"

namespace pexlo::update {

namespace {

// Replaces the five characters that carry meaning in HTML text and quoted attributes. Working on
// one input character at a time keeps a replacement's own & from being escaped again: "a<b & c"
// becomes "a&lt;b &amp; c". Text must pass through here exactly once, so callers that hand plain
// text to section or notice leave it unescaped, while those that format HTML directly call this
// themselves.
std::string escape(std::string_view text) {
    std::string escaped;
    // Only a lower bound, since a replacement is longer than the character it stands for; the
    // string grows as needed.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            // The bytes of a multi-byte UTF-8 character land here and are copied unchanged, so
            // non-ASCII names survive.
            default: escaped += c;
        }
    }
    return escaped;
}

// The non-empty parts joined by " | ".
std::string detail(std::initializer_list<std::string_view> parts) {
    std::string joined;
    for (std::string_view part : parts) {
        // Skipping empty parts avoids doubled or dangling separators: {"", "Drivers", "25 MB"}
        // gives "Drivers | 25 MB". When no part has text the result is empty, and section then
        // leaves out the detail line.
        if (part.empty()) continue;
        if (!joined.empty()) joined += " | ";
        joined += part;
    }
    return joined;
}

// The look of one box: accent colours the strip beside a card, the other colours belong to the box
// around the cards. The views point at string literals, which live as long as the program. section
// inserts these values without escaping, so they must stay fixed, HTML-ready text.
struct SectionStyle {
    std::string_view title, background, border, title_colour, accent;
};

// The palettes repeat by meaning: red for Windows and apt security updates, yellow for drivers and
// devices, blue for the software and package lists, grey for errors. Device problems differ from
// driver updates only in the accent, so a change to one palette usually has to be made in its
// siblings too.
constexpr SectionStyle WINDOWS_SECTION{"🪟 Windows Updates Available", "#f8d7da", "#f5c6cb", "#721c24", "#dc3545"};
constexpr SectionStyle DRIVER_SECTION{"🔧 Driver Updates Available (via Windows Update)", "#fff3cd", "#ffeaa7",
                                      "#856404", "#ffc107"};
constexpr SectionStyle DEVICE_SECTION{"⚠️ Devices With Driver Problems", "#fff3cd", "#ffeaa7", "#856404", "#fd7e14"};
constexpr SectionStyle SOFTWARE_SECTION{"💻 Software Updates Available", "#cce5ff", "#74c0fc", "#0c5ba3", "#007bff"};
constexpr SectionStyle SECURITY_SECTION{"🛡️ Security Updates (apt)", "#f8d7da", "#f5c6cb", "#721c24", "#dc3545"};
constexpr SectionStyle PACKAGE_SECTION{"📦 Other Package Updates (apt)", "#cce5ff", "#74c0fc", "#0c5ba3", "#007bff"};
constexpr SectionStyle FLATPAK_SECTION{"📦 Flatpak Updates", "#cce5ff", "#74c0fc", "#0c5ba3", "#007bff"};
constexpr SectionStyle SNAP_SECTION{"📦 Snap Updates", "#cce5ff", "#74c0fc", "#0c5ba3", "#007bff"};
constexpr SectionStyle ERROR_SECTION{"❗ Some checks could not be completed", "#e2e3e5", "#d6d8db", "#383d41", "#6c757d"};

// heading and detail are plain text; they are escaped here.
using Card = std::pair<std::string, std::string>;

// A box as a one-cell table and each card as a row of an accent strip and a white cell: the forms the
// read-only rich-text view draws with their colours.
void section(std::string& html, const SectionStyle& style, const std::vector<Card>& cards) {
    // An empty list adds nothing, not even the title, which lets callers invoke section
    // unconditionally for lists that may have no entries.
    if (cards.empty()) return;
    html += fmt::format(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: {}; "
        "border: 1px solid {}; border-style: solid; border-color: {}; border-radius: 8px; margin-top: 15px; "
        "margin-bottom: 15px;\"><tr><td><h4 style=\"color: {};\">{}</h4>",
        style.background, style.border, style.border, style.title_colour, style.title);
    for (const auto& [heading, text] : cards) {
        // {0} is used twice, for the background of the 4-pixel strip cell and for the left border
        // of the white cell, so the two have the same colour.
        html += fmt::format(
            "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-top: 6px; margin-bottom: 6px;\">"
            "<tr><td width=\"4\" style=\"background-color: {0};\"></td><td style=\"background-color: white; "
            "border-radius: 4px; border-left: 4px solid {0}; padding: 8px 12px;\"><b>{1}</b>",
            style.accent, escape(heading));
        // Error cards carry an empty text and so show only their heading, without a blank second
        // line.
        if (!text.empty()) html += fmt::format("<br><small style=\"color: #666;\">{}</small>", escape(text));
        html += "</td></tr></table>";
    }
    html += "</td></tr></table>";
}

// A coloured box of one heading and one line; both are plain text.
void notice(std::string& html, std::string_view background, std::string_view border, std::string_view colour,
            std::string_view heading, std::string_view text) {
    html += fmt::format(
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: {0}; "
        "border: 1px solid {1}; border-style: solid; border-color: {1}; color: {2}; border-radius: 8px; "
        "margin-top: 15px; margin-bottom: 15px;\"><tr><td style=\"color: {2};\"><b>{3}</b><br>{4}</td></tr></table>",
        background, border, colour, escape(heading), escape(text));
}

// The Windows branch of format_update_results writes the same three green values out inside its
// own HTML literal, so a change here has to be repeated there to keep both "up to date" boxes
// alike.
constexpr std::string_view GREEN_BOX = "#d4edda", GREEN_BORDER = "#c3e6cb", GREEN_TEXT = "#155724";
constexpr std::string_view YELLOW_BOX = "#fff3cd", YELLOW_BORDER = "#ffeaa7", YELLOW_TEXT = "#856404";

std::string days_text(long long days) {
    // Zero means less than one whole day. A negative age, as a file time later than the scan would
    // give, also reads as "today" and not as "-1 days ago".
    if (days <= 0) return "today";
    return days == 1 ? "1 day ago" : fmt::format("{} days ago", days);
}

// The number is shown only for a source that was really read. A count of 0 from Flatpak when it is
// not installed thus reads "not installed" and not "0 found", which would claim a check that did
// not happen.
std::string count_text(SourceState state, std::size_t count) {
    switch (state) {
        case SourceState::Checked: return fmt::format("{} found", count);
        case SourceState::NotInstalled: return "not installed";
        // Covers both NotAsked and NotChecked; the summary does not tell them apart.
        default: return "not checked";
    }
}

// The comparison is exact and case-sensitive, so the source given here must match the tag stored
// in the items: "apt", "flatpak" or "snap".
std::size_t count_from(const std::vector<SoftwareItem>& items, std::string_view source) {
    return static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [&](const SoftwareItem& item) { return item.source == source; }));
}

// On Linux the counts come first: a list of a hundred packages would otherwise hide them.
std::string linux_results(const UpdateScanResults& results, const LinuxUpdateState& state) {
    std::string html = "<h3 style=\"color: #0053b3;\">📋 System Update Scan Results</h3>";
    const auto& lists = state.lists;
    // The age of the lists is reported only if apt itself was read and the age could be
    // determined. The later blocks test this flag before they call the lists old or current, so an
    // unknown age never appears as either.
    const bool lists_known = state.apt == SourceState::Checked && lists.not_checked.empty();
    const auto apt = count_from(results.software, "apt");
    const auto flatpak = count_from(results.software, "flatpak");
    const auto snap = count_from(results.software, "snap");
    const auto security = results.security_count();

    std::string lists_line;
    if (!lists_known) {
        lists_line = "not checked";
    } else if (!lists.refreshed) {
        // The age was read but there is no refresh time, which means that no lists exist. This
        // case must come before the next one, whose date and age would have nothing to describe.
        lists_line = "none (never refreshed) - check is old";
    } else {
        // The date is escaped here because lists_line goes into the summary's HTML directly, not
        // through notice.
        lists_line = fmt::format("refreshed {} ({}){}", escape(lists.refreshed_text), days_text(lists.age_days),
                                 lists.stale ? " - check is old" : "");
    }
    // A failed check takes precedence over the flag: required is false by default, and that
    // default must not be shown as "no".
    const std::string restart = !state.reboot.not_checked.empty() ? "not checked"
                                : state.reboot.required           ? "yes"
                                                                  : "no";
    // The total is the size of the whole software list, whereas the lines above it count by source
    // or by the security flag. Security updates are a part of the apt count and are not added
    // again: 10 apt items with 3 security ones and 2 Flatpak items total 12.
    html += fmt::format(
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: #e2e3e5; "
        "border-radius: 8px; margin-top: 15px; margin-bottom: 15px;\"><tr><td><h4>📊 Scan Summary</h4>"
        "Security updates: {}<br>All package updates (apt): {}<br>Flatpak updates: {}<br>Snap updates: {}<br>"
        "Package lists: {}<br>Restart required: {}<br><b>Total updates available: {}</b></td></tr></table>",
        count_text(state.apt, security), count_text(state.apt, apt), count_text(state.flatpak, flatpak),
        count_text(state.snap, snap), lists_line, restart, results.software.size());

    if (lists_known && lists.stale) {
        // refreshed_text is passed in plain because notice escapes it. Stale covers two
        // situations, lists that are too old and lists that do not exist, and they need different
        // advice, hence the choice on refreshed.
        notice(html, YELLOW_BOX, YELLOW_BORDER, YELLOW_TEXT, "⏳ Check is old",
               lists.refreshed
                   ? fmt::format("The package lists were last refreshed on {}, {}: updates published since then are "
                                 "not listed. Refresh them (\"Refresh Package Lists\" with root rights, or sudo apt "
                                 "update in a terminal) and scan again.",
                                 lists.refreshed_text, days_text(lists.age_days))
                   : std::string("There are no package lists: apt has never fetched them, so it knows of no update. "
                                 "Run sudo apt update in a terminal and scan again."));
    } else if (lists_known) {
        // Reached only with known lists that are not stale. This paragraph bypasses notice, so it
        // escapes the date itself.
        html += fmt::format("<p style=\"color: #383d41;\">🕒 Package lists last refreshed on <b>{}</b> ({}).</p>",
                            escape(lists.refreshed_text), days_text(lists.age_days));
    }
    if (state.reboot.required) {
        std::string text = "Installed updates wait for a restart to take effect (/var/run/reboot-required)";
        // The flag may be set without naming packages; the sentence then simply ends after the
        // file name. With packages "a" and "b" it continues with ", asked for by a, b".
        if (!state.reboot.packages.empty()) {
            text += ", asked for by ";
            for (std::size_t i = 0; i < state.reboot.packages.size(); ++i)
                text += (i == 0 ? "" : ", ") + state.reboot.packages[i];
        }
        text += ". Save your work, then restart (the desktop's Restart, or sudo reboot in a terminal).";
        notice(html, YELLOW_BOX, YELLOW_BORDER, YELLOW_TEXT, "🔁 Restart Required", text);
    }
    std::vector<Card> errors;
    // An error is a heading without detail text; section escapes it.
    for (const auto& error : results.errors) errors.emplace_back(error, "");
    section(html, ERROR_SECTION, errors);
    // Five conditions guard the green box, because an empty list alone proves little: a failed
    // check, unknown or old package lists, or a pending restart would each make the claim
    // misleading.
    const bool up_to_date = results.software.empty() && results.errors.empty() && lists_known && !lists.stale &&
                            !state.reboot.required;
    if (up_to_date) {
        notice(html, GREEN_BOX, GREEN_BORDER, GREEN_TEXT, "✅ System Up to Date",
               fmt::format("No updates were found in the package lists refreshed on {}. Your system appears to be "
                           "up to date.",
                           lists.refreshed_text));
    }

    // These strings already contain markup and are joined without escaping, so only fixed text may
    // be added to them. A command is offered only if its source has at least one update.
    std::vector<std::string> commands;
    if (apt > 0) commands.push_back("<code>sudo apt upgrade</code>");
    if (flatpak > 0) commands.push_back("<code>flatpak update</code>");
    if (snap > 0) commands.push_back("<code>sudo snap refresh</code>");
    if (!commands.empty()) {
        std::string joined;
        // Builds an English list: one command stands alone, two give "A and B", three give "A, B
        // and C". With three, i = 1 takes the comma and i = 2, the last, takes " and ".
        for (std::size_t i = 0; i < commands.size(); ++i)
            joined += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i];
        html += fmt::format("<p>To install them, run {} in a terminal{}.</p>", joined,
                            apt > 0 ? " (apt installs the security updates with the rest)" : "");
    }
    for (const auto& note : results.notes) html += fmt::format("<p style=\"color: #383d41;\">{}</p>", escape(note));

    // Picks the items of one source in their existing order. is_security has three settings: true
    // or false keeps only items with that flag, and nullopt ignores the flag, as needed for
    // Flatpak and Snap.
    const auto cards_of = [&](std::string_view source, std::optional<bool> is_security) {
        std::vector<Card> cards;
        for (const auto& item : results.software) {
            if (item.source != source || (is_security && item.security != *is_security)) continue;
            // Flatpak and Snap do not state the installed version, so an empty current drops the
            // "Current" half instead of printing a blank.
            const auto versions = item.current.empty()
                                      ? fmt::format("Available: {}", item.available)
                                      : fmt::format("Current: {} → Available: {}", item.current, item.available);
            // The id is shown only when it adds something to the name. detail takes views, one of
            // them possibly of a temporary string, which is fine because it builds its own string
            // before the statement ends.
            cards.emplace_back(item.name, detail({versions, item.origin, item.id == item.name ? "" : item.id}));
        }
        return cards;
    };
    // The two apt calls split the list by the security flag, so an apt package appears in exactly
    // one of these boxes, with security first.
    section(html, SECURITY_SECTION, cards_of("apt", true));
    section(html, PACKAGE_SECTION, cards_of("apt", false));
    section(html, FLATPAK_SECTION, cards_of("flatpak", std::nullopt));
    section(html, SNAP_SECTION, cards_of("snap", std::nullopt));
    return html;
}

}  // namespace

// Counts by flag alone, whatever the source. linux_results shows the number under apt's state,
// which fits as long as only apt items carry the flag.
std::size_t UpdateScanResults::security_count() const {
    return static_cast<std::size_t>(
        std::count_if(software.begin(), software.end(), [](const SoftwareItem& item) { return item.security; }));
}

std::string format_update_results(const UpdateScanResults& results) {
    // The presence of linux_state, not the running system, selects the layout, so a result can be
    // formatted on any platform.
    if (results.linux_state) return linux_results(results, *results.linux_state);
    std::string html = "<h3 style=\"color: #0053b3;\">📋 System Update Scan Results</h3>";
    // Said first: on a long list the sources would otherwise sit below every item.
    for (const auto& note : results.notes) html += fmt::format("<p style=\"color: #383d41;\">{}</p>", escape(note));
    // Errors count as content: a scan whose checks failed has empty lists too, but must not be
    // reported as up to date. Notes are left out, since they only explain where the lists come
    // from.
    const bool nothing = results.windows.empty() && results.drivers.empty() && results.software.empty() &&
                         results.problem_devices.empty() && results.errors.empty();
    if (nothing) {
        html +=
            "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"15\" style=\"background-color: #d4edda; "
            "border: 1px solid #c3e6cb; border-style: solid; border-color: #c3e6cb; color: #155724; border-radius: 8px; "
            "margin-top: 15px; margin-bottom: 15px;\"><tr><td style=\"color: #155724;\"><b>✅ System Up to Date</b><br>No "
            "updates were found. Your system appears to be up to date.</td></tr></table>";
    }

    // One vector serves the sections in turn. section has copied the text into html by the time it
    // returns, so clearing it is safe, and necessary to keep earlier cards out of the next box.
    std::vector<Card> cards;
    for (const auto& update : results.windows)
        cards.emplace_back(update.title, detail({update.kb, update.category, update.severity, update.size}));
    section(html, WINDOWS_SECTION, cards);
    cards.clear();
    for (const auto& update : results.drivers)
        cards.emplace_back(update.title, detail({update.category, update.size}));
    section(html, DRIVER_SECTION, cards);
    cards.clear();
    for (const auto& device : results.problem_devices)
        cards.emplace_back(device.name, detail({device.problem, device.device_id}));
    section(html, DEVICE_SECTION, cards);
    cards.clear();
    for (const auto& item : results.software)
        cards.emplace_back(item.name, fmt::format("Current: {} → Available: {}", item.current, item.available));
    section(html, SOFTWARE_SECTION, cards);
    cards.clear();
    for (const auto& error : results.errors) cards.emplace_back(error, "");
    section(html, ERROR_SECTION, cards);

    // The two lines exclude each other, so online results are never labelled with an older check
    // time. With neither an online search nor a known time, nothing is said about Windows Update.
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
    // Devices with problems are listed but are not updates, so they stay out of the total: 2
    // Windows, 1 driver and 3 software updates with 4 such devices total 6.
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

// Returns one of two sets of keys, chosen by linux_state as in format_update_results. Readers of
// the history must therefore expect keys such as "windows" or "security" to be absent.
Json history_counts(const UpdateScanResults& results) {
    Json counts = Json::object();
    if (results.linux_state) {
        // On Linux the software list holds the updates of every source, so updates_found and
        // software are the same number; security, flatpak and snap are subsets of it, not
        // additions.
        counts["updates_found"] = results.software.size();
        counts["software"] = results.software.size();
        counts["security"] = results.security_count();
        counts["flatpak"] = count_from(results.software, "flatpak");
        counts["snap"] = count_from(results.software, "snap");
        // A boolean among the numbers. It is also false when the restart check could not be done.
        counts["reboot_required"] = results.linux_state->reboot.required;
        return counts;
    }
    counts["updates_found"] = results.drivers.size() + results.software.size() + results.windows.size();
    counts["drivers"] = results.drivers.size();
    counts["software"] = results.software.size();
    counts["windows"] = results.windows.size();
    counts["problem_devices"] = results.problem_devices.size();
    return counts;
}

}  // namespace pexlo::update
