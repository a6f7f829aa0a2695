// Small helpers the collectors share: reading WMI and JSON values as text, and the recurring number formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine {

// The text form of a recorded value: texts as they are, numbers and booleans written out, null and
// absent as the empty text.
std::string value_text(const Json& value);
// The text of record[key], or "" when the key is missing.
std::string record_text(const Json& record, std::string_view key);
// The text of record[key], or fallback when it is missing or empty.
std::string record_text_or(const Json& record, std::string_view key, std::string_view fallback);

// A whole number from a number or a text of digits (WMI delivers 64-bit figures as texts).
std::optional<std::int64_t> whole_number(const Json& value);

// Bytes as gigabytes (1 GB = 1073741824 bytes) with one decimal, without unit: "16.0".
std::string gigabytes(std::uint64_t bytes);

// A figure with one decimal: "79.9".
std::string one_decimal(double value);

bool starts_with(std::string_view text, std::string_view prefix);
bool contains(std::string_view text, std::string_view part);
std::string to_lower(std::string_view text);

}  // namespace pexlo::engine
