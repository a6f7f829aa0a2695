// "Record this machine for support" on the Customer Support page, clicked as a user would: a recording
// of a replayed machine, the manifest before the upload, the upload to a server on 127.0.0.1, and the
// ways the flow stops (consent, cancel, failures).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <regex>
#include <thread>

#include "app/paths.h"
#include "page_fixture.h"
#include "ui/support/support_page.h"
#include "upload/peers.h"

namespace pexlo::ui::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using ::testing::HasSubstr;
using ::testing::Not;

// The identifiers of the replayed notebook (tests/fixtures/machines/win11-notebook.json).
const std::vector<std::string> NOTEBOOK_IDENTIFIERS = {"ADA-NB-0042", "ADA_NB_0042", "Users\\\\ada", "Users/ada"};

// Writes a small profile and reports a few steps, as a recording does.
record::RecordResult fake_recording(const fs::path& path, const record::RecordProgressCallback& progress,
                                    int steps = 3, std::chrono::milliseconds pause = {}) {
    record::RecordResult result;
    try {
        for (int i = 0; i < steps; ++i) {
            // The callback runs before the pause and may throw. A throw leaves the loop at once,
            // so the handler below returns with an error text and the write further down is never
            // reached.
            progress({"Component check " + std::to_string(i + 1), i, steps});
            std::this_thread::sleep_for(pause);
        }
    } catch (const std::exception& e) {
        // The real recording turns a failing step callback into its error text.
        result.error_text = std::string("the recording failed: ") + e.what();
        return result;
    }
    // The profile is written only after the last step, so a recording stopped on the way leaves no
    // file. The temporary stream closes at the end of the statement, which means the content is on
    // disk before the result names its path.
    std::ofstream(path) << R"({"os": "windows", "redacted": true, "env": {"COMPUTERNAME": "computer1"}})";
    result.ok = true;
    result.path = path;
    result.redacted = true;
    return result;
}

// Drives the support page through its buttons. A test makes a window, calls configure for the
// server and the sharing choice, opens the page, fills answers_ for the message boxes and clicks;
// boxes_ then holds the boxes that appeared, in order.
class SupportRecordingTest : public PageTest {
  protected:
    // The sharing choice is JSON rather than a bool because it has three states: true, false, and
    // null for a user who has not been asked yet. Both files are replaced on each call, so a loop
    // over cases can configure each one afresh.
    void configure(const std::string& url, const ordered_json& share = true) {
        fs::create_directories(app::app_data_dir());
        std::ofstream(app::app_data_dir() / "server_config.json")
            << ordered_json{{"upload_method", "http"}, {"upload_url", url}, {"api_key", "Key-5d1e-gui"},
                            {"max_retries", 1}}
                   .dump();
        std::ofstream(app::settings_file()) << ordered_json{{"share_reports", share}}.dump();
    }

    SupportPage& open_support(VorquilUi& window) {
        window.show_customer_support();
        return *window.page<SupportPage>();
    }

    // Clicks the button and waits until the flow has ended.
    void record_and_wait(SupportPage& page, std::chrono::seconds limit = std::chrono::seconds(60)) {
        // The spy must exist before the click. Its wait counts only signals that arrive after the
        // wait begins, so this helper suits flows that end later through the event loop, not ones
        // that finish inside the click itself.
        QSignalSpy ended(page.recording, &SupportRecording::finished);
        page.record_machine_btn->click();
        // click() runs its handlers before it returns, so these checks see the state at the very
        // start of the flow: button locked, its text changed, and the window marked as busy.
        EXPECT_FALSE(page.record_machine_btn->isEnabled());
        EXPECT_EQ(page.record_machine_btn->text(), QString::fromUtf8(SupportRecording::RECORDING_TEXT));
        EXPECT_TRUE(window_->scan_active()) << "no diagnosis may run beside a recording";
        // A failed ASSERT leaves only this helper, not the test that called it. After a timeout
        // the caller still runs its own checks, and their failures are then consequences of this
        // one.
        ASSERT_TRUE(ended.wait(static_cast<int>(std::chrono::milliseconds(limit).count()))) << "the flow did not end";
        settle();
        EXPECT_TRUE(page.record_machine_btn->isEnabled());
        EXPECT_EQ(page.record_machine_btn->text(), QStringLiteral("Record This Machine"));
        EXPECT_FALSE(window_->scan_active());
    }

    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const auto& box : boxes_) out.push_back(box.title);
        return out;
    }

    fs::path peer_folder() const { return data_ / "peer"; }
};

