// The history page with 500 entries (the largest cap the settings page offers): the listing alone, the
// full page refresh (duplicate cleaner, then listing) and one append.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "history/history.h"
#include "history_folder.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"

namespace {

using nlohmann::ordered_json;
using namespace pexlo;

constexpr int kEntries = bench::kEntries;
using bench::HistoryFolder;

void BM_ListHistory500(benchmark::State& state) {
    HistoryFolder folder;
    for (auto _ : state) {
        auto items = history::get_diagnosis_history();
        if (items.size() != kEntries) state.SkipWithError("unexpected number of items");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ListHistory500)->Unit(benchmark::kMillisecond);

void BM_RefreshHistoryPage500(benchmark::State& state) {
    HistoryFolder folder;
    for (auto _ : state) {
        history::clean_duplicate_entries();
        auto items = history::get_diagnosis_history();
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_RefreshHistoryPage500)->Unit(benchmark::kMillisecond);

void BM_AppendTo500(benchmark::State& state) {
    HistoryFolder folder;
    for (auto _ : state) {
        platform::OutputCapture quiet;
        benchmark::DoNotOptimize(history::create_diagnosis_log_entry("Disk Scan", {"disk"}));
    }
}
BENCHMARK(BM_AppendTo500)->Unit(benchmark::kMillisecond);

}  // namespace
