// The scenario cards driven as a user drives them: a card starts its diagnostic on a worker thread under
// the single-diagnosis lock; the summary, the details of this run, the report and the history come back.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/scenarios.h"
#include "history/history.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Clicks scenario cards in a real window and checks what one run leaves behind: the busy page, the
// result dialog, the technical details, the report file and the history entry. page() replaces two
// parts of the window: the dialog runner, which copies a dialog into a ShownDialog, and the
// scenario lookup, which hands out the test's diagnostic_. A test typically sets diagnostic_,
// clicks a card, runs the event loop until the scan lock is free, then reads dialogs_, the window
// and the history. The last test keeps the real lookup and replays a recorded machine instead.
struct ShownDialog {
    QString title;
    QString body;
    bool offers_details = false;
    // Counted while the dialog is up, so 0 proves that the history entry is not written before the
    // dialog closes.
    std::size_t history_entries_while_open = 0;
};

class ScenarioFlow : public WindowTest {
  protected:
    // The lookup reads diagnostic_ when a scenario is asked for, not when the page is built, so a
    // test may set it before or after calling page().
    DiagnosisPage& page() {
        auto& w = make_window();
        w.set_dialog_runner([this](QDialog& dialog) {
            // The runner reads the dialog's widgets and returns without showing it, so no test
            // blocks on a modal window.
            ShownDialog shown{dialog.windowTitle(), {}, false, history_entries().size()};
            if (auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"))) shown.body = view->toPlainText();
            shown.offers_details = dialog.findChild<QPushButton*>(QStringLiteral("technicalDetailsButton")) != nullptr;
            dialogs_.push_back(shown);
        });
        auto& diagnosis = *w.main_widget();
        diagnosis.set_scenario_lookup([this](const std::string& key) -> ScenarioDiagnosticFn {
            asked_.push_back(key);
            return diagnostic_;
        });
        return diagnosis;
    }

    // Waits for the history first, then parses the file from disk. A missing file counts as an
    // empty array, so size() gives 0 instead of a parse error.
    nlohmann::ordered_json history_entries() {
        wait_for_history();
        std::ifstream in(history::get_history_file_path());
        if (!in) return nlohmann::ordered_json::array();
        return nlohmann::ordered_json::parse(in);
    }

    // An unreadable file yields "<missing>". A check that some text is absent would pass on that
    // too, so pair it with a check for text that must be there.
    static std::string read(const fs::path& path) { return platform::read_file(path).value_or("<missing>"); }

    // qWaitFor keeps processing events while it polls, which the interface thread needs to receive
    // the worker's results. Returns false after 30 seconds.
    bool wait_until_unlocked() {
        return QTest::qWaitFor([this] { return !window_->scan_active(); }, 30000);
    }

    // The card of a scenario key, as the page shows it.
    static QPushButton* card(DiagnosisPage& diagnosis, std::string_view key) {
        // Relies on scenario_buttons() having the same order as app::SCENARIOS. An unknown key
        // gives nullptr, which the callers here dereference at once.
        for (std::size_t i = 0; i < app::SCENARIOS.size(); ++i) {
            if (app::SCENARIOS[i].key == key) return diagnosis.scenario_buttons()[i];
        }
        return nullptr;
    }

    ScenarioDiagnosticFn diagnostic_;
    // Keys in the order they were looked up, including those whose run was then refused.
    std::vector<std::string> asked_;
    std::vector<ShownDialog> dialogs_;
};

TEST_F(ScenarioFlow, ACardRunsItsScenarioOnAWorkerThreadAndRecordsTheRun) {
    // The diagnostic loops until this is set, which holds the busy state open for the checks after
    // the click. The worker uses it by reference, so before the release use EXPECT only: an ASSERT
    // would leave the test and destroy the flag under a running worker.
    std::atomic<bool> release{false};
    // Starts as true so that a diagnostic that did not run at all fails the check too.
    std::atomic<bool> on_interface_thread{true};
    QThread* interface_thread = QThread::currentThread();
    diagnostic_ = [&] {
        on_interface_thread = QThread::currentThread() == interface_thread;
        platform::say("=== Diagnosing Wireless Connectivity ===");
        // The colour codes must reach neither the dialog nor the report.
        platform::say("\x1b[92mInternet connectivity OK.\x1b[0m");
        // Carries the characters <, >, ", & and ' to show that the report escapes them.
        platform::say("Result: No wireless connectivity problems found. Recommendation: <try> \"again\" & 'later'");
        // The page finds the details by name: the scenario key followed by "_details.txt", in the
        // current folder.
        platform::write_file_atomic("wireless_connectivity_details.txt", "=== Wireless Connectivity Technical Details ===\n\nping <ok>\n");
        while (!release) std::this_thread::sleep_for(5ms);
    };
    auto& diagnosis = page();
    window_->show();
    card(diagnosis, "wireless_connectivity")->click();

    // From here to the release no event is processed, so these checks see the state that the click
    // itself set up.
    EXPECT_EQ(asked_, std::vector<std::string>{"wireless_connectivity"});
    EXPECT_TRUE(window_->scan_active());
    EXPECT_EQ(diagnosis.progress_bar()->maximum(), 0) << "a scenario shows the busy animation";
    EXPECT_TRUE(diagnosis.progress_bar()->isVisible());
    EXPECT_EQ(diagnosis.progress_label()->text(),
              "Running 📶 Wireless connectivity problems diagnostic... this may take a minute");
    for (auto* other : diagnosis.scenario_buttons()) EXPECT_FALSE(other->isEnabled());
    EXPECT_FALSE(diagnosis.oneclick_btn()->isEnabled());

    release = true;
    ASSERT_TRUE(wait_until_unlocked());
    EXPECT_FALSE(on_interface_thread);
    EXPECT_EQ(diagnosis.progress_bar()->maximum(), 100);
    EXPECT_FALSE(diagnosis.progress_bar()->isVisible());

    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].body.contains("Internet connectivity OK.")) << dialogs_[0].body.toStdString();
    // Searches for the rest of the sequence, so removing only the escape byte would not be enough.
    EXPECT_FALSE(dialogs_[0].body.contains("[92m"));
    EXPECT_TRUE(dialogs_[0].offers_details);
    // The window keeps the details as written; only the report turns "<ok>" into "&lt;ok&gt;".
    EXPECT_EQ(window_->raw_technical_data().toStdString(),
              "=== Wireless Connectivity Technical Details ===\n\nping <ok>\n");
    EXPECT_EQ(dialogs_[0].history_entries_while_open, 0u) << "the history entry follows the closed dialog";

    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "📶 Wireless connectivity problems");
    EXPECT_EQ(entries[0]["status"], "Completed");
    EXPECT_EQ(entries[0]["additional_info"]["scenario"], "wireless_connectivity");
    const std::string report = entries[0]["report_file"].get<std::string>();
    EXPECT_EQ(fs::path(report).parent_path(), fs::path("reports"));
    EXPECT_TRUE(fs::path(report).filename().string().starts_with("scenario_wireless_connectivity_")) << report;

    const auto html = read(report);
    EXPECT_NE(html.find("<h2>📶 Wireless connectivity problems - Diagnostic Report</h2>"), std::string::npos);
    EXPECT_NE(html.find("Recommendation: &lt;try&gt; &quot;again&quot; &amp; &#x27;later&#x27;"), std::string::npos);
    EXPECT_NE(html.find("ping &lt;ok&gt;"), std::string::npos);
    EXPECT_EQ(html.find("\x1b"), std::string::npos);

    // Worker and thread are released once the thread has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return diagnosis.scenario_worker() == nullptr && diagnosis.scenario_thread() == nullptr; }, 5000));
}

