// The Settings page and the report-sharing question driven as a user would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "app/paths.h"
#include "app/settings.h"
#include "history/history.h"
#include "page_fixture.h"
#include "support/feed_server.h"
#include "ui/settings/settings_page.h"
#include "ui/window/style.h"
#include "upload/ui_copy.h"

namespace pexlo::ui::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Drives the Settings page, the report-sharing question and the update check through their
// widgets, and checks what reaches the settings file. A test prepares its files first, because
// open_settings() builds the window and the page reads them then. It then clicks controls and
// compares the widgets with the stored values, read raw through stored_settings() or through
// app::load_settings(). Message boxes do not wait for a user: the fixture records them in boxes_
// and answers them from answers_. UpdateCheckPageTest adds a local feed server, so that a check
// runs on its real thread with fixed replies.
class SettingsPageTest : public PageTest {
  protected:
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // content is complete on disk before the next line reads it.
    void store_settings(const ordered_json& settings) const {
        fs::create_directories(app::settings_file().parent_path());
        std::ofstream(app::settings_file()) << settings.dump();
    }
    // Parses the file itself, without the defaults that app::load_settings() fills in, so it shows
    // exactly which keys were saved. It throws if there is no file.
    ordered_json stored_settings() const { return ordered_json::parse(read(app::settings_file())); }

    SettingsPage& open_settings() {
        auto& window = make_page_window();
        window.show_settings();
        return *window.page<SettingsPage>();
    }

    // Call it before the window is made, as the tests here do, so that the configuration is in
    // place from the start.
    void write_server_config(const json& config) const {
        fs::create_directories(app::app_data_dir());
        std::ofstream(app::app_data_dir() / "server_config.json") << config.dump();
    }
};

TEST_F(SettingsPageTest, EachToggleWritesSettingsAtOnceAndTheNextReaderSeesIt) {
    // null differs from false: the question has not been answered yet. The page shows both as
    // unchecked.
    store_settings({{"share_reports", nullptr}});
    auto& page = open_settings();
    EXPECT_FALSE(page.share_reports_check()->isChecked()) << "null means not asked, shown unchecked";
    EXPECT_TRUE(page.open_report_check()->isChecked());
    EXPECT_EQ(page.history_limit_combo()->currentText(), "100 scans");

    page.share_reports_check()->click();
    // There is no save button, so the value must be on disk as soon as click() returns.
    EXPECT_EQ(app::load_settings()["share_reports"], true);
    EXPECT_TRUE(upload::ui_copy::uploads_allowed()) << "the default interface configuration uploads";
    page.share_reports_check()->click();
    EXPECT_EQ(app::load_settings()["share_reports"], false);
    EXPECT_FALSE(upload::ui_copy::uploads_allowed());

    page.open_report_check()->click();
    EXPECT_EQ(app::load_settings()["open_report_after_scan"], false);

    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user.
    // The signal is therefore sent by hand; without it this step would not count as a user's
    // choice.
    page.history_limit_combo()->setCurrentIndex(2);
    emit page.history_limit_combo()->activated(2);
    // ordered_json compares its keys in order, so this fixes the order in the file as well as the
    // values. Index 2 is the choice of 250.
    EXPECT_EQ(
        stored_settings(),
        (ordered_json{{"share_reports", false}, {"open_report_after_scan", false}, {"history_limit", 250}}));
    EXPECT_EQ(history::history_cap(app::load_settings()["history_limit"]), 250u);
    EXPECT_THAT(boxes_, IsEmpty());
}

