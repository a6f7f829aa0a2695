// The update scan's own work around its commands: reading a winget table and an apt list of 20,000
// packages, and building the results document for them (as on Windows and as on Linux). All must grow
// linearly.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "update/update_scan.h"

namespace {

using namespace pexlo::update;

// The columns take 42 + 25 + 16 + 16 = 99 characters, so Source starts at column 99 and its six
// letters end at 105, the length of the dashed line.
std::string winget_table(int rows) {
    std::string text = fmt::format("{:<42}{:<25}{:<16}{:<16}Source\r\n", "Name", "Id", "Version", "Available");
    text += std::string(105, '-') + "\r\n";
    // The º, – and … take 2, 3 and 3 bytes in UTF-8 but one column each, so in these rows the Id
    // starts at column 42 yet at byte 47.
    for (int i = 0; i < rows; ++i) {
        text += fmt::format("{:<42}{:<25}{:<16}{:<16}winget\r\n", fmt::format("Imagined Tool Nº {} – Suite…", i),
                            fmt::format("Imagined.Tool{}", i), "1.0." + std::to_string(i), "2.0." + std::to_string(i));
    }
    return text + fmt::format("{} upgrades available.\r\n", rows);
}

void WingetTable(benchmark::State& state) {
    // Built before the timed loop, so that only the parsing is measured.
    const auto text = winget_table(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(parse_winget_upgrade(text, 0));
    state.SetComplexityN(state.range(0));
}
// Ten times the rows should take about ten times as long; a quadratic step would push that towards
// a hundredfold.
BENCHMARK(WingetTable)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void AptList(benchmark::State& state) {
    std::string text = "Listing...\n";
    for (int i = 0; i < state.range(0); ++i)
        text += fmt::format("package-{0}/stable 2.{0} amd64 [upgradable from: 1.{0}]\n", i);
    for (auto _ : state) benchmark::DoNotOptimize(parse_apt_upgradable(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(AptList)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void ResultsDocument(benchmark::State& state) {
    UpdateScanResults results;
    results.software = parse_winget_upgrade(winget_table(static_cast<int>(state.range(0))), 0);
    // One Windows update for every ten packages, 200 for 2,000 and 2,000 for 20,000, keeps the
    // whole input proportional to N.
    for (int i = 0; i < state.range(0) / 10; ++i)
        results.windows.push_back({fmt::format("Update <{}> & more", i), "25 MB", "KB5099001", "Security Updates", "Critical"});
    for (auto _ : state) benchmark::DoNotOptimize(format_update_results(results));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ResultsDocument)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void LinuxResultsDocument(benchmark::State& state) {
    std::string text = "Listing...\n";
    // Every third package, starting with number 0, comes from stable-security: 667 of 2,000.
    for (int i = 0; i < state.range(0); ++i)
        text += fmt::format("package-{0}/{1} 2.{0} amd64 [upgradable from: 1.{0}]\n", i,
                            i % 3 == 0 ? "stable-security" : "stable");
    UpdateScanResults results;
    results.software = parse_apt_upgradable(text);
    // linux_state needs a value before apt can be set through it.
    results.linux_state = LinuxUpdateState{};
    results.linux_state->apt = SourceState::Checked;
    for (auto _ : state) benchmark::DoNotOptimize(format_update_results(results));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LinuxResultsDocument)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