// A details file counts only if this run wrote it. The old file has the right name for the key, so
// its age alone must rule it out.
TEST_F(ScenarioFlow, DetailsLeftByAnEarlierRunAreNotShown) {
    diagnostic_ = [] { platform::say("=== Diagnosing Slow Boot Time ===\nResult:\n- fine\nRecommendation:"); };
    platform::write_file_atomic("slow_boot_details.txt", "details of yesterday's run");
    // Two hours leave no doubt about the file's age, even where file times are coarse.
    fs::last_write_time("slow_boot_details.txt", fs::file_time_type::clock::now() - 2h);
    auto& diagnosis = page();
    card(diagnosis, "slow_boot")->click();
    ASSERT_TRUE(wait_until_unlocked());

    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_FALSE(dialogs_[0].offers_details);
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto html = read(entries[0]["report_file"].get<std::string>());
    EXPECT_EQ(html.find("yesterday"), std::string::npos);
    // The heading stays with an empty block. Finding it also proves that the report was read,
    // which the check for "yesterday" alone would not.
    EXPECT_NE(html.find("<h3>Technical Details</h3>\n<pre style=\"white-space:pre-wrap; font-family:Consolas, "
                        "monospace; font-size:12px;\"></pre>"),
              std::string::npos);
}

// The details file is fresh here, unlike in the test before, so it is the missing output that
// keeps it out of the dialog and the report.
TEST_F(ScenarioFlow, AScenarioThatPrintsNothingGetsNoDetailsAndSaysSo) {
    diagnostic_ = [] { platform::write_file_atomic("driver_error_details.txt", "fresh but unused"); };
    auto& diagnosis = page();
    card(diagnosis, "driver_error")->click();
    ASSERT_TRUE(wait_until_unlocked());

    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(dialogs_[0].body.trimmed(), "Diagnostic completed but no output was generated.");
    EXPECT_FALSE(dialogs_[0].offers_details);
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto html = read(entries[0]["report_file"].get<std::string>());
    EXPECT_NE(html.find("<p>No output was generated by the diagnostic function.</p>"), std::string::npos);
    EXPECT_EQ(html.find("fresh but unused"), std::string::npos);
}

