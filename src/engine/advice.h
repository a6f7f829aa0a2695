// Advice derived from the collected sections.
#pragma once

#include "engine/scan_data.h"

namespace pexlo::engine {

// Returns an AdviceSet: the lists critical, recommended, optional, informative and okay of
// {"title", "desc"} records.
Json generate_advice(const Json& performance, const Json& security, const Json& hardware,
                     const Json& hardware_diagnostics, const Json& drivers, const Json& system,
                     const Json& network);

}  // namespace pexlo::engine
