// Telling real hardware identifiers (serial numbers, models, SKUs) from firmware placeholders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "probe/json.h"

namespace pexlo::probe {

// Firmware placeholder texts that are not real identifiers (compared in upper case).
extern const std::vector<std::string_view> PLACEHOLDER_IDS;

// The first candidate that is a real identifier, trimmed; empty when none is. Each candidate is turned
// into text and trimmed first (null and absent count as empty).
std::string first_real(const std::vector<Json>& candidates);

// Product UUIDs that firmware reports instead of a real one (compared in upper case).
extern const std::vector<std::string_view> PLACEHOLDER_UUIDS;

// The candidate as trimmed text, or "" when it is a placeholder identifier or UUID (PLACEHOLDER_IDS and
// PLACEHOLDER_UUIDS). Non-text candidates are turned into text first; null and absent count as "".
std::string clean_id(const Json& candidate);
// The first candidate that survives clean_id, else "".
std::string first_id(const std::vector<Json>& candidates);

}  // namespace pexlo::probe
