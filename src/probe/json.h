// The record type of every probe: keeps key order and tells absent, null, booleans, integers, floats and
// texts apart. Also how PowerShell's ConvertTo-Json answers become lists of records.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pexlo::probe {

using Json = nlohmann::ordered_json;

// ConvertTo-Json writes one object for a single result, an array for several and null (or nothing) for
// none. Whether a bare scalar counts as a record differs between callers, so each says.
enum class Scalars { Dropped, Kept };

// An answer as records: an array's elements as they are, an object on its own; null gives none, a scalar
// one record only when kept.
std::vector<Json> json_records(const Json& answer, Scalars scalars = Scalars::Dropped);

// The records of an answer's text, trimmed first: empty text gives none; nullopt when it is not JSON.
std::optional<std::vector<Json>> parse_json_records(std::string_view text, Scalars scalars = Scalars::Dropped);

// A value of a script's output as a list of objects: null gives none, PowerShell's {"value": [...],
// "Count": n} wrapper gives its normalised value, another object one element, an array its objects.
std::vector<Json> as_list(const Json& value);

}  // namespace pexlo::probe
