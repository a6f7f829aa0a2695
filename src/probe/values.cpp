/*
 * Converts JSON values to numbers and texts, answering nullopt, an empty text or a fallback where
 * a value does not fit. The whole-number readers share whole_of and differ in target type and
 * treatment of fractions. The text readers build on each other, from json_text through text_of and
 * value_text to the record helpers, so a change in a lower one shows in those above.
 */
#include "probe/values.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace pexlo::probe {
namespace {

// What whole_of does with a float such as 2.9: give nullopt or cut it to 2. Texts are not
// affected, as parse_integer alone decides about them.
enum class Fraction { Reject, Truncate };

template <typename T>
std::optional<T> whole_of(const Json& value, Fraction fraction) {
    // Has to come before the is_number_integer test, which is true for unsigned values as well;
    // read as signed, a value above the int64 maximum would come out wrong.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        // Compiled only for unsigned targets, where a negative number has no counterpart.
        if constexpr (std::is_unsigned_v<T>) {
            if (n < 0) return std::nullopt;
        }
        return static_cast<T>(n);
    }
    if (value.is_number_float()) {
        auto d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        if (d != std::trunc(d)) {
            if (fraction == Fraction::Reject) return std::nullopt;
            d = std::trunc(d);
        }
        // The 64-bit maximum has no exact double and rounds up to the next power of two, 2^63 or
        // 2^64. That value is already outside the type, and casting it would be undefined, hence
        // ">=".
        if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d >= static_cast<double>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    }
    if (value.is_string()) return parse_integer<T>(value.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> integer_of(const Json& value) {
    return whole_of<std::int64_t>(value, Fraction::Reject);
}
std::optional<std::uint64_t> unsigned_of(const Json& value) {
    return whole_of<std::uint64_t>(value, Fraction::Reject);
}
std::optional<std::int64_t> truncated_integer_of(const Json& value) {
    return whole_of<std::int64_t>(value, Fraction::Truncate);
}

std::optional<double> number_of(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto number = parse_number(value.get_ref<const std::string&>());
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

std::string json_text(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    // An indent of -1 gives the compact form. The replace handler matters because the default one
    // throws on invalid UTF-8.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string text_of(const Json& value) {
    return value.is_null() ? std::string() : json_text(value);
}

std::string value_text(const Json& value) {
    // Booleans are taken out first, since text_of would spell them "true" and "false".
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    return text_of(value);
}

std::string record_text(const Json& record, std::string_view key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    // A key that holds null also ends as "", by way of text_of.
    return it == record.end() ? std::string() : value_text(*it);
}

std::string record_text_or(const Json& record, std::string_view key, std::string_view fallback) {
    auto text = record_text(record, key);
    // The text is not trimmed, so one made of spaces is kept here, whereas text_or would return
    // the fallback.
    return text.empty() ? std::string(fallback) : text;
}

std::string text_or(const Json& record, std::string_view key, std::string_view fallback) {
    if (!record.is_object()) return std::string(fallback);
    const auto it = record.find(key);
    if (it == record.end()) return std::string(fallback);
    auto text = platform::trim(text_of(*it));
    return text.empty() ? std::string(fallback) : text;
}

Json field_or_null(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    // Returns a copy, so the result does not depend on the record's lifetime. A missing key and a
    // stored null look the same to the caller.
    return it == record.end() ? Json(nullptr) : *it;
}

}  // namespace pexlo::probe
