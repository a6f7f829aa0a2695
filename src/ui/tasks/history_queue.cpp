#include "ui/tasks/history_queue.h"

#include <exception>
#include <string>

#include "platform/output.h"

namespace pexlo::ui {

HistoryQueue::HistoryQueue() : thread_([this] { run(); }) {}

HistoryQueue::~HistoryQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void HistoryQueue::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void HistoryQueue::wait_until_done() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

bool HistoryQueue::idle() const {
    std::lock_guard lock(mutex_);
    return jobs_.empty() && !busy_ && *pending_deliveries_ == 0;
}

void HistoryQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and everything has run
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            // The store reports its own failures; this only keeps the thread alive.
            platform::say(std::string("Error in a history operation: ") + e.what());
        }
        job = nullptr;  // its captures go before the queue counts as done
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) done_.notify_all();
    }
}

}  // namespace pexlo::ui
