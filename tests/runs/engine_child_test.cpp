// The engine child on POSIX: kills from another thread, the time limit, the whole process tree, and the
// environment the child is given.
#include "runs/full_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "runs/engine_environment.h"
#include "support/process_tree.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

using testing_support::TempDir;

// The run on a plain thread and the kill from this one: ThreadSanitizer (tsan preset) sees the
// hand-over between the two without Qt's frames in between.
TEST(EngineChild, KillFromAnotherThreadEndsTheRunningChild) {
    // The scan runs in a folder of its own, so files it leaves or looks for by relative path stay
    // apart from those of other tests.
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    EngineScan scan;
    // The real command line is ignored and a plain sleep takes its place. It lasts 30 seconds, far
    // longer than the test waits, so an early end can only come from the kill.
    scan.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"sleep", "30"};
    });
    // Written on the runner thread and read here only after join(), which orders the two. Reading
    // it earlier would be a data race.
    std::optional<ScanRunResult> result;
    const auto started = std::chrono::steady_clock::now();
    std::thread runner([&] { result = scan.run(); });
    // The kill must find a child to end, so this waits until one is running. The five-second bound
    // keeps a failed start from hanging the test.
    while (!scan.child_running() && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(scan.child_running());
    scan.kill_child();
    EXPECT_FALSE(scan.child_running()) << "kill_child returns once the child is gone";
    runner.join();
    // Well under the 30 seconds of the sleep, which shows that run() came back because of the
    // kill.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    // A killed child has no exit code of its own, and the scan reports it as -1.
    EXPECT_EQ(result->error, "Scan exited with code -1");
    scan.kill_child();  // a child that has exited is left alone
}

TEST(EngineChild, ChildOverTheTimeLimitIsKilled) {
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    EngineScan scan;
    scan.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"sleep", "30"};
    });
    // Division on std::chrono::minutes keeps whole minutes, so 1 / 200 is 0 and the child is over
    // its limit from the start.
    scan.set_time_limit(std::chrono::minutes(1) / 200);
    std::optional<ScanRunResult> result;
    // No second thread is needed here: run() blocks until the limit has ended the child.
    result = scan.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    // The message counts whole minutes, so a limit under one minute reads as 0.
    EXPECT_EQ(result->error, "The scan did not finish within 0 minutes and was stopped");
    // Checked on the constant alone, since waiting for the real limit would take a quarter of an
    // hour.
    EXPECT_EQ(EngineScan::TIMEOUT_SECONDS / 60, 15) << "the real limit reads as 15 minutes";
}

// The engine starts commands of its own in process groups of their own; the kill on quitting and the
// time limit end them together with the engine.
TEST(EngineChild, KillAndTimeLimitEndTheEnginesWholeTree) {
    for (const bool by_time_limit : {false, true}) {
        SCOPED_TRACE(by_time_limit ? "time limit" : "kill");
        TempDir dir;
        testing_support::ScopedCurrentPath cwd(dir.path());
        EngineScan scan;
        // The shell line is built with this round's folder, where its processes leave their pid
        // files for the checks below.
        scan.set_engine_command([&](const std::vector<std::string>&) {
            return std::vector<std::string>{"/bin/sh", "-c", testing_support::process_tree_line(dir.path(), true)};
        });
        // Three seconds give the shell time to start its own children first. It is still less than
        // a minute, so the message again says 0.
        if (by_time_limit) scan.set_time_limit(std::chrono::seconds(3));
        std::optional<ScanRunResult> result;
        std::thread runner([&] { result = scan.run(); });
        if (!by_time_limit) {
            // Waits up to 500 * 10 ms = 5 seconds for the grandchild to note its pid; 0 counts as
            // not there yet. A kill sent before that could pass without ever having had a whole
            // tree to end.
            for (int i = 0; i < 500 && testing_support::read_pid(dir / "grandchild.pid") == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            scan.kill_child();
        }
        runner.join();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error, by_time_limit ? "The scan did not finish within 0 minutes and was stopped"
                                               : "Scan exited with code -1");
        // Called after the join, once run() has reported its end, so whatever is still alive then
        // was left behind.
        testing_support::expect_process_tree_gone(dir.path());
    }
}

