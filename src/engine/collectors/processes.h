// Pieces of the process collector that tests and the benchmark reach directly.
#pragma once

#include <vector>

#include "engine/scan_data.h"
#include "platform/metrics.h"

namespace pexlo::engine {

// The processes section from a sampled process list: busiest first, ties in the order given.
Json process_entries(const std::vector<platform::ProcessInfo>& processes);

}  // namespace pexlo::engine
