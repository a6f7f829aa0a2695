// The customized diagnosis panel driven as a user drives it: pills clicked and double-clicked, the two
// buttons pressed, the jobs run on a recorded machine under the single-diagnosis lock.
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "diagnostics/components/runtime.h"
#include "history/history.h"
#include "platform/output.h"
#include "support/replay.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/style.h"
#include "window_fixture.h"

namespace pexlo::ui::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the panel in a window on a recorded machine. A test clicks pills and buttons, waits for the
// lock to be released, and then compares what the run left behind: the recorded dialog titles, the
// history file and the files under reports.
class ComponentPanel : public WindowTest {
  protected:
    // The base class goes first. The capture object lives until the end of SetUp, so it is in
    // force while the component diagnostics start.
    void SetUp() override {
        WindowTest::SetUp();
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }

    // Asks for a window on each call, so a test calls this once and keeps the reference. The
    // dialog runner has to be set before a job can finish and show its result.
    DiagnosisPage& page() {
        auto& w = make_window();
        // Notes the title and returns at once. A modal dialog run for real would wait for someone
        // to close it and hold up the test.
        w.set_dialog_runner([this](QDialog& dialog) { dialogs_.push_back(dialog.windowTitle()); });
        auto& diagnosis = *w.main_widget();
        // The stress test runs inside a job that the tests wait for, so its steps are cut to a few
        // milliseconds.
        diagnosis.set_stress_test_pace({10ms, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms});
        return diagnosis;
    }

    // Finds a pill by its key, so tests do not depend on positions or labels. The function returns
    // a value, which rules out ASSERT here; ADD_FAILURE records the failure and the caller gets
    // null.
    QPushButton* pill(DiagnosisPage& diagnosis, const std::string& key) {
        for (const auto& [pill_key, button] : diagnosis.custom_checkboxes()) {
            if (pill_key == key) return button;
        }
        ADD_FAILURE() << "no pill " << key;
        return nullptr;
    }

    // A person's double-click: a click, then the second press as a double-click.
    static void double_click(QPushButton* button) {
        // This first click toggles the pill like a plain one. That is why the double-click test
        // also checks that the pill ends up as checked or unchecked as it was before.
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
    }

    // qWaitFor turns the event loop while it polls, so results sent from the job's thread can be
    // delivered. It gives up with false after 60 seconds; the tests assert on it because what
    // follows reads the finished job's output.
    bool wait_until_unlocked() {
        return QTest::qWaitFor([this] { return !window_->scan_active(); }, 60000);
    }

    // The history's entries, oldest first (the file keeps the newest first).
    nlohmann::ordered_json history_entries() {
        // The wait has to come before the file is opened, or an entry written a moment later would
        // be missed.
        wait_for_history();
        std::ifstream in(history::get_history_file_path());
        // No file counts as an empty history, so a test fails on its size check instead of on a
        // parse error.
        if (!in) return nlohmann::ordered_json::array();
        auto entries = nlohmann::ordered_json::parse(in);
        std::reverse(entries.begin(), entries.end());
        return entries;
    }

