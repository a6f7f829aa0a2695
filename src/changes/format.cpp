/*
 * Reads loosely typed JSON fields and turns numbers into display text. Both text_of and number_of
 * look up their value through field, so a missing key and a record that is no object end alike, as
 * an empty result. Fractional fields go on to number_text, so they are rounded the same way as
 * computed values.
 */
#include "changes/format.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

namespace pexlo::changes {

const Json* field(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::string text_of(const Json& record, std::string_view key) {
    const Json* value = field(record, key);
    if (value == nullptr) return {};
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return value->get<bool>() ? "true" : "false";
    // Printed digit for digit; by way of double, integers beyond 2^53 could lose their last
    // digits.
    if (value->is_number_integer()) return value->dump();
    if (value->is_number()) return number_text(value->get<double>());
    return {};
}

std::optional<double> number_of(const Json& record, std::string_view key) {
    const Json* value = field(record, key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "12 GB" stops at the space and is refused, as are empty
    // text, "inf" and "nan".
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed)) return std::nullopt;
    return parsed;
}

std::string number_text(double value) {
    // The 1e15 bound keeps llround well inside the range of long long.
    if (std::abs(value - std::round(value)) < 1e-9 && std::abs(value) < 1e15)
        return fmt::format("{}", static_cast<long long>(std::llround(value)));
    return fmt::format("{:.1f}", value);
}

std::string bytes_text(double bytes) {
    constexpr double GB = 1024.0 * 1024.0 * 1024.0;
    if (std::abs(bytes) >= GB) return fmt::format("{:.1f} GB", bytes / GB);
    return fmt::format("{:.0f} MB", bytes / (1024.0 * 1024.0));
}

std::string outcome_text(std::string_view outcome) {
    if (outcome == "not_checked") return "not checked";
    return std::string(outcome);
}

}  // namespace pexlo::changes