TEST_F(SettingsPageTest, AHistoryLimitThatIsNotOfferedShows100WithoutChangingIt) {
    // 75 and 0 are numbers that are not offered, "abc" is no number and null is no value, so these
    // show 100. The string "500" is read as the number 500 and shown as such.
    const ordered_json cases[] = {75, "abc", 0, nullptr, "500"};
    const char* shown[] = {"100 scans", "100 scans", "100 scans", "100 scans", "500 scans"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].dump());
        // The old window goes first, so that the next page is built from the new file.
        window_.reset();
        store_settings({{"share_reports", false}, {"history_limit", cases[i]}});
        auto& page = open_settings();
        EXPECT_EQ(page.history_limit_combo()->currentText(), shown[i]);
        // Opening the page must not write: 75 stays 75 in the file although 100 is shown, and
        // "500" stays a string.
        EXPECT_EQ(stored_settings()["history_limit"], cases[i]);
    }
}

TEST_F(SettingsPageTest, AfterAFailedSaveEachControlShowsWhatIsStoredAndTheError) {
    // A folder in the place of settings.json: it reads as the defaults and cannot be replaced.
    fs::create_directories(app::settings_file());
    auto& page = open_settings();
    // Three controls are changed and three saves fail, which gives the three boxes counted below.
    page.share_reports_check()->click();
    page.open_report_check()->click();
    page.history_limit_combo()->setCurrentIndex(3);
    emit page.history_limit_combo()->activated(3);

    ASSERT_EQ(boxes_.size(), 3u);
    for (const auto& box : boxes_) {
        EXPECT_EQ(box.title, "Settings");
        EXPECT_THAT(box.text.toStdString(), HasSubstr("Could not save settings: "));
    }
    // After a failed save a control returns to what the settings hold, here the defaults.
    // Otherwise the page would show sharing as on while uploads stay off.
    EXPECT_FALSE(page.share_reports_check()->isChecked()) << "sharing stays off, as stored";
    EXPECT_FALSE(upload::ui_copy::uploads_allowed());
    EXPECT_TRUE(page.open_report_check()->isChecked());
    EXPECT_EQ(page.history_limit_combo()->currentText(), "100 scans");
    for (QLabel* error : {page.share_reports_error(), page.open_report_error(), page.history_limit_error()}) {
        // isHidden() reads the label's own flag, so the result does not depend on the window being
        // on screen.
        EXPECT_FALSE(error->isHidden());
        EXPECT_THAT(error->text().toStdString(), HasSubstr("Not saved: "));
    }
    // The folder must also still be empty, because fs::remove() below fails on a folder with
    // content.
    EXPECT_TRUE(fs::is_directory(app::settings_file()));

    // The next save that works takes the line away.
    fs::remove(app::settings_file());
    page.share_reports_check()->click();
    EXPECT_TRUE(page.share_reports_check()->isChecked());
    EXPECT_TRUE(page.share_reports_error()->isHidden());
    EXPECT_EQ(stored_settings()["share_reports"], true);
    // Still the three boxes from before: a save that works opens none.
    EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(SettingsPageTest, ResetAsksThenSavesTheDefaultsWithSharingOff) {
    store_settings({{"share_reports", true}, {"open_report_after_scan", false}, {"history_limit", 500}});
    auto& page = open_settings();
    EXPECT_TRUE(page.share_reports_check()->isChecked());
    EXPECT_EQ(page.history_limit_combo()->currentText(), "500 scans");

    // Answers are used in order, one for each box. This No belongs to the first question, which
    // becomes boxes_[0].
    answers_ = {QMessageBox::No};
    page.reset_defaults_btn()->click();
    EXPECT_EQ(stored_settings()["share_reports"], true);

    // Yes answers the second question, boxes_[1], and Ok closes the confirmation, boxes_[2].
    // Together with the refused one that makes three.
    answers_ = {QMessageBox::Yes, QMessageBox::Ok};
    page.reset_defaults_btn()->click();
    ASSERT_EQ(boxes_.size(), 3u);
    EXPECT_EQ(boxes_[1].title, "Reset to Defaults");
    EXPECT_EQ(boxes_[1].text,
              "Reset all settings to their default values?\n\nReport sharing will be turned off. "
              "Your reports and diagnosis history are not deleted.");
    EXPECT_EQ(boxes_[2].text, "Settings have been reset to their default values.");
    // Sharing is stored as false, not null, so a reset counts as a refusal and not as a question
    // still open.
    EXPECT_EQ(
        stored_settings(),
        (ordered_json{{"share_reports", false}, {"open_report_after_scan", true}, {"history_limit", 100}}));
    EXPECT_FALSE(page.share_reports_check()->isChecked());
    EXPECT_TRUE(page.open_report_check()->isChecked());
    EXPECT_EQ(page.history_limit_combo()->currentText(), "100 scans");
}

TEST_F(SettingsPageTest, TheReportsFolderRowShowsAndOpensTheFolder) {
    auto& page = open_settings();
    // The folder is taken relative to the current directory, so the expected path is worked out
    // here instead of being written down.
    const auto reports = (fs::current_path() / "reports").string();
    EXPECT_EQ(page.reports_folder_label()->text().toStdString(), "Reports folder:  <b>" + reports + "</b>");
    page.open_reports_folder_btn()->click();
    // host_ records the paths it is asked to open, so the test can compare them.
    EXPECT_EQ(host_->opened(), std::vector<std::string>{reports});
}

TEST_F(SettingsPageTest, TheConsentQuestionComesOnceAndItsAnswerGatesTheUpload) {
    // Set before the window is made, like the other fixture values that describe the start of the
    // program.
    first_run_ = true;
    auto& window = make_page_window();
    answers_ = {QMessageBox::Yes};
    window.ask_report_sharing_consent();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].title, "Share Diagnostic Reports?");
    EXPECT_EQ(boxes_[0].text,
              "VORQUIL can send your diagnostic reports to our support team so they can help you "
              "faster.\n\nReports include the device model, serial number, hardware details, "
              "installed software and running processes. Show Details lists what each upload sends."
              "\n\nShare reports with VORQUIL support? You can change this any time in Settings.");
    EXPECT_EQ(app::load_settings()["share_reports"], true);
    EXPECT_TRUE(upload::ui_copy::uploads_allowed());

    // The stored answer stops the second question. No further entry in answers_ is prepared for
    // it.
    window.ask_report_sharing_consent();
    EXPECT_EQ(boxes_.size(), 1u) << "answered once, never asked again";
    window.show_settings();
    EXPECT_TRUE(window.page<SettingsPage>()->share_reports_check()->isChecked());
}