TEST(EngineChild, ProgramThatCannotStartIsAnError) {
    TempDir dir;
    testing_support::ScopedCurrentPath cwd(dir.path());
    EngineScan scan;
    scan.set_engine_command([](const std::vector<std::string>&) {
        return std::vector<std::string>{"/nonexistent/pexlo", "--scan-engine"};
    });
    std::optional<ScanRunResult> result;
    result = scan.run();
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->success);
    ASSERT_TRUE(result->error.has_value());
    // Only the opening words are compared, because the reason after them depends on the system.
    // They also tell a failed start apart from the "exited with code" message of a child that did
    // run.
    EXPECT_EQ(result->error->rfind("Could not start the scan engine: ", 0), 0u) << *result->error;
}

// These tests change the variable of the test process itself, so it has to be put back afterwards.
// Each test gets a new fixture and with it a new, empty folder, so settings written by one are not
// seen by the next.
class EngineEnvironmentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The text is copied at once, because the pointer from getenv may no longer be valid after
        // the setenv below. An unset variable leaves previous_ empty, which TearDown tells apart
        // from one set to an empty string.
        if (const char* value = std::getenv("LOCALAPPDATA")) previous_ = value;
        ::setenv("LOCALAPPDATA", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        if (previous_) {
            ::setenv("LOCALAPPDATA", previous_->c_str(), 1);
        } else {
            ::unsetenv("LOCALAPPDATA");
        }
    }
    // Built anew on each call, so a test can rewrite a settings file and ask again. Lookups then
    // go by name and do not depend on the order in which the pairs are handed out.
    std::map<std::string, std::string> environment() {
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : engine_environment()) values[name] = value;
        return values;
    }
    TempDir dir_;
    std::optional<std::string> previous_;
};

TEST_F(EngineEnvironmentTest, DefaultsOpenTheReportAndNeverUpload) {
    // No file has been written yet, so these are the defaults. at() throws for a missing name,
    // which means each variable has to be handed over even when its value is an empty string.
    const auto values = environment();
    EXPECT_EQ(values.at("PEXLO_OPEN_REPORT"), "1");
    EXPECT_EQ(values.at("PEXLO_AUTO_UPLOAD"), "0");
    EXPECT_EQ(values.at("PEXLO_CONFIG_FILE"), "") << "no server_config.json anywhere";
    EXPECT_EQ(values.at("PEXLO_REMOVE_IDENTIFIERS"), "0");
}

TEST_F(EngineEnvironmentTest, HandsRemovingIdentifiersToTheEngine) {
    // A missing setting counts as false. All three rounds overwrite the same file, so they also
    // show that the settings are read again for each environment.
    for (const auto& [settings, expected] : std::vector<std::pair<const char*, const char*>>{
             {R"({"remove_identifiers": true})", "1"}, {R"({"remove_identifiers": false})", "0"}, {"{}", "0"}}) {
        dir_.write("VORQUIL/PEXLO/settings.json", settings);
        EXPECT_EQ(environment().at("PEXLO_REMOVE_IDENTIFIERS"), expected) << settings;
    }
}

TEST_F(EngineEnvironmentTest, FollowsTheSettingAndTheFoundConfiguration) {
    dir_.write("VORQUIL/PEXLO/settings.json", R"({"open_report_after_scan": false})");
    // An empty object is enough here: the path is handed over because the file is there, whatever
    // it sets.
    dir_.write("VORQUIL/PEXLO/server_config.json", "{}");
    const auto values = environment();
    EXPECT_EQ(values.at("PEXLO_OPEN_REPORT"), "0");
    EXPECT_EQ(values.at("PEXLO_CONFIG_FILE"), (dir_ / "VORQUIL/PEXLO/server_config.json").string());
}

TEST_F(EngineEnvironmentTest, HandsTheUploadGatesAnswerToTheEngine) {
    struct Case {
        const char* settings;
        const char* config;
        const char* expected;
    };
    // Uploading takes both yeses: the user's share_reports and the server's auto_upload. A null
    // share_reports, a question not yet answered, counts as no, just as false does.
    for (const auto& c : {Case{R"({"share_reports": true})", R"({"auto_upload": true})", "1"},
                          Case{R"({"share_reports": null})", R"({"auto_upload": true})", "0"},
                          Case{R"({"share_reports": false})", R"({"auto_upload": true})", "0"},
                          Case{R"({"share_reports": true})", R"({"auto_upload": false})", "0"}}) {
        // Both files are rewritten in each round, so nothing of the previous case is left to
        // influence the next.
        dir_.write("VORQUIL/PEXLO/settings.json", c.settings);
        dir_.write("VORQUIL/PEXLO/server_config.json", c.config);
        EXPECT_EQ(environment().at("PEXLO_AUTO_UPLOAD"), c.expected) << c.settings << " " << c.config;
    }
}

}  // namespace
}  // namespace pexlo::runs
