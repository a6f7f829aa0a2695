// The record one engine run fills: ten sections in a fixed order.
#pragma once

#include "probe/json.h"

namespace pexlo::engine {

using probe::Json;
// system, performance, network, security, hardware (maps), drivers, software, processes (lists),
// advice (the AdviceSet), hardware_diagnostics (map).
using ScanData = Json;

ScanData make_empty_scan_data();

}  // namespace pexlo::engine
