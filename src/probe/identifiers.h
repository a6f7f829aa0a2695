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

}  // namespace pexlo::probe
