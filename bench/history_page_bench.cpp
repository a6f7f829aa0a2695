// The Diagnosis History page with 500 entries: building the page on its first visit and refreshing it
// (duplicate cleaner and listing on a worker thread, then the cards), as a user sees it on Qt's offscreen
// platform, and the interface thread's share of a refresh alone (what could make the window pause).
// Goal: under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <memory>

#include "history_folder.h"
#include "platform/output.h"
#include "ui/history/history_page.h"
#include "ui/window/main_window.h"

namespace {

using namespace pexlo;

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Until the page's refresh has built its cards.
void settle(const ui::HistoryPage& page) {
    while (page.refreshing()) {
        QCoreApplication::processEvents();
        QThread::usleep(100);
    }
    settle();
}

// The window at its usual size with the history page shown and filled.
ui::HistoryPage& open_history_page(ui::VorquilUi& window) {
    window.set_message_box_runner([](QMessageBox&) { return static_cast<int>(QMessageBox::Ok); });
    window.resize(1360, 840);
    window.show();
    window.show_diagnosis_history();
    auto& page = *window.page<ui::HistoryPage>();
    settle(page);
    return page;
}

void BM_HistoryPageRefresh500(benchmark::State& state) {
    bench::HistoryFolder folder;
    platform::OutputCapture quiet;
    ui::VorquilUi window;
    auto* page = &open_history_page(window);
    for (auto _ : state) {
        page->load_diagnosis_history();
        settle(*page);
        if (page->items().size() != bench::kEntries) state.SkipWithError("unexpected number of items");
    }
}
BENCHMARK(BM_HistoryPageRefresh500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryPageRefreshInterfaceThread500(benchmark::State& state) {
    bench::HistoryFolder folder;
    platform::OutputCapture quiet;
    ui::VorquilUi window;
    auto* page = &open_history_page(window);
    const auto items = page->items();
    for (auto _ : state) {
        page->show_history_items(items);
        settle();
    }
}
BENCHMARK(BM_HistoryPageRefreshInterfaceThread500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HistoryPageFirstVisit500(benchmark::State& state) {
    bench::HistoryFolder folder;
    platform::OutputCapture quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<ui::VorquilUi>();
        window->set_message_box_runner([](QMessageBox&) { return static_cast<int>(QMessageBox::Ok); });
        window->resize(1360, 840);
        window->show();
        settle();
        state.ResumeTiming();
        window->show_diagnosis_history();
        settle(*window->page<ui::HistoryPage>());
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryPageFirstVisit500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
