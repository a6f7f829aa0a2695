// "Record this machine for support" on the Customer Support page, clicked as a user would: a recording
// of a replayed machine by the built executable as the child, the manifest before the upload, the upload
// to a server on 127.0.0.1, and the ways the flow stops (consent, cancel, failures).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <chrono>
#include <iterator>
#include <optional>
#include <regex>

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

// A stand-in for the recording child: a shell script with the profile path as $1 and extra as $2.
SupportRecording::RecordCommand shell_child(const std::string& script, const std::string& extra = "") {
    return [script, extra](const fs::path& profile) {
        return std::vector<std::string>{"/bin/sh", "-c", script, "recorder", profile.string(), extra};
    };
}

// Reports a few steps and writes a small profile, as the child does.
const std::string WRITES_A_PROFILE =
    "for i in 0 1 2; do echo \"[$i/3] Component check $i\"; done; "
    "printf '%s' '{\"os\": \"windows\", \"redacted\": true, \"env\": {\"COMPUTERNAME\": \"computer1\"}}' > \"$1\"; "
    "echo \"Recorded 3 answers, identifiers replaced, to $1\"";

TEST(RecordingProgressTest, ReadsTheChildsProgressLines) {
    struct Case {
        const char* line;
        std::optional<int> percent;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"[0/36] Full scan", 0, "Step 1 of 36: Full scan"},
        {"[18/36] Scenario: Battery Problems Diagnosis\r", 50, "Step 19 of 36: Scenario: Battery Problems Diagnosis"},
        {"[36/36] Done", 100, "Step 36 of 36: Done"},
        {"Recorded 12 answers, identifiers replaced, to /tmp/p.json", std::nullopt, ""},
        {"[3/0] nothing", std::nullopt, ""},
        {"[5/3] past the end", std::nullopt, ""},
        {"[1/3]", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto step = parse_recording_progress(c.line);
        ASSERT_EQ(step.has_value(), c.percent.has_value());
        if (!step) continue;
        EXPECT_EQ(step->percent, *c.percent);
        EXPECT_EQ(step->text, c.text);
    }
}

TEST(RecordingProgressTest, FailureTextIsTheChildsLastWords) {
    struct Case {
        const char* out;
        const char* err;
        int exit_code;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"[0/3] Full scan\n", "The machine could not be recorded: cannot write /x/p.json: Permission denied\n", 1,
         "cannot write /x/p.json: Permission denied"},
        {"", "first\nlast words\n", 1, "last words"},
        {"[0/3] Full scan\nsomething broke\n", "", 1, "something broke"},
        // Where the child was is no reason.
        {"[0/3] Full scan\n", "", 1, "the recording ended with code 1"},
        {"[0/3] Full scan\n", "", -1, "the recording stopped unexpectedly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(recording_failure_text(c.out, c.err, c.exit_code), c.text);
    }
}

class SupportRecordingTest : public PageTest {
  protected:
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

    // The recording runs this child for real; the window's other runs stay replayed.
    void use_child(SupportPage& page, SupportRecording::RecordCommand command) {
        const auto program = command(data_ / "probe.json").front();
        host_->run_for_real = [program](const platform::ProcessRequest& request) {
            return !request.argv.empty() && request.argv.front() == program;
        };
        page.recording->set_record_command(std::move(command));
    }

    fs::path recordings() const { return data_ / "appdata" / "VORQUIL" / "PEXLO" / "recordings"; }

