// One refresh of the device page's live tiles on the interface thread, on this machine's real metrics:
// the figures alone, and the figures drawn into the page's widgets. The goal is well under 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <chrono>

#include "device/live_tiles.h"
#include "platform/host.h"
#include "ui/device/device_page.h"
#include "ui/window/main_window.h"

namespace {

using namespace pexlo;

void ReadLiveFigures(benchmark::State& state) {
    device::DeviceSummary summary;
    summary.cores = 8;
    summary.threads = 16;
    auto& host = platform::host();
    for (auto _ : state) {
        benchmark::DoNotOptimize(device::read_live_figures(host, &summary, 2e9));
    }
}
BENCHMARK(ReadLiveFigures)->Unit(benchmark::kMicrosecond);

void RefreshLiveTiles(benchmark::State& state) {
    ui::DevicePage::collector() = [] {
        device::DeviceInfo info;
        info.summary.cores = 8;
        info.summary.threads = 16;
        info.summary.has_battery = true;
        info.sections.push_back({"⚙️", "Processor", {{"Model", "Imagined CPU"}}});
        return info;
    };
    ui::VorquilUi window;
    window.show();
    window.show_my_vorquil_device();
    auto* page = window.page<ui::DevicePage>();
    QTest::qWaitFor([&] { return page->device_info() != nullptr; }, 10000);
    QTest::qWait(20);
    for (auto _ : state) {
        page->refresh_live_tiles();
    }
    if (page->live_tiles().empty()) state.SkipWithError("the page has no tiles");
}
BENCHMARK(RefreshLiveTiles)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
