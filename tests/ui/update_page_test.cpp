// The System Update page: the scan off the interface thread, progress and results, result texts shown
// as text, the history entry, the forced online search, closing the window mid-scan, and the page on
// Linux (its wording, the lists' age, security updates and refreshing the lists with and without root).
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <functional>
#include <future>
#include <thread>

#include "app/constants.h"
#include "history/history.h"
#include "page_fixture.h"
#include "platform/local_time.h"
#include "ui/update/update_page.h"

namespace pexlo::ui::testing {
namespace {

using nlohmann::ordered_json;

// Taken relative to now, so the last check looks recent on whatever day the test runs. The text is
// 16 characters long and fits the buffer with its terminator.
std::string an_hour_ago() {
    const std::tm local = platform::local_time(std::time(nullptr) - 3600);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

// Replaces the page's scan function with a wrapper around the real scan, which reads a replayed
// machine. The wrapper notes each start in onlines_ and can hold the scan between hold() and
// release(), so a test can look at the page while a scan is under way.
class UpdatePageTest : public PageTest {
  protected:
    void SetUp() override {
        PageTest::SetUp();
        // A Windows machine: a device whose name holds markup, no winget, one pending update.
        const ordered_json devices = ordered_json::array(
            {{{"Name", "<b>Imagined</b> Reader & <i>Co</i>"}, {"PNPDeviceID", "USB\\VID_0000"}, {"ConfigManagerErrorCode", 28}}});
        const ordered_json updates = ordered_json::array(
            {{{"Title", "Imagined Security Update (KB5099001)"}, {"Type", 1}, {"SizeMB", 30}, {"KB", "KB5099001"}}});
        // The two update searches differ only in the Online value. The cached one finds the
        // pending update and the online one finds none, so the results show which search was used.
        profile_extras_["commands"] = ordered_json::array({
            {{"contains", "Win32_PnPEntity"}, {"stdout", devices.dump()}},
            {{"contains", {"Microsoft.Update.AutoUpdate", "Online = $false"}},
             {"stdout", ordered_json{{"LastChecked", an_hour_ago()}, {"Updates", updates}}.dump()}},
            {{"contains", {"Microsoft.Update.AutoUpdate", "Online = $true"}},
             {"stdout", ordered_json{{"LastChecked", an_hour_ago()}, {"Updates", ordered_json::array()}}.dump()}},
        });
        UpdatePage::scanner() = [this](bool online, const update::ScanContext& context) {
            scan_thread_ = std::this_thread::get_id();
            onlines_.push_back(online);
            // The context arrives as const, so the clock is swapped in a copy. With clock_ empty
            // the scan keeps the clock it was given.
            update::ScanContext timed = context;
            if (clock_) timed.clock = clock_;
            if (gate_) {
                // Reported before the hold, so a progress bar at 5 tells a test that the scan has
                // started and is waiting here.
                context.progress(5, "Checking devices for driver problems...");
                // Held until the test lets go, or until the window stops the scan.
                while (gate_->wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
                    // The short waits of 5 ms let a held scan notice a stop request. It then
                    // returns empty results without running the real scan, and stopped_ records
                    // that this path was taken.
                    if (context.stop.stop_requested()) {
                        stopped_ = true;
                        return update::UpdateScanResults{};
                    }
                }
            }
            return update::run_update_scan(online, timed);
        };
    }
    // The order matters. A held scan is let go first, then the worker has to finish while the
    // window still exists, and only then is the base torn down. The scan function is shared by all
    // pages and captures this fixture, so it is cleared before the fixture goes away.
    void TearDown() override {
        release();
        if (auto* page = window_ ? window_->page<UpdatePage>() : nullptr) wait_idle(*page);
        PageTest::TearDown();
        UpdatePage::scanner() = {};
    }

    // The window is really shown because the tests ask isVisible, which is false for any widget
    // whose window is not on screen.
    UpdatePage& open_update_page(const std::string& os = "windows") {
        auto& window = make_page_window(os);
        window.show();
        window.show_system_update();
        auto* page = window.page<UpdatePage>();
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // Call this before the scan is started: the wrapper looks at gate_ once, at its beginning, and
    // a scan already past that point is not held.
    void hold() {
        held_ = std::promise<void>();
        gate_ = held_.get_future().share();
    }
    void release() {
        // TearDown calls release again after tests that have already done so. Without this check
        // the second set_value on the same promise would throw.
        if (gate_) {
            held_.set_value();
            gate_.reset();
        }
    }
    // Runs the event loop while waiting, so calls queued for the interface thread are delivered. A
    // plain blocking wait would hold them up. Returns false when the worker is still there after
    // 10 seconds.
    static bool wait_idle(UpdatePage& page) {
        return QTest::qWaitFor([&] { return page.update_worker_thread() == nullptr; }, 10000);
    }
    // Waits for pending history writes before reading. The file may be in either of two folders,
    // the one directly under data_ being preferred, and an empty text becomes an empty list
    // because parsing it would throw.
    ordered_json history() {
        wait_for_history();
        const auto path = data_ / "appdata" / "VORQUIL" / "PEXLO" / "diagnosis_logs" / "diagnosis_history.json";
        const auto here = data_ / "diagnosis_logs" / "diagnosis_history.json";
        const auto text = read(std::filesystem::exists(here) ? here : path);
        return text.empty() ? ordered_json::array() : ordered_json::parse(text);
    }

    std::promise<void> held_;
    std::optional<std::shared_future<void>> gate_;
    std::thread::id scan_thread_;
    std::vector<bool> onlines_;
    std::atomic<bool> stopped_{false};
    // Empty means the scan's own clock. The Linux tests set it so that the age of the package
    // lists does not depend on the day they run.
    std::function<std::time_t()> clock_;
};

// The recorded notebook's package sources, five days after its lists were last refreshed.
class LinuxUpdatePageTest : public UpdatePageTest {
  protected:
    static constexpr std::time_t LISTS = 1798500000;
    void SetUp() override {
        UpdatePageTest::SetUp();
        // The base has already installed the scan wrapper and a Windows profile. The wrapper
        // stays, while the profile is emptied and filled from the recorded notebook.
        const auto notebook = testing_support::machine("linux-notebook")->profile();
        profile_extras_ = ordered_json::object();
        // Only these keys are taken over, so a test that needs root sets admin itself. Each key
        // has to exist in the recording, because indexing a const JSON object does not add a
        // missing one.
        for (const char* key : {"commands", "files", "mtimes", "directories", "links"}) profile_extras_[key] = notebook[key];
        // 5 * 86400 + 3600 is 435600 seconds: five full days and one hour. The extra hour keeps
        // the age clear of the five day boundary, and the page is expected to say "5 days ago".
        clock_ = [] { return LISTS + 5 * 86400 + 3600; };
    }
    UpdatePage& scanned_page() {
        auto& page = open_update_page("linux");
        page.update_scan_btn()->click();
        EXPECT_TRUE(wait_idle(page));
        QCoreApplication::processEvents();
        return page;
    }
    // Compares the program name exactly, so a command that merely reads the lists with apt does
    // not count as a refresh.
    bool ran_apt_get() const {
        for (const auto& run : host_->runs()) {
            if (!run.argv.empty() && run.argv[0] == "apt-get") return true;
        }
        return false;
    }
};

TEST_F(UpdatePageTest, ScanRunsOffTheInterfaceThreadShowsProgressThenTheResults) {
    hold();
    auto& page = open_update_page();
    EXPECT_EQ(window_->windowTitle(), "VORQUIL - System Update");
    EXPECT_FALSE(page.update_results_frame()->isVisible());
    EXPECT_FALSE(page.update_progress_label()->isVisible());

    page.update_scan_btn()->click();
    // The scan is held, yet the interface thread turns and shows the scan's progress.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Needs both signs at once: the progress sent by the held scan has arrived, and a 10 ms timer
    // has fired three times on this thread. If the scan ran on the interface thread, the click
    // could not return while the gate is closed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.update_scan_progress_bar()->value() == 5 && ticks >= 3; }, 5000));
    EXPECT_NE(scan_thread_, std::this_thread::get_id());
    EXPECT_TRUE(page.update_progress_label()->isVisible());
    EXPECT_EQ(page.update_progress_label()->text(), "Checking devices for driver problems...");
    EXPECT_TRUE(page.update_scan_progress_bar()->isVisible());
    EXPECT_FALSE(page.update_scan_btn()->isEnabled());
    EXPECT_FALSE(page.update_online_btn()->isEnabled());
    // A second start while one runs is ignored.
    page.run_update_scan_inline(true);
    EXPECT_TRUE(history().empty());

    release();
    ASSERT_TRUE(wait_idle(page));
    QCoreApplication::processEvents();
    // A single false shows that the second start, which asked for an online search, never reached
    // the scan function.
    EXPECT_EQ(onlines_, std::vector<bool>{false});
    EXPECT_FALSE(page.update_progress_label()->isVisible());
    EXPECT_FALSE(page.update_scan_progress_bar()->isVisible());
    EXPECT_TRUE(page.update_scan_btn()->isEnabled());
    EXPECT_TRUE(page.update_online_btn()->isEnabled());
    ASSERT_TRUE(page.update_results_frame()->isVisible());
    EXPECT_TRUE(page.update_results_area()->isReadOnly());
    // The tags must appear literally in the plain text. Had the device name been taken as markup,
    // toPlainText would have returned it without them.
    const QString shown = page.update_results_area()->toPlainText();
    EXPECT_TRUE(shown.contains("<b>Imagined</b> Reader & <i>Co</i>")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Drivers are not installed"));
    EXPECT_TRUE(shown.contains("Imagined Security Update (KB5099001)"));
    EXPECT_TRUE(shown.contains("Software check skipped: winget (App Installer) is not available on this PC"));
    EXPECT_TRUE(shown.contains("Total updates available: 1"));

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["scan_type"], "System Update Scan");
    EXPECT_EQ(entries[0]["status"], "Completed");
    // Comparing the dumped text fixes the order of the keys as well as their values. The one
    // Windows update makes up updates_found; the problem device is counted separately and does not
    // add to it.
    EXPECT_EQ(entries[0]["additional_info"].dump(),
              R"({"updates_found":1,"drivers":0,"software":0,"windows":1,"problem_devices":1})");
    // The results are kept as a report, so that the history can show them again.
    ASSERT_TRUE(entries[0]["report_file"].is_string());
    const std::string report = entries[0]["report_file"];
    EXPECT_TRUE(report.starts_with("reports/update_scan_") && report.ends_with(".html")) << report;
    const auto html = read(data_ / report);
    EXPECT_NE(html.find("Imagined Security Update (KB5099001)"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;Imagined&lt;/b&gt; Reader"), std::string::npos) << "escaped as on the page";
    EXPECT_NE(html.find("<b>Generated:</b>"), std::string::npos);
    EXPECT_NE(html.find(" by VORQUIL PEXLO " + std::string(app::APP_VERSION) + "</p>"), std::string::npos) << html;
    EXPECT_TRUE(history::is_openable_report(report));
}

TEST_F(UpdatePageTest, OnlineButtonRunsTheWholeScanAgainWithTheSearchForced) {
    auto& page = open_update_page();
    page.update_scan_btn()->click();
    ASSERT_TRUE(wait_idle(page));
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.update_results_frame()->isVisible());
    EXPECT_TRUE(page.update_results_area()->toPlainText().contains("results are from Windows' last check on"));

    page.update_online_btn()->click();
    EXPECT_FALSE(page.update_results_frame()->isVisible()) << "hidden while the new scan runs";
    ASSERT_TRUE(wait_idle(page));
    QCoreApplication::processEvents();
    EXPECT_EQ(onlines_, (std::vector<bool>{false, true}));
    const QString shown = page.update_results_area()->toPlainText();
    EXPECT_TRUE(shown.contains("Windows Update was searched online just now.")) << shown.toStdString();
    // The device count is in the second result too, so the online button repeats the whole scan
    // and not just the update search.
    EXPECT_TRUE(shown.contains("Devices with driver problems: 1"));
    EXPECT_EQ(host_->runs().size(), 7u);  // devices, winget, cached search; then all three and the online search
    EXPECT_EQ(history().size(), 2u);
}

TEST_F(UpdatePageTest, ClosingTheWindowDuringTheScanAsksFirst) {
    hold();
    auto& page = open_update_page();
    page.update_scan_btn()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.update_scan_progress_bar()->value() == 5; }, 5000));

    // With No the close is refused, so close() returns false, no exit code is recorded and the
    // scan stays held. The same running scan is then used for the Yes answer.
    answers_ = {QMessageBox::No};
    EXPECT_FALSE(window_->close());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Diagnostic in Progress");
    EXPECT_EQ(boxes_[0].text, "A scan is still running. Quit VORQUIL anyway? The running scan will be stopped.");
    EXPECT_TRUE(window_->isVisible());
    EXPECT_FALSE(stopped_) << "No leaves the scan running";
    EXPECT_TRUE(exit_codes_.empty());

    answers_ = {QMessageBox::Yes};
    EXPECT_TRUE(window_->close());
    EXPECT_EQ(exit_codes_, std::vector<int>{0});
    // The gate is still closed here, so the scan can only have left its loop through the stop
    // request. Checking right after close() also requires that the window waited for the scan to
    // react.
    EXPECT_TRUE(stopped_) << "Yes stops the scan before the process ends";
}

TEST_F(LinuxUpdatePageTest, SpeaksOfPackagesListsAgeAndSecurityUpdates) {
    auto& page = open_update_page("linux");
    EXPECT_EQ(page.update_online_btn()->text(), "Refresh Package Lists");
    EXPECT_TRUE(page.update_hint_label()->text().contains("needs administrator (root) rights"));
    EXPECT_TRUE(page.update_online_btn()->toolTip().contains("root"));
    // findChildren goes through all descendants, hidden ones included, so the wording check also
    // covers labels and buttons that are not on screen at the moment.
    const auto visible_texts = [&page] {
        QStringList texts;
        for (const QLabel* label : page.findChildren<QLabel*>()) texts << label->text();
        for (const QPushButton* button : page.findChildren<QPushButton*>()) texts << button->text();
        return texts.join("\n");
    };
    EXPECT_TRUE(visible_texts().contains("the packages apt can upgrade, security updates first"));
    EXPECT_FALSE(visible_texts().contains("Windows")) << visible_texts().toStdString();

    page.update_scan_btn()->click();
    ASSERT_TRUE(wait_idle(page));
    QCoreApplication::processEvents();
    EXPECT_EQ(onlines_, std::vector<bool>{false});
    ASSERT_TRUE(page.update_results_frame()->isVisible());
    const QString shown = page.update_results_area()->toPlainText();
    // The total is 4 apt packages plus 1 Flatpak update, which gives 5. The 2 security updates are
    // among the 4 and are not added again. The history entry below counts the same way, with
    // software at 5.
    for (const char* part : {"⏳ Check is old", "5 days ago", "🛡️ Security Updates (apt)", "libssl3",
                             "Security updates: 2 found", "All package updates (apt): 4 found", "Flatpak updates: 1 found",
                             "Snap updates: not installed", "check is old", "Restart required: no",
                             "Total updates available: 5", "sudo apt upgrade"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(part))) << part << "\n" << shown.toStdString();
    for (const char* word : {"Windows", "Device Manager", "Administrator", "winget", "System Up to Date"})
        EXPECT_FALSE(shown.contains(word)) << word;
    EXPECT_FALSE(visible_texts().contains("Windows"));
    EXPECT_FALSE(ran_apt_get());

    const auto entries = history();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["additional_info"].dump(),
              R"({"updates_found":5,"software":5,"security":2,"flatpak":1,"snap":0,"reboot_required":false})");
}

TEST_F(LinuxUpdatePageTest, RefreshWithoutRootSaysSoAndStartsNothing) {
    auto& page = scanned_page();
    page.update_online_btn()->click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Root Rights Needed");
    EXPECT_TRUE(boxes_[0].text.contains("needs administrator (root) rights"));
    EXPECT_TRUE(boxes_[0].text.contains("sudo apt update"));
    // Checked straight after the click: the refusal comes before any worker is started, so the
    // single false in onlines_ is from the scan that scanned_page ran.
    EXPECT_EQ(page.update_worker_thread(), nullptr);
    EXPECT_EQ(onlines_, std::vector<bool>{false});
    EXPECT_FALSE(ran_apt_get());
    EXPECT_TRUE(page.update_results_frame()->isVisible()) << "the last results stay";
}

TEST_F(LinuxUpdatePageTest, RefreshWithRootRunsAptGetUpdateThenTheScan) {
    // The copied profile has no admin entry, so root rights and the reply to apt-get update are
    // added here, before the window is made.
    profile_extras_["admin"] = true;
    const ordered_json refresh = {{"argv", {"apt-get", "update"}}, {"stdout", "Reading package lists...\n"}};
    profile_extras_["commands"].insert(profile_extras_["commands"].begin(), refresh);
    auto& page = open_update_page("linux");
    page.update_online_btn()->click();
    EXPECT_FALSE(page.update_online_btn()->isEnabled());
    ASSERT_TRUE(wait_idle(page));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(onlines_, std::vector<bool>{true});
    ASSERT_FALSE(host_->runs().empty());
    // The refresh has to be the first command of all. Were the scan to read the lists before it,
    // the results would describe the old ones.
    EXPECT_EQ(host_->runs()[0].argv, (std::vector<std::string>{"apt-get", "update"}));
    const QString shown = page.update_results_area()->toPlainText();
    EXPECT_TRUE(shown.contains("after refreshing the package lists with apt-get update")) << shown.toStdString();
}

// This machine for real, drawn as the user sees it. With PEXLO_UPDATE_SCREENSHOT set, the picture is
// written there (docs/update-page.png is made this way).
TEST_F(UpdatePageTest, RendersThisMachine) {
    // Clears the wrapper installed by SetUp, so the page uses its own scan, and make_window is
    // used in place of the page window with its replayed machine.
    UpdatePage::scanner() = {};
    auto& window = make_window();
    window.resize(1360, 1100);
    window.show();
    window.show_system_update();
    auto& page = *window.page<UpdatePage>();
    page.update_scan_btn()->click();
    // A real scan can take far longer than a replayed one, so this waits up to 150 seconds instead
    // of the 10 in wait_idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.update_worker_thread() == nullptr; }, 150000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(page.update_results_frame()->isVisible());
    const QString shown = page.update_results_area()->toPlainText();
    // What is found depends on the machine, so only fixed wording is checked, and only on Linux.
    if (platform::host().os() == platform::OsKind::Linux) {
        EXPECT_TRUE(shown.contains("apt list --upgradable"));
        EXPECT_TRUE(shown.contains("Security updates: "));
        EXPECT_TRUE(shown.contains("Package lists: "));
        EXPECT_FALSE(shown.contains("Windows"));
        EXPECT_EQ(page.update_online_btn()->text(), "Refresh Package Lists");
    }
    // Lets the event loop run briefly so that pending layout and painting are done before the
    // window is grabbed. An unset variable reads as an empty string, and then no picture is
    // written.
    QTest::qWait(50);
    const QString path = qEnvironmentVariable("PEXLO_UPDATE_SCREENSHOT");
    if (!path.isEmpty()) {
        ASSERT_TRUE(window.grab().save(path, "PNG"));
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
