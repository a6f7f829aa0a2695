/*
 * Checks how the main window runs work on other threads and how it closes while such work goes on.
 * Jobs start through run_async or the main widget's start_scan_task, and their results and
 * progress come back on the interface thread, so a test turns the event loop with qWaitFor before
 * it looks at an outcome. start_scan_task also takes the diagnosis lock, which disables the
 * triggers and refuses another diagnosis until the first has ended. The closing tests register a
 * thread with a page, close the window and read the boxes and exit codes that the fixture
 * recorded.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "history/history.h"
#include "platform/output.h"
#include "ui/device/device_page.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/tasks/diagnosis_lock.h"
#include "ui/update/update_page.h"
#include "queue_gate.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

using TasksTest = WindowTest;

// An exception whose what() is empty, so the error record has to fall back to the type's name. The
// expected text spells out the namespaces, so moving or renaming this type means changing that
// text too.
struct EmptyFailure : std::exception {
    const char* what() const noexcept override { return ""; }
};

TEST_F(TasksTest, RunAsyncHandsResultsAndProgressBackOnTheInterfaceThread) {
    auto& window = make_window();
    std::vector<std::pair<int, std::string>> progress;
    std::optional<JobResult<std::string>> done;
    QThread* job_thread = nullptr;
    // The job writes job_thread on its own thread, while the two callbacks write done and progress
    // on the interface thread. The test reads them after the result has arrived, so they need no
    // lock.
    window.run_async(
        [&](const ProgressFn& report) {
            job_thread = QThread::currentThread();
            report(40, "half way");
            return std::string("plain value");
        },
        [&](JobResult<std::string> result) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            done = result;
        },
        [&](int value, const std::string& message) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            progress.emplace_back(value, message);
        });
    // The thread is listed as soon as run_async returns, before the event loop has turned.
    EXPECT_EQ(window.running_threads().size(), 1u);
    // qWaitFor keeps handling events while it waits. A plain blocking wait would hold up the very
    // thread that has to run the callback.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_NE(job_thread, qApp->thread());
    EXPECT_EQ(done->value, "plain value") << "the result passes unchanged";
    EXPECT_EQ(done->error, std::nullopt);
    EXPECT_EQ(progress, (std::vector<std::pair<int, std::string>>{{40, "half way"}}));
    // The thread may leave the list a little after its result arrives, so this is waited for and
    // not checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.running_threads().empty(); }, 5000));
}

TEST_F(TasksTest, FailingJobsBecomeAnErrorRecordThatNamesTheFailure) {
    auto& window = make_window();
    struct Case {
        Job<TaskResult> job;
        std::string expected;
    };
    // Three kinds of failure: a standard exception with a text, which is passed on; one with an
    // empty text, which is replaced by the type's name; and a thrown int, which has neither and
    // becomes a fixed phrase.
    const Case cases[] = {
        {[](const ProgressFn&) -> TaskResult { throw std::runtime_error("WMI query failed"); },
         "WMI query failed"},
        {[](const ProgressFn&) -> TaskResult { throw EmptyFailure(); },
         "pexlo::ui::testing::(anonymous namespace)::EmptyFailure"},
        {[](const ProgressFn&) -> TaskResult { throw 42; }, "unknown failure"},
    };
    for (const auto& c : cases) {
        std::optional<JobResult<TaskResult>> done;
        // The callback writes to a variable of this loop round, so the round has to wait for the
        // result before it ends.
        window.run_async(c.job, [&](JobResult<TaskResult> result) { done = std::move(result); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
        EXPECT_FALSE(done->value.has_value());
        // as_record turns the failed result into an ordinary record: the error is filled in, while
        // output and report file stay empty.
        const TaskResult record = as_record(*done);
        EXPECT_EQ(record.error, c.expected);
        EXPECT_TRUE(record.output.empty());
        EXPECT_FALSE(record.report_file.has_value());
    }
}

TEST_F(TasksTest, ScanTaskHoldsTheLockAndDrivesTheSharedProgressDisplay) {
    auto& window = make_window();
    window.show();
    // Atomic because the interface thread sets it while the job's thread polls it.
    std::atomic<bool> release{false};
    std::optional<TaskResult> done;
    window.main_widget()->start_scan_task(
        [&](const ProgressFn& report) {
            report(30, "Checking disks...");
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            TaskResult result;
            result.output = "Disk: OK";
            return result;
        },
        [&](const TaskResult& result) {
            EXPECT_FALSE(window.scan_active()) << "unlocked before the result is handled";
            done = result;
        },
        "Scanning components...");
    const auto& page = *window.main_widget();
    // The job is still held by the flag, so these checks of the locked state can't race with its
    // end.
    EXPECT_TRUE(window.scan_active());
    EXPECT_FALSE(page.oneclick_btn()->isEnabled());
    for (auto* button : page.scenario_buttons()) EXPECT_FALSE(button->isEnabled());
    for (const auto& [label, item] : window.menu_buttons())
        EXPECT_TRUE(item->isEnabled()) << "pages stay reachable";
    EXPECT_TRUE(page.progress_bar()->isVisible());
    // The job may have reported 30 already, but its report is delivered through the event loop,
    // which has not turned yet. The label therefore still shows the text given at the start.
    EXPECT_EQ(page.progress_label()->text(), "Scanning components...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.progress_bar()->value() == 30; }, 5000));
    // Bar and text come from the same report, so the wait for 30 above covers the text as well.
    EXPECT_EQ(page.progress_label()->text(), "Checking disks...");

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_EQ(done->output, "Disk: OK");
    EXPECT_TRUE(page.oneclick_btn()->isEnabled());
    for (auto* button : page.scenario_buttons()) EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(page.progress_bar()->isVisible());
    EXPECT_FALSE(page.progress_label()->isVisible());
}

// A scan task's job must hand back a record: one that returns anything else is refused by the compiler.
TEST(ScanTaskJobs, TakeOnlyJobsThatReturnARecord) {
    // These are checked while compiling, so a failure stops the build. The first one gives the
    // other two their meaning: a Job that accepted nothing at all would pass them.
    static_assert(std::is_constructible_v<Job<TaskResult>, TaskResult (*)(const ProgressFn&)>);
    static_assert(!std::is_constructible_v<Job<TaskResult>, int (*)(const ProgressFn&)>);
    static_assert(!std::is_constructible_v<Job<TaskResult>, std::string (*)(const ProgressFn&)>);
}

TEST_F(TasksTest, TriggersFollowTheLockAndAddedOrDeletedOnesAreHandled) {
    int refusals = 0;
    // The callback runs once for each refusal, so the counter shows whether the user would have
    // been told.
    DiagnosisLock lock([&] { ++refusals; });
    QPushButton early;
    // On the heap, so that it can be destroyed while the lock still has it registered.
    auto* deleted = new QPushButton;
    lock.add_trigger(&early);
    lock.add_trigger(deleted);
    EXPECT_FALSE(lock.refuse_if_held());

    delete deleted;  // a trigger that is gone is skipped
    // Passing false takes the lock and disables the registered triggers; passing true gives it
    // back and enables them. This call comes after the deletion, so it would touch the dead button
    // if the lock still held a bare pointer to it.
    lock.set_controls_enabled(false);
    EXPECT_TRUE(lock.held());
    EXPECT_FALSE(early.isEnabled());
    QPushButton late;
    lock.add_trigger(&late);
    EXPECT_FALSE(late.isEnabled()) << "a trigger added while a diagnosis runs starts disabled";
    EXPECT_TRUE(lock.refuse_if_held());
    EXPECT_EQ(refusals, 1);

    lock.set_controls_enabled(true);
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(early.isEnabled());
    EXPECT_TRUE(late.isEnabled());
    EXPECT_FALSE(lock.refuse_if_held());
    // Of the three calls to refuse_if_held, just the one made while the lock was held ran the
    // callback, so the count stays at 1.
    EXPECT_EQ(refusals, 1);
}

TEST_F(TasksTest, SecondDiagnosisWhileOneRunsIsRefusedAndChangesNothing) {
    auto& window = make_window();
    window.show();
    std::atomic<bool> release{false};
    int first_done = 0;
    window.main_widget()->start_scan_task(
        [&](const ProgressFn&) {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return TaskResult{};
        },
        [&](const TaskResult&) { ++first_done; }, "First diagnosis...");
    // Taken while the first job is held. Comparing the whole list later shows that the refused
    // starts neither added nor replaced a thread.
    const auto threads_before = window.running_threads();

    bool second_ran = false;
    window.main_widget()->start_scan_task(
        [&](const ProgressFn&) {
            second_ran = true;
            return TaskResult{};
        },
        [](const TaskResult&) {}, "Second diagnosis...");
    // A different way to start a diagnosis, which has to meet the same lock.
    window.run_full_system_scan();

    // Two refused starts, one box for each.
    ASSERT_EQ(boxes_.size(), 2u);
    for (const auto& box : boxes_) {
        EXPECT_EQ(box.title, "Scan in Progress");
        EXPECT_EQ(box.text, "Another diagnostic is still running. Please wait for it to finish.");
    }
    // A refused start must leave the shared progress display to the diagnosis that owns it.
    EXPECT_EQ(window.main_widget()->progress_label()->text(), "First diagnosis...");
    EXPECT_EQ(window.running_threads(), threads_before);
    EXPECT_EQ(window.main_widget()->worker(), nullptr) << "no engine child was started";
    EXPECT_TRUE(window.scan_active());

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return first_done == 1; }, 5000));
    // Turns the event loop a little longer, so that a second job that had been queued instead of
    // refused would get its chance to run and be noticed.
    QTest::qWait(50);
    EXPECT_FALSE(second_ran);
}

// Jobs that capture their printing while other threads print at the same time: each capture holds
// exactly its own lines, and the printers' lines reach standard output. Meant for the tsan preset too.
TEST_F(TasksTest, CapturingJobsAndPrintingThreadsNeverMixTheirLines) {
    auto& window = make_window();
    constexpr int kJobs = 4;
    constexpr int kPrinters = 3;
    constexpr int kLines = 300;
    // One slot for each job, with the size fixed up front. An empty slot means that the job has
    // not reported back yet.
    std::vector<std::optional<std::string>> captured(kJobs);

    ::testing::internal::CaptureStdout();
    // Standard output is already being captured here, before the first printer starts, so no early
    // line is missed.
    std::vector<std::thread> printers;
    for (int p = 0; p < kPrinters; ++p) {
        printers.emplace_back([p] {
            for (int i = 0; i < kLines; ++i)
                platform::say("printer " + std::to_string(p) + " line " + std::to_string(i));
        });
    }
    for (int j = 0; j < kJobs; ++j) {
        window.run_async(
            [j](const ProgressFn&) {
                // Lives for the length of the job, so the text must be read before the lambda
                // returns.
                platform::OutputCapture capture;
                for (int i = 0; i < kLines; ++i)
                    platform::say("job " + std::to_string(j) + " line " + std::to_string(i));
                return capture.text();
            },
            [&captured, j](JobResult<std::string> result) {
                // A failed job fills its slot with the reason, so the wait below still ends and
                // the comparison shows what went wrong instead of a timeout.
                captured[static_cast<std::size_t>(j)] =
                    result.value ? *result.value : "job failed: " + result.error.value_or("");
            });
    }
    // Blocking is fine here: the printers don't need the interface thread, and the jobs' results
    // wait for the event loop to turn.
    for (auto& printer : printers) printer.join();
    // Kept in a variable and asserted later: an assertion that returned here would leave standard
    // output captured for the tests that follow.
    const bool all_done = QTest::qWaitFor(
        [&] {
            return std::all_of(captured.begin(), captured.end(), [](const auto& c) { return c.has_value(); });
        },
        10000);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(all_done);

    for (int j = 0; j < kJobs; ++j) {
        std::string expected;
        for (int i = 0; i < kLines; ++i)
            expected += "job " + std::to_string(j) + " line " + std::to_string(i) + "\n";
        EXPECT_EQ(*captured[static_cast<std::size_t>(j)], expected) << "job " << j;
    }
    EXPECT_EQ(printed.find("job "), std::string::npos) << "a captured line reached standard output";
    for (int p = 0; p < kPrinters; ++p) {
        for (int i = 0; i < kLines; i += 50) {
            const std::string line = "printer " + std::to_string(p) + " line " + std::to_string(i) + "\n";
            EXPECT_NE(printed.find(line), std::string::npos) << line;
        }
    }
}

// A thread that just runs its event loop, standing for work in progress. The destructor asks the
// loop to end and then waits, because destroying a QThread that is still running aborts the
// program.
class ThreadHolder {
  public:
    ThreadHolder() { thread_.start(); }
    ~ThreadHolder() {
        thread_.quit();
        thread_.wait();
    }
    QThread* get() { return &thread_; }

  private:
    QThread thread_;
};

TEST_F(TasksTest, ClosingWithNothingRunningEndsNormally) {
    auto& window = make_window();
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_TRUE(exit_codes_.empty()) << "the event loop ends the process, not an exit";
}

TEST_F(TasksTest, ClosingWhileOnlyBackgroundCollectionRunsEndsAtOnceWithoutAsking) {
    auto& window = make_window();
    window.show();
    ThreadHolder device;
    window.show_my_vorquil_device();
    // EndAtOnce marks work that may be dropped without a question, so closing shows no box and
    // goes straight to the end of the process.
    window.page<DevicePage>()->track_thread(device.get(), Page::OnClose::EndAtOnce);
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(boxes_.empty());
    // The fixture's handler records the code instead of ending the process, which would take the
    // test run with it.
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

TEST_F(TasksTest, EndingTheProcessWritesTheHistoryRecordsStillQueuedFirst) {
    auto& window = make_window();
    window.show();
    ThreadHolder device;
    window.show_my_vorquil_device();
    window.page<DevicePage>()->track_thread(device.get(), Page::OnClose::EndAtOnce);
    QueueGate gate;
    // Holds the queue before the entry is created, so the record is certain to be waiting when the
    // window closes.
    gate.hold(window.history_queue());
    window.create_diagnosis_log_entry("Disk Scan", {"disk"});
    bool recorded_at_end = false;
    // Replaces the fixture's handler and looks for the file at the moment the process would end. A
    // check after close() could be satisfied by a write that came too late.
    window.set_end_process([&](int) {
        recorded_at_end = std::filesystem::exists(history::get_history_file_path());
    });
    // The gate has to be opened from another thread, since this one is busy inside close(), which
    // must wait for the queue. The delay lets close() get that far first.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        gate.open();
    });
    EXPECT_TRUE(window.close());
    opener.join();
    EXPECT_TRUE(recorded_at_end);
}

TEST_F(TasksTest, ClosingDuringAnUpdateScanAsksAndNoKeepsTheWindowOpen) {
    auto& window = make_window();
    window.show();
    ThreadHolder update;
    window.show_system_update();
    window.page<UpdatePage>()->track_thread(update.get(), Page::OnClose::Ask);
    // Set before close(), because the box is answered while close() runs.
    answer_ = QMessageBox::No;
    EXPECT_FALSE(window.close());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Diagnostic in Progress");
    EXPECT_EQ(boxes_[0].text,
              "A scan is still running. Quit VORQUIL anyway? The running scan will be stopped.");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(exit_codes_.empty());

    answer_ = QMessageBox::Yes;
    EXPECT_TRUE(window.close());
    // A single code after two attempts shows that the refused close did not end the process.
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

}  // namespace
}  // namespace pexlo::ui::testing
