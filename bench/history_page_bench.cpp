// The Diagnosis History page with 500 entries: building the page on its first visit and refreshing it
// (duplicate cleaner and listing on a worker thread, then the cards), as a user sees it on Qt's offscreen
// platform, and the interface thread's share of a refresh (what could make the window pause): its
// processor time from the refresh's start until its cards are laid out and painted, while the thread
// sleeps in the event loop whenever it waits for the worker.
// Goals: a refresh under 50 ms; its interface-thread share under one frame (16 ms).
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <memory>
#include <vector>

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

// Until the page's refresh has built its cards; the thread sleeps until the worker's answer comes.
void settle(const ui::HistoryPage& page) {
    while (page.refreshing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle();
}

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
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
    double interface_ms = 0;
    for (auto _ : state) {
        const double before = thread_cpu_ms();
        page->load_diagnosis_history();
        settle(*page);
        interface_ms += thread_cpu_ms() - before;
        if (page->items().size() != bench::kEntries) state.SkipWithError("unexpected number of items");
    }
    state.counters["interface_thread_ms"] =
        benchmark::Counter(interface_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HistoryPageRefresh500)->Unit(benchmark::kMillisecond)->UseRealTime();

// The interface thread's part alone, from the listing to the painted cards, for three refreshes: the
// same entries as before (a revisit), one new scan on top (every card moves down one), and every
// entry new (the first visit's cards, or a history replaced by another).
enum class Change { None, OneNewEntry, AllNew };

void BM_HistoryPageRefreshInterfaceThread500(benchmark::State& state) {
    bench::HistoryFolder folder;
    platform::OutputCapture quiet;
    ui::VorquilUi window;
    auto* page = &open_history_page(window);
    const auto listed = page->items();
    std::vector<history::HistoryListItem> other = listed;
    const auto change = static_cast<Change>(state.range(0));
    if (change == Change::OneNewEntry) {
        other.insert(other.begin(), listed.front());
        other.front().timestamp = "2025-01-01T08:00:00";
        other.front().scan_type = "Battery Scan";
        other.pop_back();
    } else if (change == Change::AllNew) {
        for (auto& item : other) item.timestamp += "1";
    }
    bool flip = false;
    double interface_ms = 0;
    for (auto _ : state) {
        const double before = thread_cpu_ms();
        page->show_history_items(change == Change::None || !flip ? listed : other);
        settle();
        interface_ms += thread_cpu_ms() - before;
        flip = !flip;
    }
    state.counters["interface_thread_ms"] =
        benchmark::Counter(interface_ms, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_HistoryPageRefreshInterfaceThread500)
    ->ArgName("change")
    ->Arg(static_cast<int>(Change::None))
    ->Arg(static_cast<int>(Change::OneNewEntry))
    ->Arg(static_cast<int>(Change::AllNew))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
