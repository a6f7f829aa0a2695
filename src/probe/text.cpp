/*
 * Searches, splits, joins and escapes text on plain bytes. The splitting helpers return views into
 * the caller's text, which must outlive them, while join and the escaping helpers build strings of
 * their own.
 */
#include "probe/text.h"

#include <algorithm>

namespace pexlo::probe {

// Plain range checks accept negative char values too, for which std::isdigit would be undefined.
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_word_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '_';
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool icontains(std::string_view text, std::string_view needle) {
    // An empty needle is found everywhere, as in contains; contains_word answers false instead.
    if (needle.empty()) return true;
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lower_char(a) == lower_char(b); });
    return it != text.end();
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes only the start of b and would
    // otherwise read past its end.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower_char(x) == lower_char(y); });
}

bool contains_word(std::string_view text, std::string_view needle) {
    if (needle.empty()) return false;
    // Moving on by one character keeps overlapping matches: for "a-a" in "xa-a-a" the match at 1
    // fails because of the "x", and the one at 3 succeeds.
    for (auto pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) {
        const bool starts = pos == 0 || !is_word_char(text[pos - 1]);
        const auto end = pos + needle.size();
        const bool ends = end == text.size() || !is_word_char(text[end]);
        if (starts && ends) return true;
    }
    return false;
}

// The result is never empty: "" gives one empty line, and "a\n" gives "a" and an empty line.
// Callers that skip the first line or look one ahead still check the size.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find('\n');
        // On the last line end is npos, so substr takes all that is left.
        auto line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const auto start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        // White space at the end of the text leaves an empty run, which is not a word.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += separator;
        text += parts[i];
    }
    return text;
}

// Appends to out and keeps what it already holds. Each input character is handled once, so an
// ampersand that a replacement brings in is not escaped again; text that is already escaped,
// however, gets escaped a second time.
void append_escaped_html(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#x27;";
                break;
            default:
                out += c;
        }
    }
}

std::string escape_html(std::string_view text) {
    std::string out;
    // Only a lower bound: each replaced character makes the result longer.
    out.reserve(text.size());
    append_escaped_html(out, text);
    return out;
}

}  // namespace pexlo::probe