    // Clicks the button and waits until the flow has ended.
    void record_and_wait(SupportPage& page, std::chrono::seconds limit = std::chrono::seconds(60)) {
        QSignalSpy ended(page.recording, &SupportRecording::finished);
        page.record_machine_btn->click();
        EXPECT_FALSE(page.record_machine_btn->isEnabled());
        EXPECT_EQ(page.record_machine_btn->text(), QString::fromUtf8(SupportRecording::RECORDING_TEXT));
        EXPECT_TRUE(window_->scan_active()) << "no diagnosis may run beside a recording";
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
    profile_extras_["env"]["LOCALAPPDATA"] = (data_ / "appdata").string();
    upload::testing::HttpPeer peer(peer_folder(), ordered_json::array({{{"status", 200},
                                                                          {"body", R"({"upload_id": "srv-rec-1"})"}}}));
    auto& window = make_page_window("windows");
    configure(peer.url());
    auto& page = open_support(window);
    // The built executable as the child, replaying the same notebook.
    const auto machine = data_ / "notebook.json";
    std::ofstream(machine) << profile_extras_.dump();
    use_child(page, [machine](const fs::path& profile) {
        return std::vector<std::string>{"/usr/bin/env", "PEXLO_MACHINE_PROFILE=" + machine.string(), PEXLO_BINARY,
                                        "--record-profile", profile.string()};
    });
    answers_ = {QStringLiteral("Upload"), QMessageBox::Ok};
    record_and_wait(page, std::chrono::seconds(240));

    ASSERT_EQ(titles(), (std::vector<QString>{"Send the Recording?", "Recording Sent"}));
    const auto question = boxes_[0].text.toStdString();
    EXPECT_THAT(question, HasSubstr("What will be sent (HTTP to " + peer.url() + "), identifiers removed:"));
    EXPECT_THAT(boxes_[1].text.toStdString(), HasSubstr("Upload ID: srv-rec-1"));
    EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("srv-rec-1"));

    // The manifest's file is the profile on disk, and the server received exactly those bytes.
    const std::regex file_line(R"(   File (PEXLO_UI_Report_\S+_machine_profile_\S+\.json): ([0-9]+) bytes)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(question, match, file_line)) << question;
    ASSERT_TRUE(fs::exists(recordings()));
    const auto profile = fs::directory_iterator(recordings())->path();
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
    for (const auto& original : NOTEBOOK_IDENTIFIERS) EXPECT_THAT(received, Not(HasSubstr(original))) << original;

    // The upload log keeps the manifest.
    const auto log = ordered_json::parse(read(data_ / "upload_log.json"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["scan_type"], "machine_profile");
    EXPECT_EQ(log[0]["manifest"]["identifiers_removed"], true);
    EXPECT_EQ(log[0]["manifest"]["files"][0]["bytes"], fs::file_size(profile));
}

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
        window_.reset();
        boxes_.clear();
        first_run_ = c.share.is_null();
        auto& window = make_page_window();
        configure("http://127.0.0.1:9/never", c.share);
        if (!c.auto_upload) {
            std::ofstream(app::app_data_dir() / "server_config.json") << R"({"auto_upload": false})";
        }
        auto& page = open_support(window);
        const auto started = data_ / "started";
        use_child(page, shell_child("touch \"$2\"; " + WRITES_A_PROFILE, started.string()));
        answers_ = {QMessageBox::No, QMessageBox::Ok};
        page.record_machine_btn->click();
        settle();
        EXPECT_EQ(titles(), c.boxes);
        EXPECT_FALSE(fs::exists(started)) << "the recording child was started";
        EXPECT_TRUE(page.record_machine_btn->isEnabled());
        EXPECT_FALSE(window.scan_active());
    }
}

// Gone, or only waiting to be reaped.
bool process_gone(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto state = text.rfind(')');
    return !stat || state == std::string::npos || text.compare(state, 3, ") Z") == 0;
}

