// The process collector's own work: enumerating and sampling every process of this machine, and building
// the section. The collector's fixed 0.1 s sampling wait is left out (the wait is a no-op here).
#include <benchmark/benchmark.h>

#include "engine/collectors/processes.h"
#include "platform/linux/linux_metrics.h"

namespace {

using namespace std::chrono_literals;

pexlo::platform::LinuxMetrics metrics_without_wait() {
    pexlo::platform::LinuxMetricsOptions options;
    options.wait = [](std::chrono::milliseconds) {};
    return pexlo::platform::LinuxMetrics(std::move(options));
}

void BM_SampleAllProcesses(benchmark::State& state) {
    auto metrics = metrics_without_wait();
    std::size_t count = 0;
    for (auto _ : state) {
        const auto section = pexlo::engine::process_entries(metrics.processes(100ms).value());
        count = section.size();
        benchmark::DoNotOptimize(section);
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(BM_SampleAllProcesses)->Unit(benchmark::kMillisecond);

// Sorting and formatting alone, for a machine with many processes.
void BM_ProcessEntries(benchmark::State& state) {
    std::vector<pexlo::platform::ProcessInfo> list(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].pid = static_cast<int>(i + 1);
        list[i].name = "process-" + std::to_string(i);
        list[i].cpu_percent = static_cast<double>((i * 7919) % 1000) / 10.0;
        list[i].rss = (i % 500) * 1048576;
    }
    for (auto _ : state) benchmark::DoNotOptimize(pexlo::engine::process_entries(list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessEntries)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