    // The path is relative, so this looks in the current working directory. A missing folder gives
    // an empty list, which is what a run without reports looks like.
    static std::vector<std::string> reports() {
        std::vector<std::string> names;
        if (!fs::exists("reports")) return names;
        // The scan data beside each report is the component jobs' tests' concern.
        for (const auto& entry : fs::directory_iterator("reports")) {
            if (entry.path().extension() != ".json") names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order. Sorted names let tests index the result:
        // component_display_ comes before component_keyboard_, whichever was written first.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Installed while the fixture is constructed, so before SetUp starts the component
    // diagnostics, and kept until the fixture is destroyed after TearDown.
    testing_support::ReplayGuard replay_{testing_support::machine("win11-notebook-wifi")};
    // Titles in the order in which the dialogs were run.
    std::vector<QString> dialogs_;
};

// Clicking a pill selects it and clicking it again deselects it; the custom scan button is visible
// only while something is selected.
TEST_F(ComponentPanel, PillsInPanelOrderAndTheButtonThatFollowsTheSelection) {
    auto& diagnosis = page();
    const char* keys[] = {"hardware", "performance", "wifi", "bluetooth", "disk", "battery", "fan", "system",
                          "keyboard", "touchpad", "display", "usb", "network", "audio", "webcam"};
    // An assertion rather than an expectation, since the loop below indexes 15 pills and would
    // read past the end of a shorter list.
    ASSERT_EQ(diagnosis.custom_checkboxes().size(), 15u);
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(diagnosis.custom_checkboxes()[i].first, keys[i]);
    EXPECT_EQ(pill(diagnosis, "disk")->text(), QString::fromUtf8("\U0001F4BE HDD/SSD disk"));
    // isVisible() is false for a child of a hidden window, so the visibility checks mean something
    // only from here on.
    window_->show();

    EXPECT_FALSE(diagnosis.custom_scan_btn()->isVisible());
    EXPECT_TRUE(diagnosis.scan_all_btn()->isVisible());
    QTest::mouseClick(pill(diagnosis, "usb"), Qt::LeftButton);
    QTest::mouseClick(pill(diagnosis, "wifi"), Qt::LeftButton);
    // Clicked as usb, then wifi, but returned as wifi, then usb: the selection follows the panel's
    // order, not the order of the clicks.
    EXPECT_EQ(diagnosis.get_selected_components(), (std::vector<std::string>{"wifi", "usb"}));
    EXPECT_TRUE(diagnosis.custom_scan_btn()->isVisible());
    QTest::mouseClick(pill(diagnosis, "usb"), Qt::LeftButton);
    QTest::mouseClick(pill(diagnosis, "wifi"), Qt::LeftButton);
    EXPECT_TRUE(diagnosis.get_selected_components().empty());
    EXPECT_FALSE(diagnosis.custom_scan_btn()->isVisible());

    // Nothing selected: the scan explains itself instead of starting.
    diagnosis.run_custom_component_scan();
    // The scan is called directly because its button is hidden now. The message arrives in boxes_,
    // and the lock must not have been taken.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("No Components Selected"));
    EXPECT_FALSE(window_->scan_active());
}

// Covers both starting states: display is unselected when it is double-clicked, keyboard is
// selected. Each has to come out as it went in.
TEST_F(ComponentPanel, DoubleClickRunsTheSingleDiagnosticAndLeavesTheSelectionAsItWas) {
    auto& diagnosis = page();
    window_->show();
    QTest::mouseClick(pill(diagnosis, "keyboard"), Qt::LeftButton);
    ASSERT_TRUE(pill(diagnosis, "keyboard")->isChecked());

    double_click(pill(diagnosis, "display"));
    // No waiting before these checks: the lock and the progress display have to be in place when
    // the double-click returns.
    EXPECT_TRUE(window_->scan_active());
    EXPECT_FALSE(pill(diagnosis, "display")->isChecked());
    EXPECT_TRUE(diagnosis.progress_bar()->isVisible());
    EXPECT_EQ(diagnosis.progress_label()->text(), QStringLiteral("Running Display diagnostic..."));
    ASSERT_TRUE(wait_until_unlocked());
    EXPECT_FALSE(pill(diagnosis, "display")->isChecked());
    EXPECT_FALSE(diagnosis.progress_bar()->isVisible());

    double_click(pill(diagnosis, "keyboard"));
    ASSERT_TRUE(wait_until_unlocked());
    EXPECT_TRUE(pill(diagnosis, "keyboard")->isChecked());
    EXPECT_EQ(diagnosis.get_selected_components(), std::vector<std::string>{"keyboard"});
    EXPECT_TRUE(diagnosis.custom_scan_btn()->isVisible());

    const auto entries = history_entries();
    // Two runs give two entries, oldest first, so index 0 is display and index 1 is keyboard.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["scan_type"], "Display Scan");
    EXPECT_EQ(entries[0]["components"], nlohmann::ordered_json::array({"display"}));
    EXPECT_EQ(entries[0]["status"], "Completed");
    EXPECT_EQ(entries[0]["additional_info"]["components"], nlohmann::ordered_json::array({"display"}));
    EXPECT_TRUE(entries[0]["report_file"].get<std::string>().find("component_display_") != std::string::npos);
    EXPECT_EQ(entries[1]["scan_type"], "Keyboard Scan");
    EXPECT_EQ(dialogs_, (std::vector<QString>{QStringLiteral("Diagnostic Result - Display"),
                                              QStringLiteral("Diagnostic Result - Keyboard")}));
    const auto written = reports();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].starts_with("component_display_") && written[1].starts_with("component_keyboard_"));
}