TEST_F(SettingsPageTest, TheConsentQuestionShowsWhatEachUploadSends) {
    write_server_config({{"ftp_settings", {{"host", "192.0.2.20"}, {"username", "u"}, {"password", "pw-1"}}}});
    first_run_ = true;
    auto& window = make_page_window();
    for (const bool removed : {false, true}) {
        // The runner below answers No, which settles the question. Writing null again before each
        // round makes the same window ask a second time.
        store_settings({{"share_reports", nullptr}, {"remove_identifiers", removed}});
        QString details;
        window.set_message_box_runner([&details](QMessageBox& box) {
            // The text behind Show Details is read straight from the box, without opening it.
            details = box.detailedText();
            return static_cast<int>(QMessageBox::No);
        });
        window.ask_report_sharing_consent();
        const auto text = details.toStdString();
        SCOPED_TRACE(text);
        // The interface's default configuration uploads by FTP; the engine's by HTTP, with its metadata.
        EXPECT_THAT(text, HasSubstr("A component check or scenario diagnosis:\nWhat will be sent (FTP to "
                                    "ftp://192.0.2.20:21/Reports/"));
        EXPECT_THAT(text, HasSubstr("A full system scan:\nWhat will be sent (HTTP to https://reports.invalid/"));
        EXPECT_THAT(text, HasSubstr("   File PEXLO_UI_Report_"));
        EXPECT_THAT(text, HasSubstr("   Field metadata: size known once the scan has run"));
        // The two sides must agree: the text mentions removed identifiers when the setting is on
        // and leaves it out when it is off.
        EXPECT_EQ(text.find("identifiers removed") != std::string::npos, removed);
    }
}

