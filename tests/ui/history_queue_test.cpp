// The window's history thread: one job at a time in the order posted, off the interface thread, with
// completions back on the interface thread, and nothing that was posted lost when it ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "queue_gate.h"
#include "ui/tasks/history_queue.h"

namespace pexlo::ui::testing {
namespace {

using ::testing::ElementsAre;

bool wait_idle(const HistoryQueue& queue) {
    return QTest::qWaitFor([&] { return queue.idle(); }, 10000);
}

TEST(HistoryQueue, RunsJobsInOrderOnItsOwnThreadAndDeliversResultsOnTheInterfaceThread) {
    HistoryQueue queue;
    QObject receiver;
    std::vector<int> ran;  // written by the queue's thread only, read after it is idle
    std::vector<std::thread::id> job_threads;
    std::vector<std::pair<int, bool>> delivered;  // value, on the interface thread

    QueueGate gate;
    gate.hold(queue);
    for (int i = 1; i <= 3; ++i) {
        queue.post<int>(
            [&, i] {
                ran.push_back(i);
                job_threads.push_back(std::this_thread::get_id());
                return i * 10;
            },
            &receiver,
            [&](int value) { delivered.emplace_back(value, QThread::currentThread() == receiver.thread()); });
    }
    queue.post([&] { ran.push_back(4); });
    EXPECT_FALSE(queue.idle());
    gate.open();
    ASSERT_TRUE(wait_idle(queue));

    EXPECT_THAT(ran, ElementsAre(1, 2, 3, 4));
    ASSERT_EQ(job_threads.size(), 3u);
    EXPECT_NE(job_threads[0], std::this_thread::get_id());
    EXPECT_EQ(job_threads[0], job_threads[2]);
    EXPECT_THAT(delivered, ElementsAre(std::pair{10, true}, std::pair{20, true}, std::pair{30, true}));
}

TEST(HistoryQueue, AResultForAReceiverThatIsGoneIsDroppedAndTheQueueStillEndsIdle) {
    HistoryQueue queue;
    bool called = false;
    QueueGate gate;
    gate.hold(queue);
    {
        // Gone before its job has run, and gone while its completion waits for the event loop.
        QObject early;
        queue.post<int>([] { return 1; }, &early, [&](int) { called = true; });
    }
    auto late = std::make_unique<QObject>();
    queue.post<int>([] { return 2; }, late.get(), [&](int) { called = true; });
    gate.open();
    queue.wait_until_done();
    late.reset();
    ASSERT_TRUE(wait_idle(queue));
    EXPECT_FALSE(called);
}

TEST(HistoryQueue, EndingRunsWhatIsStillQueuedAndAFailingJobStopsNothing) {
    std::vector<std::string> ran;
    {
        HistoryQueue queue;
        QueueGate gate;
        gate.hold(queue);
        queue.post([] { throw std::runtime_error("disk gone"); });
        queue.post([&] { ran.push_back("recorded after the failure"); });
        queue.post([&] { ran.push_back("recorded last"); });
        gate.open();
    }
    EXPECT_THAT(ran, ElementsAre("recorded after the failure", "recorded last"));
}

}  // namespace
}  // namespace pexlo::ui::testing
