// The scan of all components as its job runs it (eighteen options, re-marked lines, the system-wide
// technical details and the report), on a recorded machine and on this one. On the recorded machine
// every wait of the checks is answered at once, so its time is the job's own work; on this machine the
// checks must wait 1.2 s (the processor sample of the system check and the two 0.1 s samples of the
// technical details), shown as the counter mandated_wait_s.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "diagnostics/components/runtime.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"
#include "runs/component_jobs.h"

namespace {

using namespace pexlo;
namespace fs = std::filesystem;

void run_scans(benchmark::State& state, double mandated_wait_s) {
    const auto folder = fs::temp_directory_path() / "pexlo-component-scan-bench";
    fs::create_directories(folder);
    const auto previous = fs::current_path();
    fs::current_path(folder);
    {
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }
    const runs::ProgressFn ignore = [](int, const std::string&) {};
    for (auto _ : state) {
        platform::OutputCapture quiet;  // upload notices and warnings
        benchmark::DoNotOptimize(runs::comprehensive_scan_job(ignore));
    }
    state.counters["mandated_wait_s"] = mandated_wait_s;
    fs::current_path(previous);
    fs::remove_all(folder);
}

void ScanOfAllComponentsRecordedMachine(benchmark::State& state) {
    const platform::ScopedHost replay(
        platform::ReplayHost::from_file(PEXLO_FIXTURES_DIR "/machines/win11-notebook-wifi.json"));
    run_scans(state, 0.0);
}
BENCHMARK(ScanOfAllComponentsRecordedMachine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void ScanOfAllComponentsThisMachine(benchmark::State& state) {
    run_scans(state, 1.2);
}
BENCHMARK(ScanOfAllComponentsThisMachine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