TEST_F(SettingsPageTest, RemovingIdentifiersIsOffByDefaultSavedAtOnceAndResetTurnsItOff) {
    store_settings({{"share_reports", true}});
    auto& page = open_settings();
    EXPECT_FALSE(page.remove_identifiers_check()->isChecked()) << "a file without the key means off";
    // The kinds it removes come from the redaction's table.
    bool listed = false;
    // Searches the labels below the page for the sentence, so the test does not depend on where
    // the label sits in the layout.
    for (const QLabel* label : page.findChildren<QLabel*>()) {
        listed = listed || label->text().contains(QStringLiteral("placeholders: serial numbers, UUIDs, MAC addresses"));
    }
    EXPECT_TRUE(listed);
    page.remove_identifiers_check()->click();
    // Read back in two ways, from the settings and from what the upload side makes of them, since
    // both have to follow the check box.
    EXPECT_TRUE(app::remove_identifiers(app::load_settings()));
    EXPECT_TRUE(upload::ui_copy::sharing_from_settings().remove_identifiers);
    // Destroys the page, so the reference page is dead from here on. The reopened page can know
    // the value only from the file.
    window_.reset();
    auto& reopened = open_settings();
    EXPECT_TRUE(reopened.remove_identifiers_check()->isChecked());

    answers_ = {QMessageBox::Yes, QMessageBox::Ok};
    reopened.reset_to_defaults();
    EXPECT_FALSE(reopened.remove_identifiers_check()->isChecked());
    EXPECT_FALSE(app::remove_identifiers(app::load_settings()));
}

TEST_F(SettingsPageTest, DontShareOrClosingTheQuestionKeepsReportsOnThisPc) {
    first_run_ = true;
    auto& window = make_page_window();
    // The page is opened before the question, so the last check also covers a page that was
    // already there when the answer came.
    window.show_settings();
    window.page<SettingsPage>()->share_reports_check()->setChecked(false);
    // Replaces the fixture's own runner, so this one has to add to boxes_ itself.
    window.set_message_box_runner([this](QMessageBox& box) {
        boxes_.push_back({box.windowTitle(), box.text()});
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "Share Reports");
        EXPECT_EQ(box.button(QMessageBox::No)->text(), "Don't Share");
        // No is the default button, so pressing Enter without reading does not share anything.
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        // Escape and the window's close button answer with the escape button.
        box.escapeButton()->click();
        // The click finishes the box and sets its result, which stands in for the value exec()
        // would return.
        return box.result();
    });
    window.ask_report_sharing_consent();
    ASSERT_EQ(boxes_.size(), 1u);
    // Closing the question is stored as a refusal, false, and does not leave it open as null.
    EXPECT_EQ(app::load_settings()["share_reports"], false);
    EXPECT_FALSE(upload::ui_copy::uploads_allowed());
    EXPECT_FALSE(window.page<SettingsPage>()->share_reports_check()->isChecked());
}

TEST_F(SettingsPageTest, WithoutAutomaticUploadTheQuestionNeverComes) {
    // With automatic upload off there is nothing to agree to, so the question must not come even
    // on a first run.
    write_server_config({{"auto_upload", false}});
    first_run_ = true;
    auto& window = make_page_window();
    window.ask_report_sharing_consent();
    EXPECT_THAT(boxes_, IsEmpty());
    // There is no file at this point, so this null is the default value. The check below confirms
    // that asking wrote nothing.
    EXPECT_TRUE(app::load_settings()["share_reports"].is_null());
    EXPECT_FALSE(fs::exists(app::settings_file()));
}