TEST_F(ScenarioFlow, AFailingScenarioShowsItsErrorThenRecordsAFailedRunWithoutReport) {
    diagnostic_ = [] {
        platform::say("=== Diagnosing Slow System ===");
        // Thrown on the worker thread. The message has to arrive in the dialog, in the raw
        // technical data and in the history entry.
        throw std::runtime_error("cannot write slow_system_details.txt");
    };
    auto& diagnosis = page();
    card(diagnosis, "slow_system")->click();
    ASSERT_TRUE(wait_until_unlocked());

    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].body.contains("Error running 🐢 Slow system diagnostic: cannot write slow_system_details.txt"))
        << dialogs_[0].body.toStdString();
    EXPECT_EQ(window_->raw_technical_data(), "Error details: cannot write slow_system_details.txt");
    EXPECT_EQ(dialogs_[0].history_entries_while_open, 0u);
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["status"], "Failed");
    // The key is present with a JSON null, which compares equal to nullptr.
    EXPECT_EQ(entries[0]["report_file"], nullptr);
    EXPECT_EQ(entries[0]["additional_info"],
              (nlohmann::ordered_json{{"scenario", "slow_system"}, {"error", "cannot write slow_system_details.txt"}}));
    // Passes when the folder is missing or empty. The exists() check comes first because
    // is_empty() throws on a missing path.
    EXPECT_FALSE(fs::exists("reports") && !fs::is_empty("reports"));
}

