/*
 * Turns the host's process sample into the report's process list, ordered by CPU load. Without
 * metrics the list is empty.
 */
#include "engine/collectors/processes.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/collectors/collectors.h"
#include "platform/host.h"
#include "probe/capabilities.h"
#include "probe/units.h"

namespace pexlo::engine {

using namespace probe;
using namespace std::chrono_literals;

Json process_entries(const std::vector<platform::ProcessInfo>& processes) {
    // Sorts pointers so that the records are not copied; they point into the caller's vector,
    // which must stay unchanged until the entries are built.
    std::vector<const platform::ProcessInfo*> order;
    order.reserve(processes.size());
    for (const auto& process : processes) order.push_back(&process);
    // The stable sort keeps ties in input order; a process without a CPU reading ranks as 0.0.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        return a->cpu_percent.value_or(0.0) > b->cpu_percent.value_or(0.0);
    });
    Json entries = Json::array();
    for (const auto* process : order) {
        // Bytes become whole MiB, rounded to nearest: 1572864 / 1048576 = 1.5 is shown as 2. A
        // missing size gives 0.
        const auto rss = static_cast<double>(process->rss.value_or(0));
        entries.push_back(Json{{"name", process->name},
                               {"pid", process->pid},
                               {"cpu", one_decimal(process->cpu_percent.value_or(0.0))},
                               {"memory", std::llround(rss / 1048576.0)},
                               {"status", "Normal"}});
    }
    return entries;
}

Json get_processes_info() {
    if (!METRICS_AVAILABLE()) return Json::array();
    return process_entries(platform::host().metrics()->processes(100ms).value());
}

}  // namespace pexlo::engine
