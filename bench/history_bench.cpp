// The history page with 500 entries (the largest cap the settings page offers): the listing alone, the
// full page refresh (duplicate cleaner, then listing) and one append; and one append to a history file
// grown to just under the read cap.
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


// A history file that another program grew to just under the read cap: the first append reads all of
// it and cuts it back to the history size.
void BM_AppendToInflatedHistory(benchmark::State& state) {
    HistoryFolder folder;
    ordered_json entry = ordered_json::object();
    entry["timestamp"] = "2024-05-01T10:00:00.000000";
    entry["scan_type"] = "Disk Scan";
    entry["components"] = ordered_json::array({"disk"});
    entry["report_file"] = nullptr;
    entry["status"] = "Completed";
    entry["additional_info"] = ordered_json::object();
    entry["file_size"] = 0;
    const auto one = entry.dump(2);
    std::string inflated = "[\n";
    while (inflated.size() + 2 * one.size() + 8 < history::MAX_HISTORY_BYTES) inflated += one + ",\n";
    inflated += one + "\n]";
    for (auto _ : state) {
        state.PauseTiming();
        platform::write_file_atomic(history::get_history_file_path(), inflated);
        state.ResumeTiming();
        platform::OutputCapture quiet;
        if (!history::create_diagnosis_log_entry("Disk Scan", {"disk"}))
            state.SkipWithError(quiet.text().c_str());
    }
}
BENCHMARK(BM_AppendToInflatedHistory)->Unit(benchmark::kMillisecond);

}  // namespace
