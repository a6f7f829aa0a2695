// The small conversions of device information: lists from PowerShell's JSON, sizes, memory types, names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/json.h"

namespace pexlo::device {

using probe::as_list;
using probe::Json;

// The first object of the list, or an empty object.
Json first_of(const Json& value);

// "16 GB", "15.8 GB", "1.9 TB"; "Unknown" for 0 or none.
std::string fmt_size(std::optional<double> bytes, int decimals = 1);

// The SMBIOS memory type code as text ("DDR4"); "" for codes without a type.
std::string smbios_memory_type(std::int64_t code);

// "X15_X15 Gen 2" -> "X15 Gen 2": a token repeated around an underscore becomes one copy; trimmed.
std::string collapse_doubled_name(const std::string& name);

// "2d 3h 15m", "0h 42m": whole seconds as days (only when at least one), hours and minutes.
std::string duration_text(std::int64_t seconds);

// A figure in its shortest form: 1.25 -> "1.25", 8.0 -> "8".
std::string shortest_number(double value);

}  // namespace pexlo::device