// Follows one long run from start to release: triggers disabled, a second start refused, triggers
// enabled again, and a single entry, report and dialog at the end.
TEST_F(ComponentPanel, TheLockDisablesEveryTriggerWhileTheScanOfAllComponentsRuns) {
    auto& diagnosis = page();
    window_->show();
    QTest::mouseClick(pill(diagnosis, "wifi"), Qt::LeftButton);
    QTest::mouseClick(diagnosis.scan_all_btn(), Qt::LeftButton);
    ASSERT_TRUE(window_->scan_active());
    EXPECT_EQ(diagnosis.progress_label()->text(), QStringLiteral("Starting comprehensive hardware scan..."));
    for (const auto& [key, button] : diagnosis.custom_checkboxes()) EXPECT_FALSE(button->isEnabled()) << key;
    EXPECT_FALSE(diagnosis.scan_all_btn()->isEnabled());
    EXPECT_FALSE(diagnosis.custom_scan_btn()->isEnabled());
    EXPECT_TRUE(diagnosis.custom_scan_btn()->isVisible()) << "the lock disables, it does not hide";
    EXPECT_FALSE(diagnosis.oneclick_btn()->isEnabled());
    for (auto* checkup : diagnosis.scenario_buttons()) EXPECT_FALSE(checkup->isEnabled());

    // A second start while it runs is refused and changes nothing.
    diagnosis.run_individual_diagnostic("usb");
    // The refusal shows up as a box straight away. The counts of one further down prove that the
    // refused usb run left no entry, report or dialog.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("Scan in Progress"));

    ASSERT_TRUE(wait_until_unlocked());
    for (const auto& [key, button] : diagnosis.custom_checkboxes()) EXPECT_TRUE(button->isEnabled()) << key;
    EXPECT_TRUE(diagnosis.scan_all_btn()->isEnabled());
    EXPECT_TRUE(diagnosis.oneclick_btn()->isEnabled());
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Comprehensive System Scan");
    // A scan of everything stores an empty component list, whereas a custom scan stores the keys
    // it was given.
    EXPECT_EQ(entries[0]["components"], nlohmann::ordered_json::array());
    EXPECT_EQ(entries[0]["status"], "Completed");
    const auto written = reports();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(written[0].starts_with("comprehensive_scan_report_")) << written[0];
    EXPECT_EQ(dialogs_, std::vector<QString>{QStringLiteral("Comprehensive Hardware Scan - Results")});
}

// The colour a control is drawn with at a point of its own.
QColor drawn_colour(QWidget* widget, QPoint at) {
    // grab() paints the widget into a pixmap of its own, so other windows do not matter. The point
    // is used as an image pixel, which matches widget coordinates at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(at);
}

// Compares painted pixels before, during and after a run. Checking isEnabled() alone would not
// notice a style sheet that draws a disabled control like an enabled one.
TEST_F(ComponentPanel, EveryTriggerLooksDisabledWhileARunHoldsTheLock) {
    auto& diagnosis = page();
    window_->resize(1360, 840);
    window_->show();
    QTest::mouseClick(pill(diagnosis, "wifi"), Qt::LeftButton);
    // Where each control shows its background: above a pill's text inside its 2 px border, left of a
    // button's text.
    struct Control {
        const char* name;
        QWidget* widget;
        QPoint at;
        QColor disabled;
    };
    // The sample points are worked out from the laid-out size, so the window must be shown first.
    // A pill 120 px wide is sampled at (60, 4), a button 40 px high at (4, 20).
    const auto above_text = [](QWidget* w) { return QPoint(w->width() / 2, 4); };
    const auto left_of_text = [](QWidget* w) { return QPoint(4, w->height() / 2); };
    QWidget* selected = pill(diagnosis, "wifi");
    QWidget* unselected = pill(diagnosis, "usb");
    const Control controls[] = {
        {"selected pill", selected, above_text(selected), QColor(PILL_CHECKED_DISABLED_BG)},
        {"pill", unselected, above_text(unselected), QColor(PILL_DISABLED_BG)},
        {"custom scan", diagnosis.custom_scan_btn(), left_of_text(diagnosis.custom_scan_btn()), QColor(GREEN_DISABLED)},
        {"scan all", diagnosis.scan_all_btn(), left_of_text(diagnosis.scan_all_btn()), QColor(BLUE_DISABLED)},
        {"full scan", diagnosis.oneclick_btn(), left_of_text(diagnosis.oneclick_btn()), QColor(BLUE_DISABLED)},
        {"checkup", diagnosis.scenario_buttons().front(), left_of_text(diagnosis.scenario_buttons().front()),
         QColor(BLUE_DISABLED)},
    };
    // Read before the run starts; enabled[i] belongs to controls[i].
    std::vector<QColor> enabled;
    for (const auto& control : controls) enabled.push_back(drawn_colour(control.widget, control.at));

    // Set by the test's thread and polled by the job's thread, hence atomic.
    std::atomic<bool> release{false};
    // Keeps the job waiting in its observer, and so the lock held, until the colours have been
    // read. A job on a recorded machine could otherwise end between two readings.
    diagnosis.set_job_observer([&release](const std::string&) {
        while (!release) std::this_thread::sleep_for(5ms);
    });
    QTest::mouseClick(diagnosis.custom_scan_btn(), Qt::LeftButton);
    ASSERT_TRUE(window_->scan_active());
    QCoreApplication::processEvents();
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i].name);
        EXPECT_FALSE(controls[i].widget->isEnabled());
        const QColor shown = drawn_colour(controls[i].widget, controls[i].at);
        // Guards against a disabled colour that equals the normal one, which the next check alone
        // would accept.
        EXPECT_NE(shown, enabled[i]);
        EXPECT_EQ(shown.name().toStdString(), controls[i].disabled.name().toStdString());
    }
    release = true;
    ASSERT_TRUE(wait_until_unlocked());
    for (std::size_t i = 0; i < std::size(controls); ++i) {
        SCOPED_TRACE(controls[i].name);
        EXPECT_EQ(drawn_colour(controls[i].widget, controls[i].at), enabled[i]) << "enabled again";
    }
}

