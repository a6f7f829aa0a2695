/*
 * Exercises the scan worker and the helpers around it, from plain text parsing up to real child
 * processes. The helper tests pass strings and dated files straight in and compare the returned
 * value. The child tests swap the engine command for a harmless one, connect to the finished
 * signal, call run() and judge the captured result. run() blocks until the child has ended, so
 * tests that kill from outside put it on a second thread and join that thread before reading the
 * result. The environment tests redirect LOCALAPPDATA to a temporary folder, so the settings and
 * configuration files they write there decide the outcome.
 */
#include "ui/tasks/scan_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/process_tree.h"
#include "support/temp_dir.h"
#include "ui/tasks/engine_environment.h"
#include "ui/tasks/scan_progress.h"

namespace pexlo::ui {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(ParseProgressText, ValueAndStepTextAsTheEngineWritesThem) {
    struct Case {
        const char* text;
        std::optional<int> value;
        const char* label;
    };
    // The first bar splits value from step text, so "15|a|b" gives 15 and "a|b". Below 100 the
    // percentage is appended, even to an empty text (" (30%)"). From 100 on the text stands alone,
    // and 120 is passed through unclamped. A missing, malformed or overflowing number rejects the
    // whole line.
    const Case cases[] = {
        {"46|Scanning Hardware (5/9)...", 46, "Scanning Hardware (5/9)... (46%)"},
        {"  5 |Initializing scan...\r\n", 5, "Initializing scan... (5%)"},
        {"100|Scan Complete!", 100, "Scan Complete!"},
        {"120|Done", 120, "Done"},
        {"15|a|b", 15, "a|b (15%)"},
        {"30", 30, " (30%)"},
        {"100", 100, ""},
        {"garbage", std::nullopt, ""},
        {"4x|Collecting", std::nullopt, ""},
        {"|Collecting", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"  \n", std::nullopt, ""},
        {"99999999999|overflow", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto display = parse_progress_text(c.text);
        ASSERT_EQ(display.has_value(), c.value.has_value());
        // Both sides are known to be empty here, so a rejected line has no value or label left to
        // compare.
        if (!display) continue;
        EXPECT_EQ(display->value, *c.value);
        EXPECT_EQ(display->label, c.label);
    }
}

// The time is set last because writing the content would move it back to the present.
void touch(const fs::path& file, fs::file_time_type when) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<html></html>";
    fs::last_write_time(file, when);
}

TEST(FindNewestReport, TakesTheNewestEngineReportWrittenSinceTheStart) {
    TempDir dir;
    const auto start = fs::file_time_type::clock::now();
    // Thirty seconds before the start lies well outside the one second of slack that the search
    // below allows.
    touch(dir / "reports/PEXLO_Comprehensive_Scan_20240101_000000.html", start - std::chrono::seconds(30));
    EXPECT_EQ(find_newest_report(dir.path(), start - std::chrono::seconds(1)), std::nullopt)
        << "an earlier scan's report is never this run's";

    // Two files qualify, at +1 s and +3 s, and the later one has to win. The three files at +9 s
    // are newer still, but each misses one condition: the name pattern, the .html extension or the
    // place inside reports. Dropping one of those filters would therefore change the answer.
    touch(dir / "reports/PEXLO_Comprehensive_Scan_20250101_000001.html", start + std::chrono::seconds(1));
    touch(dir / "reports/PEXLO_Custom_Scan_20250101_000002.html", start + std::chrono::seconds(3));
    touch(dir / "reports/comprehensive_scan_report_20250101_000003.html", start + std::chrono::seconds(9));
    touch(dir / "reports/PEXLO_Comprehensive_Scan_x.txt", start + std::chrono::seconds(9));
    touch(dir / "PEXLO_Comprehensive_Scan_outside.html", start + std::chrono::seconds(9));
    // The result is relative to the folder passed in: it starts at "reports" and leaves out the
    // temporary directory.
    EXPECT_EQ(find_newest_report(dir.path(), start - std::chrono::seconds(1)),
              (fs::path("reports") / "PEXLO_Custom_Scan_20250101_000002.html").string());
}

TEST(FindNewestReport, NoReportsFolderMeansNoReport) {
    TempDir dir;
    // The smallest possible time rules nothing out, so the empty answer comes from the missing
    // folder and not from the time filter.
    EXPECT_EQ(find_newest_report(dir.path(), fs::file_time_type::min()), std::nullopt);
}

// The arguments are the output, the error stream and the exit code. A stream holding nothing but
// white space counts as empty, so in the second case "  \n" hands over to the output, whose last
// line loses its trailing blanks and "\r".
TEST(EngineFailureText, LastLineOfTheErrorStreamElseTheOutputElseTheCode) {
    EXPECT_EQ(engine_failure_text("out", "usage: x\nerror: bad option\n\n", 2), "error: bad option");
    EXPECT_EQ(engine_failure_text("line 1\r\nTraceback end  \r\n", "  \n", 1), "Traceback end");
    EXPECT_EQ(engine_failure_text("", "", 3), "Scan exited with code 3");
    EXPECT_EQ(engine_failure_text(" \n", "\t", -1), "Scan exited with code -1");
}

// Components follow a single flag as separate arguments. A custom scan without components adds no
// arguments, exactly like the default worker, so no dangling --components reaches the engine.
TEST(ScanWorkerArguments, FollowTheKindOfScan) {
    EXPECT_TRUE(ScanWorker().engine_arguments().empty());
    EXPECT_EQ(ScanWorker(ScanWorker::Kind::Custom, {"system", "network"}).engine_arguments(),
              (std::vector<std::string>{"--scan-type", "custom", "--components", "system", "network"}));
    EXPECT_TRUE(ScanWorker(ScanWorker::Kind::Custom).engine_arguments().empty());
    EXPECT_EQ(ScanWorker(ScanWorker::Kind::Scenario, {}, "slow_boot").engine_arguments(),
              (std::vector<std::string>{"--scenario", "slow_boot"}));
}

// The worker on a plain thread and the kill from this one: ThreadSanitizer (tsan preset) sees the
// hand-over between the two without Qt's frames in between.
TEST(ScanWorkerChild, KillFromAnotherThreadEndsTheRunningChild) {
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    ScanWorker worker;
    // Thirty seconds is far beyond the ten second bound below, so the test cannot pass by the
    // child ending on its own.
    worker.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"sleep", "30"};
    });
    std::optional<ScanRunResult> result;
    // Without a receiver object the lambda runs directly in the emitting thread, here the runner.
    // The result needs no lock because this thread reads it after the join.
    QObject::connect(&worker, &ScanWorker::finished, [&](const ScanRunResult& r) { result = r; });
    const auto started = std::chrono::steady_clock::now();
    std::thread runner([&] { worker.run(); });
    // The kill has to meet a live child, so its start is polled for at most five seconds instead
    // of being assumed after a fixed pause.
    while (!worker.child_running() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(worker.child_running());
    worker.kill_child();
    EXPECT_FALSE(worker.child_running()) << "kill_child returns once the child is gone";
    runner.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    // A killed child is reported with code -1 through the same wording as an ordinary non-zero
    // exit.
    EXPECT_EQ(result->error, "Scan exited with code -1");
    worker.kill_child();  // a child that has exited is left alone
}

