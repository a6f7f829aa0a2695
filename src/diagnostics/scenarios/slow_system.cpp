#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/host.h"

namespace pexlo::scenarios {
namespace {

constexpr std::size_t TOP_PROCESSES = 5;

template <typename T>
T measured(platform::MetricResult<T> result, std::string_view what) {
    if (!result) throw std::runtime_error(fmt::format("Could not read {}: {}", what, result.reason()));
    return std::move(result).value();
}

struct Share {
    int pid = 0;
    std::string name;
    double percent = 0;  // of the whole machine
};

std::vector<std::string> top_processes(const std::vector<platform::ProcessInfo>& processes, int logical_processors) {
    std::vector<Share> shares;
    for (const auto& process : processes) {
        // The idle process's "load" is the free time, and a process that vanished has no figure.
        if (process.pid == 0 || !process.cpu_percent) continue;
        shares.push_back({process.pid, process.name, *process.cpu_percent / logical_processors});
    }
    std::stable_sort(shares.begin(), shares.end(), [](const Share& a, const Share& b) { return a.percent > b.percent; });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min(shares.size(), TOP_PROCESSES); ++i) {
        const auto& share = shares[i];
        lines.push_back(fmt::format("{} PID {}: {} - {:.1f}% CPU", share.percent > 50 ? "\u26a0\ufe0f" : "\u2705",
                                    share.pid, share.name, share.percent));
    }
    return lines;
}

}  // namespace

// Nothing here is guarded: a metrics facility that cannot measure, or a details file that cannot be
// written, ends the scenario and the caller reports it.
void diagnose_slow_system(const app::Scenario& scenario) {
    if (platform::host().os() == platform::OsKind::Linux) return linux_diagnose_slow_system(scenario);
    print_heading(scenario.heading_title);
    auto& metrics = metrics_facility();

    // One second of sampling serves both the processes and the whole system: the system figure is the
    // load between the call before and the call after it.
    (void)metrics.cpu_percent_since_last_call();
    const auto processes = measured(metrics.processes(1000ms), "the process list");
    const double cpu = measured(metrics.cpu_percent_since_last_call(), "the CPU usage");
    const auto memory = measured(metrics.virtual_memory(), "the memory usage");
    const auto disk =
        measured(metrics.disk_usage(platform::path_to_utf8(platform::host().current_drive_root())), "the disk usage");

    std::vector<std::string> details{
        fmt::format("CPU Usage: {:.1f}%", cpu),
        fmt::format("Memory Usage: {:.1f}% ({} GB / {} GB)", memory.percent, gigabytes(static_cast<double>(memory.used)),
                    gigabytes(static_cast<double>(memory.total))),
        fmt::format("Disk Usage: {:.1f}%", disk.percent),
    };

    std::vector<std::string> results;
    std::vector<std::string> recommendations;
    if (cpu > 80) {
        results.emplace_back("High CPU usage detected.");
        recommendations.emplace_back("Close unnecessary processes or check for background tasks.");
    }
    if (memory.percent > 80) {
        results.emplace_back("High memory usage detected.");
        recommendations.emplace_back("Consider adding RAM or closing apps.");
    }
    if (disk.percent > 90) {
        results.emplace_back("Disk nearly full.");
        recommendations.emplace_back("Free up disk space.");
    }

    details.emplace_back("");
    details.emplace_back("Top 5 CPU-consuming processes:");
    const int logical = std::max(1, metrics.cpu_count(true).value_or(1));
    const auto top = top_processes(processes, logical);
    details.insert(details.end(), top.begin(), top.end());
    write_details(scenario.details_file, details);

    if (results.empty()) {
        results.emplace_back("No performance problems found.");
        recommendations.emplace_back("Keep your system clean, update software regularly, and restart occasionally.");
    }
    print_summary(results, recommendations);
}

}  // namespace pexlo::scenarios
