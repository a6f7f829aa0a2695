#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/output.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

using TasksTest = WindowTest;

struct EmptyFailure : std::exception {
    const char* what() const noexcept override { return ""; }
};

TEST_F(TasksTest, RunAsyncHandsResultsAndProgressBackOnTheInterfaceThread) {
    auto& window = make_window();
    std::vector<std::pair<int, std::string>> progress;
    std::optional<std::any> done;
    QThread* job_thread = nullptr;
    window.run_async(
        [&](const ProgressFn& report) -> std::any {
            job_thread = QThread::currentThread();
            report(40, "half way");
            return std::string("plain value");
        },
        [&](const std::any& result) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            done = result;
        },
        [&](int value, const std::string& message) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            progress.emplace_back(value, message);
        });
    EXPECT_EQ(window.running_threads().size(), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_NE(job_thread, qApp->thread());
    EXPECT_EQ(std::any_cast<std::string>(*done), "plain value") << "any result passes unchanged";
    EXPECT_EQ(progress, (std::vector<std::pair<int, std::string>>{{40, "half way"}}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.running_threads().empty(); }, 5000));
}

TEST_F(TasksTest, FailingJobsBecomeAnErrorRecordThatNamesTheFailure) {
    auto& window = make_window();
    struct Case {
        JobFn job;
        std::string expected;
    };
    const Case cases[] = {
        {[](const ProgressFn&) -> std::any { throw std::runtime_error("WMI query failed"); },
         "WMI query failed"},
        {[](const ProgressFn&) -> std::any { throw EmptyFailure(); },
         "pexlo::ui::testing::(anonymous namespace)::EmptyFailure"},
        {[](const ProgressFn&) -> std::any { throw 42; }, "unknown failure"},
    };
    for (const auto& c : cases) {
        std::optional<std::any> done;
        window.run_async(c.job, [&](const std::any& result) { done = result; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
        const auto* record = std::any_cast<TaskResult>(&*done);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->error, c.expected);
        EXPECT_TRUE(record->output.empty());
        EXPECT_FALSE(record->report_file.has_value());
    }
}

TEST_F(TasksTest, ScanTaskHoldsTheLockAndDrivesTheSharedProgressDisplay) {
    auto& window = make_window();
    window.show();
    std::atomic<bool> release{false};
    std::optional<TaskResult> done;
    window.start_scan_task(
        [&](const ProgressFn& report) -> std::any {
            report(30, "Checking disks...");
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            TaskResult result;
            result.output = "Disk: OK";
            return result;
        },
        [&](const TaskResult& result) {
            EXPECT_FALSE(window.scan_active) << "unlocked before the result is handled";
            done = result;
        },
        "Scanning components...");
    EXPECT_TRUE(window.scan_active);
    EXPECT_FALSE(window.oneclick_btn->isEnabled());
    for (auto* button : window.scenario_buttons) EXPECT_FALSE(button->isEnabled());
    for (const auto& [label, item] : window.menu_buttons)
        EXPECT_TRUE(item->isEnabled()) << "pages stay reachable";
    EXPECT_TRUE(window.progress_bar->isVisible());
    EXPECT_EQ(window.progress_label->text(), "Scanning components...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.progress_bar->value() == 30; }, 5000));
    EXPECT_EQ(window.progress_label->text(), "Checking disks...");

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_EQ(done->output, "Disk: OK");
    EXPECT_TRUE(window.oneclick_btn->isEnabled());
    for (auto* button : window.scenario_buttons) EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(window.progress_bar->isVisible());
    EXPECT_FALSE(window.progress_label->isVisible());
}

TEST_F(TasksTest, ScanTaskReportsAResultThatIsNoRecord) {
    auto& window = make_window();
    std::optional<TaskResult> done;
    window.start_scan_task([](const ProgressFn&) -> std::any { return 7; },
                           [&](const TaskResult& result) { done = result; }, "Working...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_EQ(done->error, "Unexpected result from diagnostic");
}

TEST_F(TasksTest, SecondDiagnosisWhileOneRunsIsRefusedAndChangesNothing) {
    auto& window = make_window();
    window.show();
    std::atomic<bool> release{false};
    int first_done = 0;
    window.start_scan_task(
        [&](const ProgressFn&) -> std::any {
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return TaskResult{};
        },
        [&](const TaskResult&) { ++first_done; }, "First diagnosis...");
    const auto threads_before = window.running_threads();

    bool second_ran = false;
    window.start_scan_task(
        [&](const ProgressFn&) -> std::any {
            second_ran = true;
            return TaskResult{};
        },
        [](const TaskResult&) {}, "Second diagnosis...");
    window.run_full_system_scan();

    ASSERT_EQ(boxes_.size(), 2u);
    for (const auto& box : boxes_) {
        EXPECT_EQ(box.title, "Scan in Progress");
        EXPECT_EQ(box.text, "Another diagnostic is still running. Please wait for it to finish.");
    }
    EXPECT_EQ(window.progress_label->text(), "First diagnosis...");
    EXPECT_EQ(window.running_threads(), threads_before);
    EXPECT_EQ(window.worker, nullptr) << "no engine child was started";
    EXPECT_TRUE(window.scan_active);

    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return first_done == 1; }, 5000));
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
    std::vector<std::optional<std::string>> captured(kJobs);

    ::testing::internal::CaptureStdout();
    std::vector<std::thread> printers;
    for (int p = 0; p < kPrinters; ++p) {
        printers.emplace_back([p] {
            for (int i = 0; i < kLines; ++i)
                platform::say("printer " + std::to_string(p) + " line " + std::to_string(i));
        });
    }
    for (int j = 0; j < kJobs; ++j) {
        window.run_async(
            [j](const ProgressFn&) -> std::any {
                platform::OutputCapture capture;
                for (int i = 0; i < kLines; ++i)
                    platform::say("job " + std::to_string(j) + " line " + std::to_string(i));
                return capture.text();
            },
            [&captured, j](const std::any& result) {
                captured[static_cast<std::size_t>(j)] = std::any_cast<std::string>(result);
            });
    }
    for (auto& printer : printers) printer.join();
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
    window.device_worker_thread = device.get();
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

TEST_F(TasksTest, ClosingDuringAnUpdateScanAsksAndNoKeepsTheWindowOpen) {
    auto& window = make_window();
    window.show();
    ThreadHolder update;
    window.update_worker_thread = update.get();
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
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
}

}  // namespace
}  // namespace pexlo::ui::testing
