/*
 * Reads netsh's console text by plain searching, with no state kept between calls. The firewall
 * count scans one lower-cased copy of the whole text, while the interface table and the wireless
 * details go line by line through split_lines and trim_view. Labels are matched as literal text,
 * so output that spells them differently leaves the counts at zero and the fields at their
 * defaults.
 */
#include "probe/parsers/netsh_text.h"

#include "probe/text.h"

namespace pexlo::probe::parsers {
namespace {

// Length of "<white space>+<word>" at pos when word (lower case) follows as a whole word, else 0.
std::size_t spaced_word_at(std::string_view lower, std::size_t pos, std::string_view word) {
    // The result counts from pos, white space included, so the caller can add it to its own
    // position: for "state   on" and pos 5 it is 5, three spaces and two letters.
    auto i = pos;
    while (i < lower.size() && is_space(lower[i])) ++i;
    // At least one white space is required, so "stateon" gives 0.
    if (i == pos) return 0;
    if (lower.compare(i, word.size(), word) != 0) return 0;
    const auto end = i + word.size();
    // Turns away a longer word that merely begins with the wanted one, such as "one" for "on".
    if (end < lower.size() && is_word_char(lower[end])) return 0;
    return end - pos;
}

}  // namespace

FirewallStateCounts count_firewall_states(std::string_view output) {
    // The lower-cased copy needs a name of its own because text is only a view into it for the
    // whole loop.
    const auto lower = probe::lower(output);
    const std::string_view text(lower);
    FirewallStateCounts counts;
    constexpr std::string_view state = "state";
    for (auto pos = text.find(state); pos != std::string_view::npos;) {
        const auto after = pos + state.size();
        if (const auto on = spaced_word_at(text, after, "on"); on > 0) {
            ++counts.on;
            pos = text.find(state, after + on);
        } else if (const auto off = spaced_word_at(text, after, "off"); off > 0) {
            ++counts.off;
            pos = text.find(state, after + off);
        } else {
            pos = text.find(state, pos + 1);
        }
    }
    return counts;
}

std::vector<NetshInterfaceRow> parse_netsh_interfaces(std::string_view output) {
    std::vector<NetshInterfaceRow> rows;
    const auto lines = split_lines(output);
    // split_lines returns at least one line even for empty text, so starting at 1 drops the
    // heading and simply yields no rows when nothing follows.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto line = trim_view(lines[i]);
        if (line.empty() || line.front() == '-' || line.find("Admin State") != std::string_view::npos)
            continue;
        const auto words = split_words(line);
        if (words.size() < 4) continue;
        NetshInterfaceRow row{std::string(words[0]), std::string(words[1]), std::string(words[2]), {}};
        // The name is everything from the fourth word on, rejoined with single spaces, so a run of
        // spaces inside a name shrinks to one.
        for (std::size_t w = 3; w < words.size(); ++w) {
            if (w > 3) row.name.push_back(' ');
            row.name.append(words[w]);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

WlanInterfaceFields parse_wlan_interfaces(std::string_view output) {
    WlanInterfaceFields fields;
    const auto or_na = [](std::string_view value) {
        return value.empty() ? std::string("N/A") : std::string(value);
    };
    for (const auto raw : split_lines(output)) {
        // Cutting at the first colon leaves later ones in the value, so an SSID of "a:b" stays
        // whole.
        const auto colon = raw.find(':');
        if (colon == std::string_view::npos) continue;
        const auto key = trim_view(raw.substr(0, colon));
        const auto value = trim_view(raw.substr(colon + 1));
        // Keys are compared whole, which keeps "BSSID" from being taken for "SSID"; the value is
        // too, so "disconnected" does not read as connected.
        if (key == "State") {
            fields.connected = iequals(value, "connected");
        } else if (key == "SSID") {
            fields.ssid = or_na(value);
        } else if (key == "Signal") {
            fields.signal = or_na(value);
        } else if (key.substr(0, 12) == "Receive rate") {
            // The key is matched by its first 12 characters because the unit may follow: "Receive
            // rate (Mbps)" with "866.7" gives "866.7 Mbps", while an empty value gives "N/A"
            // without a unit.
            const bool in_mbps = key.find("(Mbps)") != std::string_view::npos;
            fields.receive_rate = (in_mbps && !value.empty()) ? std::string(value) + " Mbps" : or_na(value);
        }
    }
    return fields;
}

bool wlan_reports_no_interface(std::string_view output) {
    return output.find("There is no wireless interface on the system") != std::string_view::npos;
}

}  // namespace pexlo::probe::parsers
