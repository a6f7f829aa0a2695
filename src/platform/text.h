// ASCII text primitives and the rule for reading numbers from text: the one definition of each for the
// whole tree (the layers above build on these). No locale: the same answer on every machine.
#pragma once

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <initializer_list>
#include <string_view>

namespace pexlo::platform {

// Space, tab, line feed, carriage return, form feed and vertical tab.
bool is_space(char c);
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// Only A-Z and a-z change; every other byte (UTF-8 included) stays as it is.
char lower_char(char c);
std::string lower(std::string_view text);
std::string upper(std::string_view text);

// Whether the text begins with one of the prefixes (status markers, for example).
bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes);

// "hwmon9" before "hwmon10", "port 5" before "port 10": runs of digits compare as numbers.
bool natural_less(std::string_view a, std::string_view b);

// The bytes of a base64 text; padding, line breaks and other characters outside the alphabet are skipped.
std::string decode_base64(std::string_view text);
// The base64 text of bytes, padded, on one line.
std::string encode_base64(std::string_view bytes);

// How numbers are read from text, everywhere:
//   white space around the number is ignored, then an optional sign (+ or -), then decimal digits;
//   nothing else may follow. A whole number has digits only. A number may add a fraction (".5", "5.",
//   "1.25") and an exponent ("1e-3"), or be inf, infinity or nan in any letter case.
// A whole number outside the target type is no number, unless the caller asks to saturate it at the
// type's limit. A number too large for a double reads as infinity, one too small as zero.
enum class OutOfRange { Reject, Saturate };

template <std::integral T>
std::optional<T> parse_integer(std::string_view text, OutOfRange out_of_range = OutOfRange::Reject) {
    text = trim_view(text);
    std::size_t minus = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);  // from_chars reads no plus sign
    } else if (!text.empty() && text.front() == '-') {
        minus = 1;
    }
    const auto digits = text.substr(minus);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range && out_of_range == OutOfRange::Saturate) {
        return text.front() == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::optional<double> parse_number(std::string_view text);

}  // namespace pexlo::platform
