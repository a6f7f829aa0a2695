// The record one engine run fills: ten sections in a fixed order.
#pragma once

#include <nlohmann/json.hpp>

namespace pexlo::engine {

using Json = nlohmann::ordered_json;
// system, performance, network, security, hardware (maps), drivers, software, processes (lists),
// advice (the AdviceSet), hardware_diagnostics (map).
using ScanData = Json;

ScanData make_empty_scan_data();

}  // namespace pexlo::engine
