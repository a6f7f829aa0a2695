// settings.json is read on the interface thread (the settings page, the consent question, each upload
// decision); its read cap bounds what one read can cost there. Two files just under the cap: one long
// text, and the worst shape for the parser, a list of a few hundred thousand small numbers.
#include <benchmark/benchmark.h>

#include <string>

#include "app/settings.h"
#include "history_folder.h"
#include "platform/files.h"
#include "platform/output.h"

namespace {

using namespace pexlo;

void load_near_cap(benchmark::State& state, const std::string& filler_value) {
    bench::HistoryFolder folder;
    const std::string text = R"({"history_limit": 500, "filler": )" + filler_value + "}";
    if (text.size() > app::MAX_SETTINGS_BYTES) state.SkipWithError("the file is over the cap");
    platform::write_file_atomic("settings.json", text);
    for (auto _ : state) {
        platform::OutputCapture quiet;
        auto settings = app::load_settings();
        if (settings["history_limit"] != 500) state.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(settings);
    }
}

void BM_LoadSettingsLongTextNearCap(benchmark::State& state) {
    load_near_cap(state, "\"" + std::string(app::MAX_SETTINGS_BYTES - 64, 'x') + "\"");
}
BENCHMARK(BM_LoadSettingsLongTextNearCap)->Unit(benchmark::kMillisecond);

void BM_LoadSettingsManyNumbersNearCap(benchmark::State& state) {
    std::string list = "[0";
    while (list.size() + 64 < app::MAX_SETTINGS_BYTES) list += ",0";
    load_near_cap(state, list + "]");
}
BENCHMARK(BM_LoadSettingsManyNumbersNearCap)->Unit(benchmark::kMillisecond);

}  // namespace
