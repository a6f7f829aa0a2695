// Reading the loosely typed values of records (WMI instances, registry values, PowerShell output): numbers
// may arrive as integers, floats or texts (WMI hands 64-bit integers over as texts), and anything may be
// missing. For the report's own spelling of a value see display.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.h"
#include "probe/json.h"

namespace pexlo::probe {

// Numbers from text follow the one rule written at platform/text.h.
using platform::OutOfRange;
using platform::parse_integer;
using platform::parse_number;

// A whole number from an integer, an integral float or a text read by parse_integer; nullopt for a float
// with a fraction, a value outside the type, null, absent and anything else.
std::optional<std::int64_t> integer_of(const Json& value);
std::optional<std::uint64_t> unsigned_of(const Json& value);
// The same, except that a float with a fraction is cut toward zero (2.9 -> 2, -2.9 -> -2).
std::optional<std::int64_t> truncated_integer_of(const Json& value);
// A finite number from an integer, a float or a text read by parse_number.
std::optional<double> number_of(const Json& value);

// Texts as they are, anything else in its compact JSON spelling ("null", "true", "12.5"); invalid
// UTF-8 inside becomes U+FFFD.
std::string json_text(const Json& value);
// As json_text, but null (and an absent value) reads as "".
std::string text_of(const Json& value);
// As text_of, but booleans read "True" and "False", as the report writes them.
std::string value_text(const Json& value);

// value_text of record[key]; "" when the key is missing or record is no map.
std::string record_text(const Json& record, std::string_view key);
// record_text, or fallback when it is empty.
std::string record_text_or(const Json& record, std::string_view key, std::string_view fallback);
// text_of record[key] trimmed, or fallback when that is empty or the key is missing.
std::string text_or(const Json& record, std::string_view key, std::string_view fallback);
// The field, or null when it is missing: "absent values" that the report shows as "None".
Json field_or_null(const Json& record, std::string_view key);

}  // namespace pexlo::probe