// Two selected pills make one job with one entry and one dialog, but two report files. The entry
// points to the HTML one.
TEST_F(ComponentPanel, CustomScanOfTheSelectedPillsWritesBothReportsAndOneEntry) {
    auto& diagnosis = page();
    window_->show();
    QTest::mouseClick(pill(diagnosis, "usb"), Qt::LeftButton);
    QTest::mouseClick(pill(diagnosis, "wifi"), Qt::LeftButton);
    QTest::mouseClick(diagnosis.custom_scan_btn(), Qt::LeftButton);
    EXPECT_EQ(diagnosis.progress_label()->text(), QStringLiteral("Starting custom scan for 2 component(s)..."));
    ASSERT_TRUE(wait_until_unlocked());
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "Custom Component Scan (Wifi, Usb)");
    EXPECT_EQ(entries[0]["components"], nlohmann::ordered_json::array({"wifi", "usb"}));
    EXPECT_TRUE(entries[0]["report_file"].get<std::string>().ends_with(".html"));
    const auto written = reports();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_TRUE(written[0].ends_with(".html") && written[1].ends_with(".txt"));
    EXPECT_EQ(dialogs_.size(), 1u);
    EXPECT_EQ(diagnosis.get_selected_components(), (std::vector<std::string>{"wifi", "usb"})) << "selection survives";
}

// The observer stays set for the whole test, so it makes all three kinds of run fail: custom,
// comprehensive and single.
TEST_F(ComponentPanel, AFailingJobWritesAFailedEntryAndShowsItsError) {
    auto& diagnosis = page();
    diagnosis.set_job_observer([](const std::string&) { throw std::runtime_error("the bus went away"); });
    window_->show();

    QTest::mouseClick(pill(diagnosis, "audio"), Qt::LeftButton);
    QTest::mouseClick(diagnosis.custom_scan_btn(), Qt::LeftButton);
    ASSERT_TRUE(wait_until_unlocked());
    // A failed custom scan tells the user in a box. The other two kinds show their result dialog
    // instead, so dialogs_ holds two titles for three runs.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, QStringLiteral("Scan Error"));
    EXPECT_EQ(boxes_[0].text, QStringLiteral("Error running custom component scan: the bus went away"));

    QTest::mouseClick(diagnosis.scan_all_btn(), Qt::LeftButton);
    ASSERT_TRUE(wait_until_unlocked());
    double_click(pill(diagnosis, "webcam"));
    ASSERT_TRUE(wait_until_unlocked());
    EXPECT_EQ(dialogs_, (std::vector<QString>{QStringLiteral("Comprehensive Hardware Scan - Results"),
                                              QStringLiteral("Diagnostic Result - Webcam")}));
    EXPECT_EQ(window_->raw_technical_data(), QStringLiteral("Error details: the bus went away"));

    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 3u);
    const char* names[] = {"Custom Component Scan (Audio)", "Comprehensive System Scan", "Webcam Scan"};
    // Whatever the kind of run, a failed one is still recorded, with a null report file and the
    // exception's text as its error.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i]["scan_type"], names[i]);
        EXPECT_EQ(entries[i]["status"], "Failed");
        EXPECT_EQ(entries[i]["report_file"], nullptr);
        EXPECT_EQ(entries[i]["additional_info"]["error"], "the bus went away");
    }
    EXPECT_TRUE(reports().empty());
}

TEST_F(ComponentPanel, TheSystemComponentEndsWithTheStressTest) {
    auto& diagnosis = page();
    window_->show();
    double_click(pill(diagnosis, "system"));
    ASSERT_TRUE(wait_until_unlocked());
    const auto entries = history_entries();
    ASSERT_EQ(entries.size(), 1u);
    // Opens the report through the path stored in the history entry, so a wrong path fails the
    // test too.
    std::ifstream in(fs::path(entries[0]["report_file"].get<std::string>()));
    std::stringstream html;
    html << in.rdbuf();
    EXPECT_NE(html.str().find("STRESS TEST RESULTS:"), std::string::npos);
}

}  // namespace
}  // namespace pexlo::ui::testing
