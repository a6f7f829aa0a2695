/*
 * Turns loosely typed JSON values into whole numbers, doubles and texts, and reads the registry
 * and WMI through the host. The signed and unsigned readers share one template, which passes texts
 * on to a strict parser; registry integers go through the signed reader. A value that does not
 * convert exactly gives an empty result, not a rounded or clipped one.
 */
#include "engine/collectors/probe_values.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

#include "engine/runners.h"
#include "platform/host.h"
#include "platform/output.h"

namespace pexlo::engine {
namespace {

template <typename T>
std::optional<T> parse_whole(std::string_view text) {
    const auto trimmed = trim(text);
    if (trimmed.empty()) return std::nullopt;
    const char* begin = trimmed.data();
    // std::from_chars does not accept a leading plus sign, so "+7" needs it skipped.
    if (*begin == '+') ++begin;
    T number{};
    const auto [end, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), number);
    // The whole text must be consumed: "12.0" and "12 MB" give nullopt, though the JSON float 12.0
    // is accepted as 12.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return number;
}

template <typename T>
std::optional<T> whole_of(const Json& value) {
    // Has to come before the signed branch, since an unsigned value also counts as an integer and
    // a large one would not fit std::int64_t.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (n < 0) return std::nullopt;
        }
        return static_cast<T>(n);
    }
    if (value.is_number_float()) {
        const auto d = value.get<double>();
        if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
        // The upper bound is exclusive because the 64-bit maximum rounds up as a double: for
        // std::int64_t it becomes 2^63, which is already out of range for the cast.
        if (d < static_cast<double>(std::numeric_limits<T>::min()) ||
            d >= static_cast<double>(std::numeric_limits<T>::max())) {
            return std::nullopt;
        }
        return static_cast<T>(d);
    }
    if (value.is_string()) return parse_whole<T>(value.get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> integer_of(const Json& value) {
    return whole_of<std::int64_t>(value);
}
std::optional<std::uint64_t> unsigned_of(const Json& value) {
    return whole_of<std::uint64_t>(value);
}

std::optional<double> number_of(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    const auto trimmed = trim(value.get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    double number = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    // std::from_chars also parses "inf" and "nan", so finiteness is checked separately.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::string text_of(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

// Numbers and booleans count as text here: a field holding 0 gives "0", while null or blanks give
// the fallback.
std::string text_or(const Json& record, std::string_view key, std::string_view fallback) {
    if (!record.is_object()) return std::string(fallback);
    const auto it = record.find(key);
    if (it == record.end()) return std::string(fallback);
    auto text = trim(text_of(*it));
    return text.empty() ? std::string(fallback) : text;
}

Json field_or_null(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? Json(nullptr) : *it;
}

// Keeps "absent" apart from "present but not an integer", which callers treat differently. Other
// registry kinds, such as binary data, come back present without a value.
RegistryInteger read_registry_integer(const std::string& key, const std::string& name) {
    const auto recorded = platform::host().registry_value(key, name);
    if (!recorded) return {};
    RegistryInteger result{true, std::nullopt};
    switch (recorded->kind) {
        case platform::RegistryKind::Dword:
        case platform::RegistryKind::Qword:
        case platform::RegistryKind::String:
        case platform::RegistryKind::ExpandString:
            result.value = integer_of(recorded->data);
            break;
        default:
            break;
    }
    return result;
}

bool registry_key_exists(const std::string& key) {
    return platform::host().registry_value_names(key).has_value();
}

// An empty list can mean either a failed query or a class without instances; only the failure
// prints a message.
std::vector<Json> wmi_class_instances(const std::string& wmi_class, const std::string& wmi_namespace) {
    auto result = platform::host().wmi_query(wmi_namespace, "SELECT * FROM " + wmi_class);
    if (!result.ok()) {
        platform::say("WMI " + wmi_class + " error: " + *result.error);
        return {};
    }
    return std::move(result.instances);
}

}  // namespace pexlo::engine
