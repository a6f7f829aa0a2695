#include "ui/window/page.h"

#include "ui/window/main_window.h"

#include <algorithm>

namespace pexlo::ui {

// In its place from the start: styled once, not again when it is added to the window.
Page::Page(VorquilUi& owner) : QWidget(owner.content_container()), owner_(owner) {}

void Page::track_thread(QThread* thread, OnClose on_close) {
    // Entries of deleted threads are dropped on each addition, which keeps the list from growing
    // with every job.
    std::erase_if(threads_, [](const auto& held) { return held.first.isNull(); });
    threads_.emplace_back(thread, on_close);
}

std::vector<QThread*> Page::running_threads() const {
    std::vector<QThread*> running;
    for (const auto& [thread, on_close] : threads_) {
        if (thread && thread->isRunning()) running.push_back(thread.data());
    }
    return running;
}

bool Page::work_asks_before_close() const {
    return std::any_of(threads_.begin(), threads_.end(), [](const auto& held) {
        return held.second == OnClose::Ask && held.first && held.first->isRunning();
    });
}

}  // namespace pexlo::ui
