/*
 * Builds the performance section from the host's CPU, memory and swap readings. Each field starts
 * as "N/A" and is replaced only when its own reading succeeds, so one failure does not affect the
 * others.
 */
#include <chrono>

#include <fmt/format.h>

#include "engine/collectors/collectors.h"
#include "platform/host.h"
#include "probe/capabilities.h"
#include "probe/units.h"

namespace pexlo::engine {

using namespace probe;
using namespace std::chrono_literals;

Json get_performance_metrics() {
    Json section = {{"cpu_usage", "N/A"}, {"memory_usage", "N/A"}, {"pagefile_usage", "N/A"}};
    // Must stay ahead of the next line, which dereferences the metrics pointer without a check.
    if (!METRICS_AVAILABLE()) return section;
    auto& metrics = *platform::host().metrics();
    if (const auto load = metrics.cpu_percent(1s)) section["cpu_usage"] = one_decimal(*load) + "%";
    if (const auto memory = metrics.virtual_memory()) {
        section["memory_usage"] =
            fmt::format("{} GB / {} GB", gigabytes(memory->used), gigabytes(memory->total));
    }
    if (const auto swap = metrics.swap_memory()) {
        section["pagefile_usage"] =
            fmt::format("{} GB / {} GB", gigabytes(swap->used), gigabytes(swap->total));
    }
    return section;
}

}  // namespace pexlo::engine