TEST_F(SettingsPageTest, TheAboutCardNamesTheProgramAndTheSystem) {
    // Called on the spot, so the replay ends with the lambda and the checks below run outside the
    // recorded system.
    const auto rows = [&] {
        // LOCALAPPDATA has to point at the fixture's own folder. The last row is compared with
        // app::settings_file() after the replay has ended, and both must name the same file.
        testing_support::ReplayGuard replay(ordered_json{
            {"os", "windows"},
            {"env", {{"PROCESSOR_ARCHITECTURE", "AMD64"}, {"LOCALAPPDATA", (data_ / "appdata").string()}}},
            {"registry",
             {{"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
               {{"values",
                 {{"CurrentBuildNumber", "22631"},
                  {"ProductName", "Windows 10 Pro"},
                  {"DisplayVersion", "23H2"},
                  {"UBR", 4317}}}}}}}});
        return get_software_info();
    }();
    QStringList labels;
    for (const auto& row : rows) labels << row.first;
    // The rows are read by index below, so their order is checked first.
    EXPECT_EQ(labels, QStringList({"Application", "Version", "Build date", "Running as administrator",
                                   "Runtime", "Windows", "Settings file"}));
    EXPECT_EQ(rows[0].second, "VORQUIL PEXLO");
    EXPECT_EQ(rows[1].second, "1.0.0");
    EXPECT_EQ(rows[3].second, "No - some checks (battery health, event logs) show limited data");
    EXPECT_THAT(rows[4].second.toStdString(), HasSubstr("Qt 6."));
    // The registry names the product Windows 10 Pro, but build 22631 belongs to Windows 11, so the
    // build decides the name. 22631 and the UBR value 4317 are joined to 22631.4317.
    EXPECT_EQ(rows[5].second, "Windows 11 Pro 23H2 (build 22631.4317) · AMD64");
    EXPECT_EQ(rows[6].second.toStdString(), app::settings_file().string());
}

// Adds a feed server with canned replies, chosen by path, to the Settings page tests.
class UpdateCheckPageTest : public SettingsPageTest {
  protected:
    // Points the page at one path of the local server. The request must be changed before a check
    // starts; the timeout of 3 seconds keeps a hanging reply from stalling the test.
    SettingsPage& page_asking(const std::string& path) {
        store_settings({{"share_reports", false}});
        auto& page = open_settings();
        page.feed_request.url = server_.url(path);
        page.feed_request.timeout = std::chrono::seconds(3);
        return page;
    }
    // Waits for both signs of the end, the enabled button and the released thread, since one may
    // come before the other. The 10 seconds leave room for a request that runs into its timeout of
    // 3.
    static bool finish(SettingsPage& page) {
        return QTest::qWaitFor(
            [&] { return page.check_updates_btn()->isEnabled() && !page.update_check_thread(); }, 10000);
    }

    // Must stay above server_, which is built from its path: members are built in this order and
    // destroyed in reverse, so the folder outlives the server.
    testing_support::TempDir server_folder_;
    // A path that is not listed, such as /missing below, gets HTTP 404. /slow stalls, which keeps
    // a check running long enough to start another.
    testing_support::FeedServer server_{
        server_folder_.path(),
        json{{"/newer", {{"status", 200}, {"body", R"({"version": "1.0.1", "notes": "Faster <scans>"})"}}},
             {"/same", {{"status", 200}, {"body", R"({"version": "1.0"})"}}},
             {"/slow", {{"stall", 1}}}}};
};

TEST_F(UpdateCheckPageTest, ANewerVersionIsAnnouncedWithItsLink) {
    auto& page = page_asking("/newer");
    EXPECT_EQ(page.update_status_label()->text(), "You have VORQUIL PEXLO version <b>1.0.0</b>.");
    page.check_updates_btn()->click();
    // Checked before any event is processed, so these three lines see the state that the click
    // itself left.
    EXPECT_FALSE(page.check_updates_btn()->isEnabled());
    EXPECT_EQ(page.check_updates_btn()->text(), "Checking…");
    EXPECT_EQ(page.update_status_label()->text(), "Contacting the VORQUIL update server…");
    ASSERT_TRUE(finish(page));
    EXPECT_EQ(page.check_updates_btn()->text(), "Check for Updates");
    // The notes come from the server and are put into rich text, so "Faster <scans>" has to appear
    // with &lt; and &gt;.
    EXPECT_EQ(page.update_status_label()->text(),
              "<b style='color:#0053b3'>Version 1.0.1 is available</b> (you have 1.0.0). <a "
              "href='https://www.vorquil.com/'>Download update</a><br><span style='color:#7a7f85'>Faster "
              "&lt;scans&gt;</span>");
    // Sends the signal that a click on the link would send; host_ then holds the address.
    emit page.update_status_label()->linkActivated("https://www.vorquil.com/");
    EXPECT_EQ(host_->opened(), std::vector<std::string>{"https://www.vorquil.com/"});
}

