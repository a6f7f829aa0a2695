// The text helpers every probe shares, for what outside tools print and what records hold. No locale,
// no regular expressions: every helper runs in time linear in its input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace pexlo::probe {

using platform::is_space;
using platform::lower;
using platform::lower_char;
using platform::trim;
using platform::trim_view;
using platform::upper;

bool is_ascii_digit(char c);
bool is_ascii_letter(char c);
// Letters, digits and the underscore: what a regular expression's word boundary looks at.
bool is_word_char(char c);

bool contains(std::string_view text, std::string_view part);
// Case-insensitive (ASCII) comparisons.
bool icontains(std::string_view text, std::string_view needle);
bool iequals(std::string_view a, std::string_view b);

// needle as a whole word: not preceded or followed by a letter, digit or underscore. Case-sensitive.
bool contains_word(std::string_view text, std::string_view needle);

// Lines split at "\n" with a trailing "\r" removed; the last line is kept even without a line end.
std::vector<std::string_view> split_lines(std::string_view text);

// Runs of non-space characters.
std::vector<std::string_view> split_words(std::string_view text);

// The parts with the separator between them.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// "&", "<", ">", the double and the single quote replaced by entities ("&" first).
std::string escape_html(std::string_view text);
void append_escaped_html(std::string& out, std::string_view text);

}  // namespace pexlo::probe
