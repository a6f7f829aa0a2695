/*
 * Provides the small text primitives for parsing: character classes, trimming, caseless
 * comparison, word search and splitting. Character tests and case folding cover ASCII only and
 * ignore the locale. The functions that return views point into the caller's buffer, which must
 * outlive them; ascii_lower and trim_copy return owned strings instead.
 */
#include "engine/parsers/text_scan.h"

#include <algorithm>

namespace pexlo::engine::parsers {
namespace {

// Bytes outside A to Z pass through unchanged, so multi-byte UTF-8 text is not damaged.
char lower_char(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_word_char(char c) {
    return is_ascii_letter(c) || is_ascii_digit(c) || c == '_';
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lower_char);
    return out;
}

// Text made only of whitespace shrinks to an empty view.
std::string_view trim_view(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

std::string trim_copy(std::string_view text) {
    return std::string(trim_view(text));
}

bool icontains(std::string_view text, std::string_view needle) {
    // An empty needle matches any text here, whereas contains_word rejects it.
    if (needle.empty()) return true;
    const auto it = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                [](char a, char b) { return lower_char(a) == lower_char(b); });
    return it != text.end();
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

bool iequals(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower_char(x) == lower_char(y); });
}

// Case matters here. In "concat cat" the "cat" at 3 fails because a letter precedes it, and the
// one at 7 succeeds. Searching on from pos + 1 also tries overlapping occurrences.
bool contains_word(std::string_view text, std::string_view needle) {
    if (needle.empty()) return false;
    for (auto pos = text.find(needle); pos != std::string_view::npos; pos = text.find(needle, pos + 1)) {
        const bool starts = pos == 0 || !is_word_char(text[pos - 1]);
        const auto end = pos + needle.size();
        const bool ends = end == text.size() || !is_word_char(text[end]);
        if (starts && ends) return true;
    }
    return false;
}

// A final newline yields a last empty line: "a\r\nb\n" gives "a", "b" and "". Empty text gives one
// empty line, so the result is never empty.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (true) {
        const auto end = text.find('\n');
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
        // With trailing whitespace no word follows, and this test keeps an empty one out.
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

}  // namespace pexlo::engine::parsers