TEST_F(ScenarioFlow, ASecondDiagnosisWaitsAndLaterComponentJobsShowPercentagesAgain) {
    std::atomic<bool> release{false};
    diagnostic_ = [&] {
        platform::say("Result:");
        while (!release) std::this_thread::sleep_for(5ms);
    };
    auto& diagnosis = page();
    card(diagnosis, "battery_problems")->click();
    // Called directly because the cards are disabled during a run and a click on one would do
    // nothing.
    diagnosis.run_scenario_diagnostic("blue_screen", QStringLiteral("💻 Blue screen error"));
    EXPECT_EQ(asked_.size(), 2u);  // looked up, but not started
    release = true;
    ASSERT_TRUE(wait_until_unlocked());
    // The refused call leaves no dialog and no history entry; the one of each belongs to the
    // battery run.
    EXPECT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(history_entries().size(), 1u);

    // The scenario switched the bar to its busy range, 0 to 0. A job that reports percentages
    // needs the maximum back at 100, or 40 could not be shown.
    diagnosis.show_diagnostic_progress(true, QStringLiteral("next job"));
    diagnosis.update_diagnostic_progress(40);
    EXPECT_EQ(diagnosis.progress_bar()->maximum(), 100);
    EXPECT_EQ(diagnosis.progress_bar()->value(), 40);
}

TEST_F(ScenarioFlow, AKeyWithoutDiagnosticIsNotImplementedYet) {
    auto& diagnosis = page();
    // An empty function stands for a key without a diagnostic. No worker starts, so both dialogs
    // are there without waiting.
    diagnostic_ = {};
    diagnosis.run_scenario_diagnostic("battery_problems", QStringLiteral("🔋 Battery problems"));
    diagnosis.run_scenario_diagnostic("no_such_key", QStringLiteral("Mystery"));
    ASSERT_EQ(dialogs_.size(), 2u);
    EXPECT_TRUE(dialogs_[0].body.contains("Scenario not implemented yet."));
    EXPECT_FALSE(window_->scan_active());
    EXPECT_TRUE(history_entries().empty());
}

TEST_F(ScenarioFlow, TheBlueScreenCardRunsTheRealScenarioOnARecordedMachine) {
    // Must outlive the run, since the worker reads the recorded machine through it. make_window()
    // is used instead of page() to keep the real scenario lookup.
    testing_support::ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    auto& w = make_window();
    w.set_dialog_runner([this](QDialog& dialog) {
        ShownDialog shown{dialog.windowTitle(), {}, false, 0};
        if (auto* view = dialog.findChild<QTextEdit*>(QStringLiteral("resultSummary"))) shown.body = view->toPlainText();
        shown.offers_details = dialog.findChild<QPushButton*>(QStringLiteral("technicalDetailsButton")) != nullptr;
        dialogs_.push_back(shown);
    });
    // PEXLO_SCENARIO_SCREENSHOT=file.png keeps a picture of the result dialog as a user sees it.
    const auto runner = w.dialog_runner();
    // Wraps the recording runner. It is copied out first because this call replaces it, and it
    // runs first so that the dialog is recorded with or without a picture.
    w.set_dialog_runner([runner](QDialog& dialog) {
        runner(dialog);
        if (const char* picture = std::getenv("PEXLO_SCENARIO_SCREENSHOT")) {
            dialog.show();
            // Gives the dialog time to paint before it is grabbed.
            QTest::qWait(50);
            dialog.grab().save(QString::fromLocal8Bit(picture));
        }
    });
    w.set_dialog_screen_area(QRect(0, 0, 1360, 840));  // the dialog as docs/scenario-result.png shows it
    card(*w.main_widget(), "blue_screen")->click();
    ASSERT_TRUE(wait_until_unlocked());

    ASSERT_EQ(dialogs_.size(), 1u);
    // The count comes from the recorded machine, so it changes if that recording does.
    EXPECT_TRUE(dialogs_[0].body.contains("Found 2 minidump file(s).")) << dialogs_[0].body.toStdString();
    EXPECT_TRUE(dialogs_[0].offers_details);
    EXPECT_TRUE(window_->raw_technical_data().startsWith("Blue screen diagnostics - "));
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "💻 Blue screen error");
    EXPECT_EQ(entries[0]["additional_info"]["scenario"], "blue_screen");
    EXPECT_NE(read(entries[0]["report_file"].get<std::string>()).find("Found 2 minidump file(s)."), std::string::npos);
}

}  // namespace
}  // namespace pexlo::ui::testing
