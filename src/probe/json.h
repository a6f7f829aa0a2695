// The record type of every probe: keeps key order and tells absent, null, booleans, integers, floats and
// texts apart.
#pragma once

#include <nlohmann/json.hpp>

namespace pexlo::probe {

using Json = nlohmann::ordered_json;

}  // namespace pexlo::probe