TEST_F(SupportRecordingTest, RecordsAReplayedMachineShowsTheManifestAndUploadsIt) {
    // The replayed notebook, with the data folder of this test.
    std::ifstream in(std::string(PEXLO_SOURCE_DIR) + "/tests/fixtures/machines/win11-notebook.json");
    profile_extras_ = ordered_json::parse(in);
    // Replaces the notebook's own local application data folder. This is what makes the recording
    // land under data_/appdata, where the test looks for it further down.
    profile_extras_["env"]["LOCALAPPDATA"] = (data_ / "appdata").string();
    upload::testing::HttpPeer peer(peer_folder(), ordered_json::array({{{"status", 200},
                                                                          {"body", R"({"upload_id": "srv-rec-1"})"}}}));
    auto& window = make_page_window("windows");
    configure(peer.url());
    auto& page = open_support(window);
    // Answers are given in the order the boxes appear: the first sends the recording, the second
    // closes the box that reports the upload ID.
    answers_ = {QStringLiteral("Upload"), QMessageBox::Ok};
    // No recorder is set here, so the page's own recording runs against the replayed machine. That
    // is why the limit is 240 seconds instead of the usual 60.
    record_and_wait(page, std::chrono::seconds(240));

    ASSERT_EQ(titles(), (std::vector<QString>{"Send the Recording?", "Recording Sent"}));
    const auto question = boxes_[0].text.toStdString();
    EXPECT_THAT(question, HasSubstr("What will be sent (HTTP to " + peer.url() + "), identifiers removed:"));
    EXPECT_THAT(boxes_[1].text.toStdString(), HasSubstr("Upload ID: srv-rec-1"));
    EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("srv-rec-1"));

    // The manifest's file is the profile on disk, and the server received exactly those bytes.
    const std::regex file_line(R"(   File (PEXLO_UI_Report_\S+_machine_profile_\S+\.json): ([0-9]+) bytes)");
    // The match keeps iterators into question, so that string has to stay alive and unchanged
    // while match is used. Group 1 is the file name and group 2 the byte count, both compared
    // below with what the server received.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(question, match, file_line)) << question;
    const auto recordings = data_ / "appdata" / "VORQUIL" / "PEXLO" / "recordings";
    ASSERT_TRUE(fs::exists(recordings));
    const auto profile = fs::directory_iterator(recordings)->path();
    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& file = requests[0]["files"][0];
    EXPECT_EQ(file["filename"], match[1].str());
    EXPECT_EQ(file["size"], std::stoull(match[2]));
    EXPECT_EQ(file["size"], fs::file_size(profile));
    EXPECT_EQ(file["content_type"], "application/json");
    EXPECT_EQ(requests[0]["fields"]["scan_type"], "machine_profile");
    // The replay reads the profile back: it was recorded redacted.
    EXPECT_EQ(ordered_json::parse(read(profile))["redacted"], true);

    // Nothing the server received names the machine or its user.
    std::string received;
    for (const auto& entry : fs::recursive_directory_iterator(peer_folder())) {
        if (entry.is_regular_file()) received += read(entry.path());
    }
    // The C++ literal with four backslashes holds two, which is how JSON text writes a single one.
    // The search therefore finds a user folder in its escaped form inside the profile, and the
    // forward slash variant covers paths written that way.
    for (const auto& original : NOTEBOOK_IDENTIFIERS) EXPECT_THAT(received, Not(HasSubstr(original))) << original;

    // The upload log keeps the manifest.
    const auto log = ordered_json::parse(read(data_ / "upload_log.json"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["scan_type"], "machine_profile");
    EXPECT_EQ(log[0]["manifest"]["identifiers_removed"], true);
    EXPECT_EQ(log[0]["manifest"]["files"][0]["bytes"], fs::file_size(profile));
}

