// Building the engine report for large inventories. The argument is the number of processes; a scan
// has twice as many software entries and half as many drivers (10,000 / 20,000 / 5,000 at the top).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "engine/advice.h"
#include "engine/data_document.h"
#include "engine/report/report.h"

namespace {

using pexlo::engine::Json;
using pexlo::engine::ScanData;

// Builds one synthetic scan of a chosen size and times two consumers of it: the HTML report and
// the scan data document. The fixture is made before each timed loop starts, so filling it and
// generating its advice stay out of the results. Both loops keep the size of their last output and
// publish it as a counter beside the time. Its values are computed from the loop index, so equal
// arguments give equal input.
ScanData large_scan(int processes) {
    ScanData data = pexlo::engine::make_empty_scan_data();
    data["system"] = {{"os_version", "Windows 11 Pro"},
                      {"processor", "Imagined CPU 7 @ 3.0GHz"},
                      {"computer_name", "BENCH-PC"},
                      {"total_memory", "31.7 GB"}};
    data["performance"] = {
        {"cpu_usage", "12.5%"}, {"memory_usage", "7.5 GB / 31.7 GB"}, {"pagefile_usage", "0.5 GB / 4.0 GB"}};
    // The extra pair of braces around disks and gpus makes each a list holding one object, not a
    // bare object.
    data["hardware"] = {
        {"cpu", "Imagined CPU 7"},
        {"ram", "32 GB"},
        {"disks", {{{"device", "C:"}, {"mount", "C:\\"}, {"size", "953 GB"}, {"usage", "41.3% Full"}}}},
        {"gpus", {{{"name", "Imagined Graphics"}, {"adapter_ram", "2.0 GB"}, {"driver_version", "31.0"}}}}};
    for (int i = 0; i < processes; ++i) {
        // CPU falls as the index rises, so entries arrive in descending order: with 1,000
        // processes the first gets 10.0 and the last 0.01. Memory cycles from 10 to 509.
        data["processes"].push_back({{"name", fmt::format("process_{}.exe", i)},
                                     {"pid", 1000 + i},
                                     {"cpu", (processes - i) / 100.0},
                                     {"memory", 10 + i % 500},
                                     {"status", "Normal"}});
    }
    for (int i = 0; i < 2 * processes; ++i) {
        // The ampersand, angle brackets and quotes are characters that HTML has to escape, so the
        // report's text handling is part of the load.
        data["software"].push_back({{"name", fmt::format("Package & Tools {} <x64>", i)},
                                    {"version", fmt::format("{}.{}.{}", i % 7, i % 13, i)},
                                    {"publisher", "Imagined Software \"Ltd\""},
                                    {"install_date", "20240115"},
                                    {"size", fmt::format("{:.1f} MB", i / 10.0)},
                                    {"update", "N/A"}});
    }
    // Integer division rounds down, so an argument of 1 gives no drivers. Every tenth driver,
    // starting with the first, is unsigned: 500 of 5,000.
    for (int i = 0; i < processes / 2; ++i) {
        data["drivers"].push_back({{"name", fmt::format("Device {} Controller", i)},
                                   {"driver_version", "10.0.22621.1"},
                                   {"date", "2023-06-21"},
                                   {"signed", i % 10 != 0},
                                   {"manufacturer", "Imagined Devices"}});
    }
    // Advice comes last because it is computed from sections filled above.
    data["advice"] = pexlo::engine::generate_advice(data["performance"], data["security"], data["hardware"],
                                                    data["hardware_diagnostics"], data["drivers"],
                                                    data["system"], data["network"]);
    return data;
}

void BM_generate_html_report(benchmark::State& state) {
    const ScanData data = large_scan(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string html = pexlo::engine::generate_html_report(data);
        bytes = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.counters["report_MB"] = static_cast<double>(bytes) / 1e6;
    // The complexity fit requested at registration needs this N, which is the process count, not
    // the total number of entries.
    state.SetComplexityN(state.range(0));
}

// The scan data document alone, which the report embeds and the pipeline writes beside it.
void BM_write_engine_document(benchmark::State& state) {
    const ScanData data = large_scan(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string document = pexlo::engine::write_engine_document(data, "full", {});
        bytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
}

BENCHMARK(BM_write_engine_document)->Arg(10000)->Unit(benchmark::kMillisecond);

// Three sizes give the linear fit several points to work with.
BENCHMARK(BM_generate_html_report)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
