// The one thread that reads and rewrites the history file for the window.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace pexlo::ui {

// Runs the window's history operations (recording a run, the page's refresh, deleting, clearing,
// exporting) one at a time on a thread of its own, in the order they were posted. A history file that
// another program has grown large is then parsed there and never stalls the interface, and a refresh
// posted after a record always lists it. Posting and the completions belong to the interface thread.
class HistoryQueue {
  public:
    HistoryQueue();
    // Runs what is still queued (nothing recorded is lost), then ends the thread.
    ~HistoryQueue();
    HistoryQueue(const HistoryQueue&) = delete;
    HistoryQueue& operator=(const HistoryQueue&) = delete;

    // Runs job on the history thread.
    void post(std::function<void()> job);
    // Runs job on the history thread; done(result) follows on the thread that built the queue (the
    // interface thread), unless context has been destroyed by then.
    template <typename T>
    void post(std::function<T()> job, QObject* context, std::function<void(T)> done) {
        auto delivery = std::make_shared<Delivery>(pending_deliveries_);
        // The history thread never touches the context, which the interface thread may delete at any
        // time: it posts to the queue's own receiver, and the context is checked on the interface thread.
        post([job = std::move(job), receiver = receiver_.get(), context = QPointer<QObject>(context),
              done = std::move(done), delivery]() mutable {
            auto result = std::make_shared<T>(job());
            // The delivery token lives as long as the queued call, delivered or dropped.
            QMetaObject::invokeMethod(
                receiver,
                [context = std::move(context), done = std::move(done), result, delivery] {
                    if (context) done(std::move(*result));
                },
                Qt::QueuedConnection);
        });
    }

    // Blocks until every job posted so far has run; their completions may still wait for the event loop.
    void wait_until_done();
    // True when nothing is queued or running and no completion waits to be delivered.
    bool idle() const;

  private:
    // Counts a completion from its posting until its queued call has run or been dropped.
    struct Delivery {
        explicit Delivery(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) { ++*count_; }
        ~Delivery() { --*count_; }
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

      private:
        std::shared_ptr<std::atomic<int>> count_;
    };

    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::shared_ptr<std::atomic<int>> pending_deliveries_ = std::make_shared<std::atomic<int>>(0);
    // Lives on the thread that built the queue (the interface thread) and outlives the history thread.
    std::unique_ptr<QObject> receiver_ = std::make_unique<QObject>();
    std::thread thread_;
};

}  // namespace pexlo::ui
