/*
 * Small helpers that turn JSON values into text or numbers and format or compare text, with
 * missing input giving an empty result rather than an exception.
 */
#include "engine/collectors/collector_support.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/runners.h"

namespace pexlo::engine {

// Strings are returned bare because dump would put quotes around them; booleans get a capital
// letter, unlike JSON's own true and false.
std::string value_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    return value.dump();
}

std::string record_text(const Json& record, std::string_view key) {
    if (!record.is_object()) return {};
    const auto it = record.find(std::string(key));
    return it == record.end() ? std::string() : value_text(*it);
}

std::string record_text_or(const Json& record, std::string_view key, std::string_view fallback) {
    auto text = record_text(record, key);
    return text.empty() ? std::string(fallback) : text;
}

std::optional<std::int64_t> whole_number(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    // Cuts toward zero: 3.9 gives 3.
    if (value.is_number_float()) return static_cast<std::int64_t>(value.get<double>());
    if (!value.is_string()) return std::nullopt;
    const auto text = trim(value.get<std::string>());
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be used up: " 42 " gives 42, but "42 MB" and "" give nullopt.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return number;
}

// Divides by 1024 three times over, so 1610612736 bytes give "1.5".
std::string gigabytes(std::uint64_t bytes) {
    return fmt::format("{:.1f}", static_cast<double>(bytes) / 1073741824.0);
}

std::string one_decimal(double value) {
    return fmt::format("{:.1f}", value);
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// std::tolower is undefined for negative values other than EOF, hence the unsigned char: bytes
// above 127 are negative where char is signed.
std::string to_lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace pexlo::engine
