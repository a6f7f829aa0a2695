// Advice derived from the collected sections.
#pragma once

#include <chrono>

#include "engine/scan_data.h"

namespace pexlo::engine {

// Returns an AdviceSet: the lists critical, recommended, optional, informative and okay of
// {"title", "desc"} records, in the order the rules fire. Any section may be empty or null.
Json generate_advice(const Json& performance, const Json& security, const Json& hardware,
                     const Json& hardware_diagnostics, const Json& drivers, const Json& system,
                     const Json& network);

// The same with the local calendar date that the driver-age rule counts from.
Json generate_advice(const Json& performance, const Json& security, const Json& hardware,
                     const Json& hardware_diagnostics, const Json& drivers, const Json& system,
                     const Json& network, std::chrono::year_month_day today);

// Today's date on the local clock.
std::chrono::year_month_day local_today();

}  // namespace pexlo::engine