TEST(ScanWorkerChild, ChildOverTheTimeLimitIsKilled) {
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    ScanWorker worker;
    worker.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"sleep", "30"};
    });
    worker.set_time_limit(std::chrono::minutes(1) / 200);
    std::optional<ScanRunResult> result;
    QObject::connect(&worker, &ScanWorker::finished, [&](const ScanRunResult& r) { result = r; });
    // Nobody kills the child here: run() itself has to notice the limit, end the child and emit
    // finished before it returns.
    worker.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    // The message counts whole minutes, so a limit shorter than one minute reads as 0.
    EXPECT_EQ(result->error, "The scan did not finish within 0 minutes and was stopped");
    EXPECT_EQ(ScanWorker::TIMEOUT_SECONDS / 60, 15) << "the real limit reads as 15 minutes";
}

// The engine starts commands of its own in process groups of their own; the kill on quitting and the
// time limit end them together with the engine.
TEST(ScanWorkerChild, KillAndTimeLimitEndTheEnginesWholeTree) {
    for (const bool by_time_limit : {false, true}) {
        SCOPED_TRACE(by_time_limit ? "time limit" : "kill");
        TempDir dir;
        testing_support::ScopedCurrentPath cwd(dir.path());
        ScanWorker worker;
        worker.set_engine_command([&](const std::vector<std::string>&) {
            // The shell starts further processes that record their ids in the temporary folder,
            // which gives the later check something to look for.
            return std::vector<std::string>{"/bin/sh", "-c", testing_support::process_tree_line(dir.path(), true)};
        });
        // The limit has to leave time for the whole tree to start, otherwise there would be no
        // descendants to end.
        if (by_time_limit) worker.set_time_limit(std::chrono::seconds(3));
        std::optional<ScanRunResult> result;
        QObject::connect(&worker, &ScanWorker::finished, [&](const ScanRunResult& r) { result = r; });
        std::thread runner([&] { worker.run(); });
        if (!by_time_limit) {
            // An id of 0 means that the grandchild has not reported yet. Up to 500 rounds of 10 ms
            // give it about five seconds. Killing earlier could end the shell before the tree
            // exists and prove nothing about it.
            for (int i = 0; i < 500 && testing_support::read_pid(dir / "grandchild.pid") == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            worker.kill_child();
        }
        runner.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error, by_time_limit ? "The scan did not finish within 0 minutes and was stopped"
                                               : "Scan exited with code -1");
        // Checked after the join, when the worker has finished its own clean-up on either path.
        testing_support::expect_process_tree_gone(dir.path());
    }
}