// Each case lacks one condition for sending, and the flow has to stop before the recorder is
// called, not merely before the upload. The counter in the replaced recorder proves that.
TEST_F(SupportRecordingTest, WithoutConsentNothingIsRecorded) {
    struct Case {
        const char* name;
        ordered_json share;
        bool auto_upload;
        std::vector<QString> boxes;
    };
    const std::vector<Case> cases = {
        {"sharing off", false, true, {"Record This Machine"}},
        // Not asked yet: the sharing question comes first; "Don't Share" ends the flow.
        {"not asked, then refused", nullptr, true, {"Share Diagnostic Reports?", "Record This Machine"}},
        {"no uploads configured", true, false, {"Record This Machine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window of the previous case goes first, then its boxes, so that titles() reports
        // this case alone. first_run_ is set before the new window is made and is true only for
        // the case whose sharing choice is null.
        window_.reset();
        boxes_.clear();
        first_run_ = c.share.is_null();
        auto& window = make_page_window();
        configure("http://127.0.0.1:9/never", c.share);
        if (!c.auto_upload) {
            // Opening the stream truncates the file, so this replaces everything configure wrote,
            // address included, and leaves only the switch that turns uploads off.
            std::ofstream(app::app_data_dir() / "server_config.json") << R"({"auto_upload": false})";
        }
        auto& page = open_support(window);
        // Atomic, so that the count is well defined whichever thread the page runs the recorder
        // on.
        std::atomic<int> recordings = 0;
        page.recording->set_recorder([&](const fs::path& path, const record::RecordProgressCallback& progress) {
            ++recordings;
            return fake_recording(path, progress);
        });
        // One list serves all the cases. In the second one, No goes to the sharing question and Ok
        // to the box after it.
        answers_ = {QMessageBox::No, QMessageBox::Ok};
        page.record_machine_btn->click();
        settle();
        EXPECT_EQ(titles(), c.boxes);
        EXPECT_EQ(recordings, 0);
        EXPECT_TRUE(page.record_machine_btn->isEnabled());
        EXPECT_FALSE(window.scan_active());
    }
}

TEST_F(SupportRecordingTest, CancelStopsTheRecordingAndKeepsNothing) {
    upload::testing::HttpPeer peer(peer_folder(), ordered_json::array({{{"status", 200}, {"body", "{}"}}}));
    auto& window = make_page_window();
    configure(peer.url());
    auto& page = open_support(window);
    // 500 steps of 10 ms take at least 5 seconds, which leaves time to cancel in the middle.
    // Should the cancel have no effect, the recording would complete and the question about
    // sending it would show up in boxes_.
    page.recording->set_recorder([](const fs::path& path, const record::RecordProgressCallback& progress) {
        return fake_recording(path, progress, 500, std::chrono::milliseconds(10));
    });
    QSignalSpy ended(page.recording, &SupportRecording::finished);
    page.record_machine_btn->click();
    // isHidden reports whether the button itself was hidden. isVisible would also depend on its
    // parents being on screen.
    EXPECT_TRUE(!page.record_cancel_btn->isHidden());
    // Waits for the first reported step, so the cancel reaches a recording that is already running
    // and not one still about to start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.record_status_label->text().startsWith("Step "); }, 10000));
    page.record_cancel_btn->click();
    ASSERT_TRUE(ended.wait(10000));
    settle();
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].title.toStdString();
    EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("cancelled"));
    EXPECT_FALSE(!page.record_cancel_btn->isHidden());
    EXPECT_TRUE(page.record_machine_btn->isEnabled());
    EXPECT_FALSE(window.scan_active());
    EXPECT_TRUE(peer.requests().empty());
    // Both outcomes count as nothing kept: the folder was never made, or it was made and is empty.
    const auto recordings = data_ / "appdata" / "VORQUIL" / "PEXLO" / "recordings";
    EXPECT_TRUE(!fs::exists(recordings) || fs::is_empty(recordings));
}

TEST_F(SupportRecordingTest, FailuresAndRefusalsAreToldAndNothingIsSent) {
    struct Case {
        const char* name;
        std::function<record::RecordResult(const fs::path&, const record::RecordProgressCallback&)> recorder;
        std::vector<SupportRecordingTest::Answer> answers;
        int status;  // what the server answers
        std::vector<QString> boxes;
        const char* told;  // in the last box
        bool sent;
    };
    const auto fails_to_write = [](const fs::path& path, const record::RecordProgressCallback&) {
        record::RecordResult result;
        result.error_text = "cannot write " + path.string() + ": Permission denied";
        return result;
    };
    // The return type must be spelled out. A lambda that only throws is deduced to return void,
    // and that would not convert to the recorder type in Case.
    const auto throws = [](const fs::path&, const record::RecordProgressCallback&) -> record::RecordResult {
        throw std::runtime_error("the recording host could not start");
    };
    const auto works = [](const fs::path& path, const record::RecordProgressCallback& progress) {
        return fake_recording(path, progress);
    };
    // The first two cases fail before there is anything to send, so they need no answers. The
    // third declines at the question, and the fourth agrees but gets status 403 from the server,
    // so its request is counted although the upload fails.
    const std::vector<Case> cases = {
        {"the profile cannot be written", fails_to_write, {}, 200, {"Recording Failed"}, "Permission denied", false},
        {"the recording throws", throws, {}, 200, {"Recording Failed"}, "could not start", false},
        {"kept here", works, {QStringLiteral("Keep It Here")}, 200, {"Send the Recording?"}, "Send it to", false},
        {"the server refuses", works, {QStringLiteral("Upload"), QMessageBox::Ok}, 403,
         {"Send the Recording?", "Upload Failed"}, "Server error: 403", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        boxes_.clear();
        // Each case gets a folder and a peer of its own, so the request count below cannot include
        // an earlier case.
        const auto folder = peer_folder() / c.name;
        upload::testing::HttpPeer peer(folder, ordered_json::array({{{"status", c.status}, {"body", "no"}}}));
        auto& window = make_page_window();
        configure(peer.url());
        auto& page = open_support(window);
        page.recording->set_recorder(c.recorder);
        answers_.assign(c.answers.begin(), c.answers.end());
        record_and_wait(page);
        EXPECT_EQ(titles(), c.boxes);
        if (!boxes_.empty()) {
            EXPECT_THAT(boxes_.back().text.toStdString(), HasSubstr(c.told));
        }
        EXPECT_EQ(peer.requests().size(), c.sent ? 1u : 0u);
        // Picks the cases in which a recording exists but was not delivered: the refused upload
        // through sent, and the declined one through its single answer. The status line must then
        // say where the file is. The two failed recordings have no answers and are skipped.
        if (c.sent || c.answers.size() == 1) {
            EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("kept at"));
        }
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