TEST_F(UpdateCheckPageTest, TheSameVersionIsUpToDateAndAnErrorIsToldWithTheReason) {
    auto& page = page_asking("/same");
    page.check_updates_btn()->click();
    ASSERT_TRUE(finish(page));
    // The server says "1.0" and the program is 1.0.0: a missing last part counts as zero, so the
    // two are the same version.
    EXPECT_EQ(page.update_status_label()->text(),
              "<span style='color:#15803d'>✓ You're up to date.</span> Version <b>1.0.0</b> is the latest "
              "release.");

    // The same page is used again, which also shows that a finished check leaves it ready for the
    // next one.
    page.feed_request.url = server_.url("/missing");
    page.check_updates_btn()->click();
    ASSERT_TRUE(finish(page));
    EXPECT_EQ(page.update_status_label()->text(),
              "<span style='color:#b45309'>Couldn't check for updates: the update server returned HTTP "
              "404.</span><br>"
              "You have version <b>1.0.0</b>. Please try again later or contact <a "
              "href='https://www.vorquil.com/request-help/'>VORQUIL support</a>.");
    EXPECT_TRUE(page.check_updates_btn()->isEnabled());
}

TEST_F(UpdateCheckPageTest, OnlyOneCheckRunsAtATime) {
    auto& page = page_asking("/slow");
    page.check_for_updates();
    // Kept only to compare addresses while the first check is still running.
    QThread* first = page.update_check_thread();
    ASSERT_NE(first, nullptr);
    page.check_for_updates();
    // The second call must neither replace the thread nor start another. The server's count below
    // confirms it with a single request.
    EXPECT_EQ(page.update_check_thread(), first);
    EXPECT_EQ(window_->running_threads().size(), 1u);
    ASSERT_TRUE(finish(page));
    EXPECT_EQ(server_.requests().size(), 1u);
    EXPECT_EQ(page.update_check_worker(), nullptr) << "worker and thread are released when the check ends";
}

// The page as a user sees it. With PEXLO_SETTINGS_SCREENSHOT set, the picture is written there
// (docs/settings-page.png is made this way).
// A ticked box is filled blue with a white tick inside; an unticked one has no blue at all.
TEST_F(SettingsPageTest, ATickedBoxShowsItsTick) {
    store_settings({{"share_reports", false}, {"open_report_after_scan", true}});
    auto& page = open_settings();
    window_->resize(1360, 840);
    window_->show();
    // Lets the window paint before a widget is grabbed.
    QTest::qWait(50);
    const QColor blue(BLUE);
    // Adds up the differences of the three channels and allows less than 40, so slightly blended
    // edge pixels still count as the same colour.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    };
    // blue is the area of the rectangle around the blue pixels, not their number.
    // white_inside_blue counts single pixels.
    struct Drawn {
        int blue = 0;
        int white_inside_blue = 0;
    };
    const auto drawn_box = [&](QCheckBox* check) {
        const QImage image = check->grab().toImage();
        QRect filled;
        // Looks only at the left part, at most twice as wide as the widget is high, where the box
        // is drawn; the rest of a long label is left out.
        for (int x = 0; x < std::min(image.width(), image.height() * 2); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                // Grows the rectangle to take in this pixel. It starts out null, and uniting a
                // null rectangle with another gives the other.
                if (near(image.pixelColor(x, y), blue)) filled |= QRect(x, y, 1, 1);
            }
        }
        Drawn out;
        out.blue = filled.isNull() ? 0 : filled.width() * filled.height();
        // Cuts 3 pixels from each side to leave out the rounded edge, where light background could
        // pass for the tick. Without blue the rectangle turns inside out, its left at 3 and its
        // right at -4, so the loops do not run.
        const QRect inside = filled.adjusted(3, 3, -3, -3);
        for (int x = inside.left(); x <= inside.right(); ++x) {
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                out.white_inside_blue += qGray(image.pixel(x, y)) > 235 ? 1 : 0;
        }
        return out;
    };
    const Drawn on = drawn_box(page.open_report_check());
    EXPECT_GT(on.blue, 0) << "the ticked box is filled";
    EXPECT_GT(on.white_inside_blue, 3) << "and carries its tick";
    // One blue pixel would already give an area of 1, so this means no blue at all in the searched
    // part.
    EXPECT_EQ(drawn_box(page.share_reports_check()).blue, 0) << "the unticked box is not filled";
}