// A failed start arrives through finished like any other failed scan, so a listener needs no
// second error path.
TEST(ScanWorkerChild, ProgramThatCannotStartIsAnError) {
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    ScanWorker worker;
    worker.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"/nonexistent/pexlo", "--scan-engine"};
    });
    std::optional<ScanRunResult> result;
    QObject::connect(&worker, &ScanWorker::finished, [&](const ScanRunResult& r) { result = r; });
    worker.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    ASSERT_TRUE(result->error.has_value());
    // The text after the prefix comes from the failed start itself and may differ between systems,
    // so just the beginning is pinned.
    EXPECT_EQ(result->error->rfind("Could not start the scan engine: ", 0), 0u) << *result->error;
}

// Gives each test an empty application data folder, so settings on the developer's machine cannot
// influence the values.
class EngineEnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied because the pointer from getenv may no longer be valid after the
        // setenv that follows.
        if (const char* value = std::getenv("LOCALAPPDATA")) previous_ = value;
        ::setenv("LOCALAPPDATA", dir_.path().c_str(), 1);
    }
    // An unset variable is removed again rather than set to an empty text, which other code could
    // tell apart.
    void TearDown() override {
        if (previous_) {
            ::setenv("LOCALAPPDATA", previous_->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
    }
    // Asks for the environment afresh on each call, so files written just before are taken into
    // account. The tests look names up with at(), which throws when a variable is missing.
    std::map<std::string, std::string> environment() {
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : engine_environment()) values[name] = value;
        return values;
    }
    TempDir dir_;
    std::optional<std::string> previous_;
};

TEST_F(EngineEnvironmentTest, DefaultsOpenTheReportAndNeverUpload) {
    const auto values = environment();
    EXPECT_EQ(values.at("PEXLO_OPEN_REPORT"), "1");
    EXPECT_EQ(values.at("PEXLO_AUTO_UPLOAD"), "0");
    EXPECT_EQ(values.at("PEXLO_CONFIG_FILE"), "") << "no server_config.json anywhere";
}

TEST_F(EngineEnvironmentTest, FollowsTheSettingAndTheFoundConfiguration) {
    dir_.write("VORQUIL/PEXLO/settings.json", R"({"open_report_after_scan": false})");
    dir_.write("VORQUIL/PEXLO/server_config.json", "{}");
    const auto values = environment();
    EXPECT_EQ(values.at("PEXLO_OPEN_REPORT"), "0");
    EXPECT_EQ(values.at("PEXLO_CONFIG_FILE"), (dir_ / "VORQUIL/PEXLO/server_config.json").string());
}

// Uploading needs both a stored yes and a configuration with auto_upload on. An unanswered
// question (null) counts as no. Both files are overwritten for each case, so an answer kept from
// the first case, "1", would fail the second.
TEST_F(EngineEnvironmentTest, HandsTheUploadGatesAnswerToTheEngine) {
    struct Case {
        const char* settings;
        const char* config;
        const char* expected;
    };
    for (const auto& c : {Case{R"({"share_reports": true})", R"({"auto_upload": true})", "1"},
                          Case{R"({"share_reports": null})", R"({"auto_upload": true})", "0"},
                          Case{R"({"share_reports": false})", R"({"auto_upload": true})", "0"},
                          Case{R"({"share_reports": true})", R"({"auto_upload": false})", "0"}}) {
        dir_.write("VORQUIL/PEXLO/settings.json", c.settings);
        dir_.write("VORQUIL/PEXLO/server_config.json", c.config);
        EXPECT_EQ(environment().at("PEXLO_AUTO_UPLOAD"), c.expected) << c.settings << " " << c.config;
    }
}

}  // namespace
}  // namespace pexlo::ui