TEST_F(SupportRecordingTest, CancelEndsTheChildsTreeAndKeepsNothing) {
    upload::testing::HttpPeer peer(peer_folder(), ordered_json::array({{{"status", 200}, {"body", "{}"}}}));
    auto& window = make_page_window();
    configure(peer.url());
    auto& page = open_support(window);
    // A half-written profile beside the real one, a step under way and a grandchild still running.
    const auto pid_file = data_ / "grandchild.pid";
    use_child(page, shell_child("echo partial > \"$1.tmp\"; sleep 60 & echo $! > \"$2\"; "
                                "echo \"[4/36] Scenario: Battery Problems Diagnosis\"; wait",
                                pid_file.string()));
    QSignalSpy ended(page.recording, &SupportRecording::finished);
    page.record_machine_btn->click();
    EXPECT_TRUE(!page.record_cancel_btn->isHidden());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return page.record_status_label->text() == "Step 5 of 36: Scenario: Battery Problems Diagnosis"; },
        10000))
        << page.record_status_label->text().toStdString();
    int grandchild = 0;
    std::ifstream(pid_file) >> grandchild;
    ASSERT_GT(grandchild, 0);
    page.record_cancel_btn->click();
    ASSERT_TRUE(ended.wait(10000));
    settle();
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].title.toStdString();
    EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("cancelled"));
    EXPECT_FALSE(!page.record_cancel_btn->isHidden());
    EXPECT_TRUE(page.record_machine_btn->isEnabled());
    EXPECT_FALSE(window.scan_active());
    EXPECT_TRUE(peer.requests().empty());
    EXPECT_TRUE(!fs::exists(recordings()) || fs::is_empty(recordings()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return process_gone(grandchild); }, 5000)) << "the child's tree lives on";
}

TEST_F(SupportRecordingTest, FailuresAndRefusalsAreToldAndNothingIsSent) {
    struct Case {
        const char* name;
        SupportRecording::RecordCommand child;
        std::vector<SupportRecordingTest::Answer> answers;
        int status;  // what the server answers
        std::vector<QString> boxes;
        const char* told;  // in the last box
        bool sent;
    };
    const auto works = shell_child(WRITES_A_PROFILE);
    const std::vector<Case> cases = {
        {"the profile cannot be written",
         shell_child("echo '[0/36] Full scan'; "
                     "echo \"The machine could not be recorded: cannot write $1: Permission denied\" >&2; exit 1"),
         {}, 200, {"Recording Failed"}, "This machine could not be recorded: cannot write", false},
        {"the child cannot start",
         [](const fs::path& profile) {
             return std::vector<std::string>{"/nonexistent/pexlo", "--record-profile", profile.string()};
         },
         {}, 200, {"Recording Failed"}, "could not start", false},
        {"the child is killed", shell_child("echo partial > \"$1.tmp\"; echo '[1/36] Full scan'; kill -KILL $$"), {},
         200, {"Recording Failed"}, "stopped unexpectedly", false},
        {"the child writes no profile", shell_child("echo '[0/3] Full scan'"), {}, 200, {"Recording Failed"},
         "without writing the profile", false},
        {"kept here", works, {QStringLiteral("Keep It Here")}, 200, {"Send the Recording?"}, "Send it to", false},
        {"the server refuses", works, {QStringLiteral("Upload"), QMessageBox::Ok}, 403,
         {"Send the Recording?", "Upload Failed"}, "Server error: 403", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        boxes_.clear();
        const auto folder = peer_folder() / c.name;
        upload::testing::HttpPeer peer(folder, ordered_json::array({{{"status", c.status}, {"body", "no"}}}));
        auto& window = make_page_window();
        configure(peer.url());
        auto& page = open_support(window);
        use_child(page, c.child);
        answers_.assign(c.answers.begin(), c.answers.end());
        record_and_wait(page);
        EXPECT_EQ(titles(), c.boxes);
        if (c.boxes == std::vector<QString>{"Recording Failed"}) {
            EXPECT_TRUE(!fs::exists(recordings()) || fs::is_empty(recordings())) << "a failed recording was kept";
        }
        if (!boxes_.empty()) {
            EXPECT_THAT(boxes_.back().text.toStdString(), HasSubstr(c.told));
        }
        EXPECT_EQ(peer.requests().size(), c.sent ? 1u : 0u);
        if (c.sent || c.answers.size() == 1) {
            EXPECT_THAT(page.record_status_label->text().toStdString(), HasSubstr("kept at"));
        }
    }
}

}  // namespace
}  // namespace pexlo::ui::testing
