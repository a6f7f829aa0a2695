// Reading the loosely typed answers of WMI and the registry: numbers may arrive as integers, floats or
// texts (WMI hands 64-bit integers over as texts), and anything may be missing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"

namespace pexlo::engine {

// A whole number from an integer, an integral float or a decimal text (surrounding spaces allowed);
// nullopt for null, absent and anything else.
std::optional<std::int64_t> integer_of(const Json& value);
std::optional<std::uint64_t> unsigned_of(const Json& value);
// A number from an integer, a float or a decimal text.
std::optional<double> number_of(const Json& value);

// Texts as they are, numbers and booleans in their JSON spelling, null and absent as "".
std::string text_of(const Json& value);
// The field when it is a non-empty text (after trimming), else the fallback.
std::string text_or(const Json& record, std::string_view key, std::string_view fallback);
// The field, or null when it is missing: "absent values" that the report shows as "None".
Json field_or_null(const Json& record, std::string_view key);

// An integer read from the registry: missing (the value or its key does not exist), an integer, or
// present but not an integer.
struct RegistryInteger {
    bool present = false;
    std::optional<std::int64_t> value;  // set when present and an integer
};
RegistryInteger read_registry_integer(const std::string& key, const std::string& name);
// Whether the registry key can be opened.
bool registry_key_exists(const std::string& key);

// All instances of a WMI class in root\cimv2 (or another namespace); an empty list when WMI fails,
// after printing "WMI {class} error: {error}".
std::vector<Json> wmi_class_instances(const std::string& wmi_class,
                                      const std::string& wmi_namespace = "root\\cimv2");

}  // namespace pexlo::engine
