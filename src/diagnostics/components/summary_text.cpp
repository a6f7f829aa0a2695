// The pieces the result summaries share: normalised lines, small readers and the parts of the fragment.
#include "diagnostics/components/summary_text.h"

#include <fmt/format.h>

#include "probe/text.h"

namespace pexlo::components::summary {

// Looks for the bracketed words only, anywhere in the line. Text normalised with its symbols kept
// therefore counts as marked only if the probe wrote these words itself.
bool Line::marked() const {
    return has(raw, "[OK]") || has(raw, "[WARN]") || has(raw, "[ERROR]") || has(raw, "[NOT CHECKED]");
}

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string strip(std::string_view text) {
    return std::string(probe::trim_view(text));
}

// A missing separator gives an empty string, not the whole text, so a caller that needs to tell
// "absent" from "empty" must test with has() first.
std::string after_last(std::string_view text, std::string_view separator) {
    const auto at = text.rfind(separator);
    return at == std::string_view::npos ? std::string() : strip(text.substr(at + separator.size()));
}

std::string after_first(std::string_view text, std::string_view separator) {
    const auto at = text.find(separator);
    return at == std::string_view::npos ? std::string() : strip(text.substr(at + separator.size()));
}

std::string plural(long long n) {
    return n == 1 ? "" : "s";
}

std::optional<long long> whole_number(std::string_view text) {
    return platform::parse_integer<long long>(strip(text));
}

std::optional<double> decimal_number(std::string_view text) {
    return platform::parse_number(strip(text));
}

// Digits must follow the prefix at once and the suffix must follow the digits at once; otherwise
// the search moves to the next prefix. The suffix need only begin what follows, so " device" also
// accepts " devices".
std::optional<long long> digits_between(std::string_view text, std::string_view prefix, std::string_view suffix) {
    for (auto at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
        auto end = at + prefix.size();
        const auto start = end;
        while (end < text.size() && probe::is_ascii_digit(text[end])) ++end;
        if (end > start && text.substr(end).starts_with(suffix)) return whole_number(text.substr(start, end - start));
    }
    return std::nullopt;
}

// Finds each suffix and walks back over the digits before it. A suffix with no digit directly
// before it is passed over, so "50 %" yields nothing for "%". With last set, the search goes on
// and keeps the latest hit.
std::optional<std::string> number_before(std::string_view text, std::string_view suffix, bool last) {
    std::optional<std::string> found;
    for (auto at = text.find(suffix); at != std::string_view::npos; at = text.find(suffix, at + 1)) {
        auto start = at;
        while (start > 0 && probe::is_ascii_digit(text[start - 1])) --start;
        if (start == at) continue;
        // an optional fraction: digits '.' digits
        if (start > 1 && text[start - 1] == '.' && probe::is_ascii_digit(text[start - 2])) {
            start -= 1;
            while (start > 0 && probe::is_ascii_digit(text[start - 1])) --start;
        }
        found = std::string(text.substr(start, at - start));
        if (!last) return found;
    }
    return found;
}

std::string normalise(std::string_view raw, bool keep_symbols) {
    std::string escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        // Each source character is escaped once in a single pass, so the ampersands that this step
        // adds are not escaped again.
        if (c == '&') escaped += "&amp;";
        else if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else escaped.push_back(c);
    }
    if (keep_symbols) return escaped;
    std::string out;
    std::size_t begin = 0;
    while (begin <= escaped.size()) {
        auto end = escaped.find('\n', begin);
        if (end == std::string::npos) end = escaped.size();
        std::string_view line(escaped.data() + begin, end - begin);
        // The indentation is copied unchanged, because later steps use it to tell detail lines
        // from status lines.
        std::size_t lead = 0;
        while (lead < line.size() && probe::is_space(line[lead])) ++lead;
        out.append(line.substr(0, lead));
        auto rest = line.substr(lead);
        // Only a symbol that opens the line, after any indentation, becomes a word. One further
        // in, such as a check mark after "Power Adapter:", stays and can still be matched by a
        // reader.
        for (const auto& [symbol, word] : {std::pair<std::string_view, std::string_view>{"\u2713", "[OK]"},
                                           {"\u26a0", "[WARN]"},
                                           {"\u2717", "[ERROR]"},
                                           {"\u2298", "[NOT CHECKED]"}}) {
            if (rest.starts_with(symbol)) {
                out.append(word);
                rest.remove_prefix(symbol.size());
                break;
            }
        }
        out.append(rest);
        if (end == escaped.size()) break;
        out.push_back('\n');
        begin = end + 1;
    }
    return out;
}

// Empty text gives one empty line, and a final newline gives an empty last line, so the result is
// never an empty vector.
std::vector<Line> lines_of(const std::string& normalised) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (true) {
        const auto end = normalised.find('\n', begin);
        auto raw = normalised.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        auto stripped = strip(raw);
        lines.push_back({std::move(raw), std::move(stripped)});
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    return lines;
}

std::string not_checked_text(std::string_view text) {
    return fmt::format("<span style=\"color:{};\">\u2298 {}</span>", NOT_CHECKED_COLOR, text);
}

std::string result_heading() {
    return "<b>\U0001F4CA Result</b><br>\n" + std::string(21, '-') + "<br>\n";
}

// The padding goes between label and colon as non-breaking space entities, since HTML would
// collapse ordinary spaces. The value is inserted unescaped, so it must come from normalised text
// or be markup meant as such. partly_checked in summaries.cpp parses this layout.
std::string row(std::string_view label, int spaces, std::string_view value) {
    std::string text(label);
    for (int i = 0; i < spaces; ++i) text += "&nbsp;";
    return fmt::format("{}: {}<br>\n", text, value);
}

// The rule is the number of dashes and must not be negative: the cast to size_t would turn -1 into
// a huge length.
std::string list_section(std::string_view title, int rule, std::string_view text) {
    return fmt::format("<br>\n<b>\U0001F50D {}</b><br>\n{}<br>\n{}<br>\n", title, std::string(static_cast<std::size_t>(rule), '-'),
                       text);
}

std::string recommendations(std::string_view text) {
    return fmt::format("<br>\n<b>\U0001F4A1 Recommendations</b><br>\n{}<br>\n{}", std::string(22, '-'), text);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return fmt::format("{}", fmt::join(parts, separator));
}

// With five items and a limit of 3, three bullets are followed by "... and 2 more". The closing
// line appears only when items were left out.
std::string bullet_list(const std::vector<std::string>& items, std::size_t limit) {
    if (items.empty()) return "No specific devices listed";
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < items.size() && i < limit; ++i) shown.push_back("\u2022 " + items[i]);
    auto text = joined(shown);
    if (items.size() > limit) text += fmt::format("<br>\u2022 ... and {} more", items.size() - limit);
    return text;
}

}  // namespace pexlo::components::summary
