/*
 * Clicks the full scan button and checks what the page, the message boxes and the history file say
 * afterwards, with a shell script as the engine child or, in one case, the built executable. The
 * child reports back through its exit code, its error stream and files below the data folder,
 * which is also its working directory. A case sets the engine command, clicks, waits until the
 * worker thread has finished and then reads the results. Checks on a running scan use a script
 * that sleeps and has to be killed at the end.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ui/diagnosis/diagnosis_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

// An engine stand-in: a shell script as the child, so each case decides how the "engine" behaves.
EngineCommandFn shell_engine(const std::string& script) {
    return [script](const std::vector<std::string>& args) {
        // After -c and the script, sh takes the next word as $0. "engine" fills that place, so the
        // scan's own arguments start at $1 instead of losing the first one.
        std::vector<std::string> command = {"/bin/sh", "-c", script, "engine"};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    };
}

class FullScanTest : public WindowTest {
  protected:
    // Returns right after the click, so the scan may still be running. The command must be set
    // before the click, and the window shown before visibility checks, since a child widget of a
    // hidden window is never visible.
    VorquilUi& start_scan(const std::string& script) {
        auto& window = make_window();
        window.show();
        window.main_widget()->set_engine_command(shell_engine(script));
        window.main_widget()->oneclick_btn()->click();
        return window;
    }

    // The entries of the history file, newest first.
    nlohmann::ordered_json history() {
        // The entry is written away from the interface thread, so reading without this wait could
        // miss it.
        wait_for_history();
        std::ifstream file(data_ / "diagnosis_logs" / "diagnosis_history.json");
        if (!file) return nlohmann::ordered_json::array();
        return nlohmann::ordered_json::parse(file);
    }

    // Runs the event loop while waiting, so signals from the worker are delivered. A missing
    // thread counts as not idle: a scan that never started ends in a timeout and false, not in a
    // quick success.
    static bool wait_until_idle(VorquilUi& window, int ms = 10000) {
        return QTest::qWaitFor(
            [&] {
                const QThread* thread = window.main_widget()->worker_thread();
                return !window.scan_active() && thread != nullptr && thread->isFinished();
            },
            ms);
    }
};

TEST_F(FullScanTest, ShowsTheEnginesProgressWhileItRuns) {
    auto& window = start_scan("sleep 30");
    auto& page = *window.main_widget();
    EXPECT_TRUE(window.scan_active());
    EXPECT_FALSE(page.oneclick_btn()->isEnabled());
    EXPECT_TRUE(page.progress_bar()->isVisible());
    EXPECT_EQ(page.progress_label()->text(), "Starting scan...");

    struct Case {
        const char* file;
        int value;
        QString label;
    };
    // The rows run in order and build on each other: the second expects what the first left.
    // "46|text" gives value 46 and the label text with " (46%)" added; "30" has no text part, so
    // only " (30%)" is left; at 100 the text stands alone.
    const Case cases[] = {
        {"46|Scanning Hardware (5/9)...\n", 46, "Scanning Hardware (5/9)... (46%)"},
        {"garbage", 46, "Scanning Hardware (5/9)... (46%)"},  // ignored: the display stays
        {"30", 30, " (30%)"},
        {"100|Scan Complete!", 100, "Scan Complete!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the wait below starts.
        std::ofstream(data_ / "scan_progress.txt", std::ios::trunc) << c.file;
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.progress_label()->text() == c.label; }, 3000))
            << page.progress_label()->text().toStdString();
        EXPECT_EQ(page.progress_bar()->value(), c.value);
    }
    page.worker()->kill_child();
    ASSERT_TRUE(wait_until_idle(window));
    EXPECT_FALSE(page.progress_bar()->isVisible());
    EXPECT_FALSE(page.progress_label()->isVisible());
}

TEST_F(FullScanTest, AnOldProgressFileIsRemovedBeforeTheStart) {
    std::ofstream(data_ / "scan_progress.txt") << "100|Scan Complete!";
    auto& window = start_scan("sleep 30");
    EXPECT_FALSE(std::filesystem::exists(data_ / "scan_progress.txt"));
    QTest::qWait(400);
    EXPECT_EQ(window.main_widget()->progress_label()->text(), "Starting scan...");
    window.main_widget()->worker()->kill_child();
    ASSERT_TRUE(wait_until_idle(window));
}

TEST_F(FullScanTest, EngineExitingWithAUsageErrorFailsWithItsLastErrorLine) {
    auto& window = start_scan(
        "echo 'collecting nothing'; echo 'usage: pexlo --scan-engine [--scan-type TYPE]' >&2;"
        " echo 'pexlo: error: unrecognized arguments: --bogus' >&2; exit 2");
    ASSERT_TRUE(wait_until_idle(window));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Full System Scan");
    EXPECT_EQ(boxes_[0].text,
              "The full system scan did not complete successfully.\n\npexlo: error: unrecognized arguments: "
              "--bogus");
    EXPECT_TRUE(window.main_widget()->oneclick_btn()->isEnabled());

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Full System Scan");
    EXPECT_EQ(entries[0]["status"], "Failed");
    EXPECT_TRUE(entries[0]["report_file"].is_null());
    EXPECT_EQ(entries[0]["components"], nlohmann::ordered_json::array());
    // The outer parentheses keep the macro from splitting at the comma inside the braces. A list
    // holding one pair that starts with a string becomes an object, here with the single key
    // "error".
    EXPECT_EQ(entries[0]["additional_info"],
              (nlohmann::ordered_json{{"error", "pexlo: error: unrecognized arguments: --bogus"}}));
}

TEST_F(FullScanTest, AReportFoundDespiteAFailureIsRecordedWithIt) {
    auto& window = start_scan(
        "mkdir -p reports; echo '<html></html>' > reports/PEXLO_Comprehensive_Scan_20250101_000000.html;"
        " echo 'Traceback: collector crashed' >&2; exit 1");
    ASSERT_TRUE(wait_until_idle(window));
    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["status"], "Failed");
    EXPECT_EQ(entries[0]["report_file"],
              (std::filesystem::path("reports") / "PEXLO_Comprehensive_Scan_20250101_000000.html").string());
    EXPECT_EQ(entries[0]["additional_info"]["error"], "Traceback: collector crashed");
    // echo adds a newline to the 13 characters, so the report has 14 bytes.
    EXPECT_GT(entries[0]["file_size"].get<int>(), 0);
}

TEST_F(FullScanTest, EngineThatWritesNoReportFails) {
    auto& window = start_scan("exit 0");
    ASSERT_TRUE(wait_until_idle(window));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "The full system scan did not complete successfully.\n\nThe scan finished but no report file "
              "was created");
    ASSERT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0]["status"], "Failed");

    // A second scan replaces the first one's worker and thread.
    QPointer<QThread> first_thread = window.main_widget()->worker_thread();
    window.main_widget()->oneclick_btn()->click();
    // This works only because the click marks the scan active before it returns; otherwise the
    // first scan's finished thread would end the wait at once.
    ASSERT_TRUE(wait_until_idle(window));
    EXPECT_EQ(first_thread, nullptr) << "the finished scan's thread is released";
    EXPECT_EQ(history().size(), 2u);
}

// The built executable as the engine child, end to end: progress, report, history.
TEST_F(FullScanTest, RealScanThroughTheBuiltEngineIsRecordedAsCompleted) {
    std::filesystem::create_directories(data_ / "appdata" / "VORQUIL" / "PEXLO");
    std::ofstream(data_ / "appdata" / "VORQUIL" / "PEXLO" / "settings.json")
        << R"({"share_reports": false, "open_report_after_scan": false})";  // answered: no question
    // A report of an earlier scan must not be taken for this one.
    const auto old_report = data_ / "reports" / "PEXLO_Comprehensive_Scan_20200101_000000.html";
    std::filesystem::create_directories(old_report.parent_path());
    std::ofstream(old_report) << "<html></html>";
    // Dated an hour back, because a file written just now would carry a time close to the start of
    // the scan.
    std::filesystem::last_write_time(old_report,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));

    auto& window = make_window();
    window.show();
    window.main_widget()->set_engine_command([](const std::vector<std::string>& args) {
        std::vector<std::string> command = {PEXLO_BINARY, "--scan-engine"};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    });
    window.main_widget()->oneclick_btn()->click();
    ASSERT_TRUE(wait_until_idle(window, 280000));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text.toStdString();

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Full System Scan");
    EXPECT_EQ(entries[0]["status"], "Completed");
    EXPECT_EQ(entries[0]["additional_info"], nlohmann::ordered_json::object());
    const std::string report = entries[0]["report_file"].get<std::string>();
    EXPECT_NE(report,
              std::filesystem::path("reports/PEXLO_Comprehensive_Scan_20200101_000000.html").string());
    // With start position 0, rfind can match only at the beginning, so this is a test for the
    // prefix.
    EXPECT_EQ(report.rfind((std::filesystem::path("reports") / "PEXLO_").string(), 0), 0u) << report;
    EXPECT_TRUE(std::filesystem::is_regular_file(data_ / report));
    EXPECT_EQ(entries[0]["file_size"].get<std::uintmax_t>(), std::filesystem::file_size(data_ / report));
    EXPECT_FALSE(window.main_widget()->progress_bar()->isVisible());
    EXPECT_TRUE(window.main_widget()->oneclick_btn()->isEnabled());
}

TEST_F(FullScanTest, ClosingDuringTheScanAsksAndYesKillsTheEngineChild) {
    // exec puts sleep in the shell's place under the same pid, so the pid in the file is that of
    // the one process to be killed.
    auto& window = start_scan("echo $$ > engine.pid; exec sleep 60");
    auto& page = *window.main_widget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.worker() && page.worker()->child_running(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(data_ / "engine.pid"); }, 5000));
    int pid = 0;
    std::ifstream(data_ / "engine.pid") >> pid;
    ASSERT_GT(pid, 0);

    // close() asks its question inside the call, so the answer has to be set first.
    answer_ = QMessageBox::No;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(page.worker()->child_running()) << "No leaves the scan running";
    EXPECT_TRUE(exit_codes_.empty());

    answer_ = QMessageBox::Yes;
    EXPECT_TRUE(window.close());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].title, "Diagnostic in Progress");
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
    // The child is gone by the time the process would end.
    EXPECT_TRUE(!page.worker() || !page.worker()->child_running());
    // On Linux this entry stays until a dead child has been waited for, so the check covers
    // reaping as well as killing.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid)))
        << "engine child " << pid << " still runs";
}

}  // namespace
}  // namespace pexlo::ui::testing
