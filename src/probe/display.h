// How collected values read as text in the report and the advice: the plain text forms the rest of the
// system expects ("True", "None", "12.0"), plus field reads with fallbacks for records of any shape.
#pragma once

#include <string>
#include <string_view>

#include "probe/json.h"

namespace pexlo::probe {

// A floating-point number in its shortest round-trip form, always with a decimal point or an exponent:
// 12.0 -> "12.0", 0.1 -> "0.1", 1e16 -> "1e+16", 1e-05 -> "1e-05".
std::string float_text(double value);

// Texts as they are, integers in decimal, floats as float_text, booleans "True"/"False", null "None",
// lists and maps in literal form (['a', 1], {'k': True}).
std::string display_text(const Json& value);

// The value under key when record is a map that has it; nullptr otherwise.
const Json* find_field(const Json& record, std::string_view key);
// The display text of the value under key, or the fallback when the key is missing.
std::string field_text(const Json& record, std::string_view key, std::string_view fallback = "N/A");
// The map or list under key; an empty one when the key is missing or holds something else.
const Json& map_field(const Json& record, std::string_view key);
const Json& list_field(const Json& record, std::string_view key);
// A map or list with at least one entry (a section that holds data).
bool non_empty(const Json& value);

}  // namespace pexlo::probe
