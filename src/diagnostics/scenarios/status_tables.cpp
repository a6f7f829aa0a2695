/*
 * Turns printed tables into values for the security and disk checks. A shared first step splits
 * the text into a header and rows, and two ways of reading build on it. One cuts rows at the
 * header's column positions, so that cells may contain blanks, and the disk reader works on its
 * cells; the Defender and firewall readers split rows into words and look for True or False. Lines
 * and words are views into the caller's text, which must stay alive during the call, while the
 * returned values own their strings.
 */
#include "diagnostics/scenarios/status_tables.h"

#include <algorithm>

#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

// Blanks may stand between the dashes, since the underline has a group for each column.
bool is_dashes(std::string_view line) {
    const auto trimmed = probe::trim_view(line);
    return !trimmed.empty() && trimmed.find_first_not_of("- ") == std::string_view::npos;
}

// nullopt lets callers tell a word that is no verdict from a real False.
std::optional<bool> truth(std::string_view word) {
    if (probe::iequals(word, "True")) return true;
    if (probe::iequals(word, "False")) return false;
    return std::nullopt;
}

// The header's lines and the rows below it, blank lines and the dashes left out.
struct Lines {
    std::string_view header;
    std::vector<std::string_view> rows;
};

// The first line with text is taken as the header, whatever it says. nullopt means there was no
// such line; a header without rows still gives a result.
std::optional<Lines> table_lines(std::string_view text) {
    Lines lines;
    bool have_header = false;
    for (const auto line : probe::split_lines(text)) {
        if (probe::trim_view(line).empty()) continue;
        if (!have_header) {
            lines.header = line;
            have_header = true;
        } else if (!is_dashes(line)) {
            lines.rows.push_back(line);
        }
    }
    if (!have_header) return std::nullopt;
    return lines;
}

}  // namespace

std::vector<std::vector<std::string>> read_format_table(std::string_view text) {
    const auto lines = table_lines(text);
    if (!lines) return {};
    std::vector<std::size_t> starts;
    // The pointer difference is the word's column, which works because the words are views into
    // the header itself.
    for (const auto word : probe::split_words(lines->header))
        starts.push_back(static_cast<std::size_t>(word.data() - lines->header.data()));
    std::vector<std::vector<std::string>> rows;
    for (const auto row : lines->rows) {
        // Holds where each column after the first begins, so three header words give two bounds
        // and three cells.
        std::vector<std::size_t> bounds;
        for (std::size_t i = 1; i < starts.size(); ++i) {
            auto at = std::min(starts[i], row.size());
            if (at == row.size() && i + 1 == starts.size()) {
                // A short row: its last word belongs to the last column.
                const auto trimmed_end = row.find_last_not_of(' ');
                // With starts 0 and 13, the row "Disk0 OK" has 8 characters: the blank before its
                // last word is at 5, so the cut moves to 6 and the cells are "Disk0" and "OK".
                const auto space = trimmed_end == std::string_view::npos ? std::string_view::npos
                                                                          : row.find_last_of(' ', trimmed_end);
                at = space == std::string_view::npos ? 0 : space + 1;
            }
            while (at > 0 && at < row.size() && !probe::is_space(row[at - 1]) && !probe::is_space(row[at])) --at;
            // Moving back to a word's start may pass the bound before it. Without this clamp, to -
            // from would wrap around as an unsigned number and the cell would run to the end of
            // the row.
            if (!bounds.empty()) at = std::max(at, bounds.back());
            bounds.push_back(at);
        }
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (const auto to : bounds) {
            cells.push_back(probe::trim(row.substr(from, to - from)));
            from = to;
        }
        cells.push_back(probe::trim(row.substr(std::min(from, row.size()))));
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Values are matched to fields by header name, so the column order does not matter. A row needs
// both antivirus and real_time to count; service may stay nullopt.
std::optional<DefenderState> read_defender_state(std::string_view text) {
    const auto lines = table_lines(text);
    if (!lines) return std::nullopt;
    const auto headers = probe::split_words(lines->header);
    for (const auto row : lines->rows) {
        const auto words = probe::split_words(row);
        // Words and headers are paired by index, so with a different number of words a value could
        // land under the wrong header.
        if (words.size() != headers.size()) continue;
        DefenderState state;
        bool judged = false;
        for (std::size_t i = 0; i < headers.size(); ++i) {
            const auto value = truth(words[i]);
            if (!value) continue;
            if (probe::iequals(headers[i], "AMServiceEnabled")) state.service = value;
            if (probe::iequals(headers[i], "AntivirusEnabled")) state.antivirus = value;
            if (probe::iequals(headers[i], "RealTimeProtectionEnabled")) state.real_time = value;
            judged = true;
        }
        if (judged && state.antivirus && state.real_time) return state;
    }
    return std::nullopt;
}

std::vector<FirewallProfile> read_firewall_profiles(std::string_view text) {
    std::vector<FirewallProfile> profiles;
    const auto lines = table_lines(text);
    if (!lines) return profiles;
    for (const auto row : lines->rows) {
        const auto words = probe::split_words(row);
        if (words.size() < 2) continue;
        const auto enabled = truth(words.back());
        if (!enabled) continue;
        // The name is whatever stands before the last word, so it may contain blanks: "Domain
        // Profile  True" gives "Domain Profile".
        const auto name = probe::trim(row.substr(0, static_cast<std::size_t>(words.back().data() - row.data())));
        profiles.push_back({name, *enabled});
    }
    return profiles;
}

bool DiskState::healthy() const {
    // all_of is true for an empty list, so this first test keeps a disk without states from
    // counting as healthy.
    return !states.empty() &&
           std::all_of(states.begin(), states.end(), [](const std::string& s) { return probe::iequals(s, "OK"); });
}

std::vector<DiskState> read_disk_states(std::string_view text) {
    std::vector<DiskState> disks;
    for (const auto& cells : read_format_table(text)) {
        if (cells.empty() || cells.front().empty()) continue;
        DiskState disk{cells.front(), {}};
        std::string_view states = cells.size() > 1 ? std::string_view(cells.back()) : std::string_view();
        // "{OK, Degraded}" loses its braces and is split below into "OK" and "Degraded"; "{}"
        // leaves nothing, so the disk counts as unknown.
        if (states.starts_with('{') && states.ends_with('}')) states = states.substr(1, states.size() - 2);
        std::size_t from = 0;
        // After a trailing comma from equals the size; the last piece is then empty and is
        // dropped.
        while (from <= states.size() && !states.empty()) {
            const auto comma = states.find(',', from);
            const auto state = probe::trim(states.substr(from, comma == std::string_view::npos ? std::string_view::npos
                                                                                                : comma - from));
            if (!state.empty()) disk.states.push_back(state);
            if (comma == std::string_view::npos) break;
            from = comma + 1;
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::string describe_disk(const DiskState& disk) {
    return disk.name + " (" + (disk.states.empty() ? std::string("no status") : probe::join(disk.states, ", ")) + ")";
}

}  // namespace pexlo::scenarios