TEST_F(SettingsPageTest, RendersTheThreeCardsAt1360x840WithACleanSelector) {
    store_settings({{"share_reports", true}, {"open_report_after_scan", true}, {"history_limit", 250}});
    // Set before the page is opened, so the window is built with these profile values.
    profile_extras_ = {{"executable", QCoreApplication::applicationFilePath().toStdString()},
                       {"platform", {{"release", "6.1.0-28-amd64"}}}};
    auto& page = open_settings();
    window_->resize(1360, 840);
    window_->show();
    QTest::qWait(50);
    EXPECT_TRUE(page.isVisible());
    // Taken here, before the checks on the selector, and saved at the end of the test if a picture
    // is wanted.
    const QPixmap shot = window_->grab();

    // The history-limit selector beside its arrow: inside the frame, nothing dark but the arrow itself.
    QComboBox* selector = page.history_limit_combo();
    const QPixmap grabbed = selector->grab();
    const QImage image = grabbed.toImage();
    // In logical pixels, so that QT_SCALE_FACTOR=2 reads the same places.
    const struct {
        const QImage& image;
        qreal ratio;
        // Turns logical into device pixels: with a ratio of 2, the point (10, 5) reads the image
        // at (20, 10).
        QRgb pixel(int x, int y) const { return image.pixel(qRound(x * ratio), qRound(y * ratio)); }
    } drawn{image, grabbed.devicePixelRatio()};
    // The place where the arrow is expected. In a selector 120 wide and 30 high it covers x from
    // 99 to 111 and y from 11 to 19.
    const QRect arrow(selector->width() - 21, selector->height() / 2 - 4, 13, 9);
    int stray = 0;
    // Scans the strip at the right end, leaving out 2 pixels of frame on the outer sides. Anything
    // darker than 200 outside the arrow's place is counted, such as a leftover border or button
    // edge.
    for (int x = selector->width() - 28; x < selector->width() - 2; ++x) {
        for (int y = 2; y < selector->height() - 2; ++y) {
            if (!arrow.contains(x, y) && qGray(drawn.pixel(x, y)) < 200) ++stray;
        }
    }
    EXPECT_EQ(stray, 0) << "dark pixels beside the selector's arrow";
    int arrow_pixels = 0;
    for (int x = arrow.left(); x <= arrow.right(); ++x) {
        // Asks for a darker grey than the check for stray pixels, below 150 instead of 200, so
        // faint edge pixels alone do not count as an arrow.
        for (int y = arrow.top(); y <= arrow.bottom(); ++y) arrow_pixels += qGray(drawn.pixel(x, y)) < 150 ? 1 : 0;
    }
    EXPECT_GT(arrow_pixels, 4) << "the arrow is drawn";

    if (const char* target = std::getenv("PEXLO_SETTINGS_SCREENSHOT")) {
        // A picture that was asked for but cannot be written fails the test, so an old file is not
        // mistaken for a new one.
        ASSERT_TRUE(shot.save(QString::fromLocal8Bit(target), "PNG")) << target;
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
