// Reading battery reports of 5 MB: a realistic one (the installed-battery table plus long usage
// history) and hostile ones built to punish backtracking or quadratic scans.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/files.h"
#include "probe/parsers/battery_report.h"

namespace {

// Times parse_battery_report on texts of at least 5 MiB. Each benchmark builds its text once,
// before the timed loop in parse, which also turns the text's length into a throughput figure.
constexpr std::size_t SIZE = 5 * 1024 * 1024;

std::string repeat(const std::string& unit) {
    std::string text;
    // The loop stops at the first length of SIZE or more, so room for one extra unit avoids a
    // reallocation. An empty unit would loop forever.
    text.reserve(SIZE + unit.size());
    while (text.size() < SIZE) text += unit;
    return text;
}

std::string realistic() {
    auto text =
        pexlo::platform::read_file(std::string(PEXLO_FIXTURES_DIR) + "/battery/battery-report.html").value();
    // The fixture must contain this heading: without it find returns npos and insert throws.
    text.insert(text.find("<h2>Recent usage"),
                repeat("<tr><td class=\"mw\">31,250 mWh\n</td><td>Active</td></tr>"));
    return text;
}

void parse(benchmark::State& state, const std::string& report) {
    for (auto _ : state) benchmark::DoNotOptimize(pexlo::probe::parsers::parse_battery_report(report));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * report.size()));
}

void Realistic(benchmark::State& state) {
    parse(state, realistic());
}
void NoMilliwattHours(benchmark::State& state) {
    parse(state, repeat("<tr><td>DESIGN CAPACITY</td><td>50,000</td></tr>"));
}
void LabelsWithoutCells(benchmark::State& state) {
    parse(state, repeat("full charge capacity</span></td><td"));
}
void ChemistryBeforeOneFarColon(benchmark::State& state) {
    // The only colon comes after the last label, so a parser that searched for it anew from each
    // label would take quadratic time. The spaces bring this text to about 10 MiB.
    parse(state, repeat("chemistry") + ":" + std::string(SIZE, ' ') + "x");
}
void OneLongNumber(benchmark::State& state) {
    parse(state, "DESIGN CAPACITY " + repeat("1,") + " mWh");
}

}  // namespace

BENCHMARK(Realistic)->Unit(benchmark::kMillisecond);
BENCHMARK(NoMilliwattHours)->Unit(benchmark::kMillisecond);
BENCHMARK(LabelsWithoutCells)->Unit(benchmark::kMillisecond);
BENCHMARK(ChemistryBeforeOneFarColon)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLongNumber)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
