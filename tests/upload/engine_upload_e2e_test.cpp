// The built engine uploads its report to a server configured through PEXLO_CONFIG_FILE, as the window
// starts it when the user agreed to share reports.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "peers.h"

namespace pexlo::upload::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// Starts the built program as a separate process and compares three views of one upload: what the
// peer received, what the engine printed and what it left in its folder.
class EngineUpload : public UploadWorld {
  protected:
    // Writes a configuration that points at the peer, then runs the engine to its end and returns
    // its exit code and output.
    platform::ProcessResult run_engine(const HttpPeer& peer) {
        Json config = Json::object();
        config["upload_url"] = peer.url();
        config["api_key"] = API_KEY;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the engine opens it.
        std::ofstream(temp_ / "engine_config.json") << config.dump(2);

        auto request = platform::ProcessRequest::args({PEXLO_EXECUTABLE, "--scan-engine"});
        // The engine's reports and diagnosis_logs folders are relative to its working directory,
        // and the tests look for them under program_.
        request.working_directory = program_;
        request.timeout = 600s;
        // The engine prints emoji that the tests compare literally, so its output must be decoded
        // as UTF-8.
        request.decoding = platform::Decoding::Utf8;
        request.environment = {{"PEXLO_AUTO_UPLOAD", "1"},
                               {"PEXLO_CONFIG_FILE", (temp_ / "engine_config.json").string()},
                               {"PEXLO_OPEN_REPORT", "0"}};
        return platform::make_native_host()->run(request);
    }

    // Returns the first HTML file found, or an empty path if there is none. The directory order is
    // unspecified, so this relies on a single report per test; a reports folder that does not
    // exist makes the iterator throw.
    fs::path the_report() const {
        for (const auto& entry : fs::directory_iterator(program_ / "reports")) {
            if (entry.path().extension() == ".html") return entry.path();  // not the scan data beside it
        }
        return {};
    }
};

TEST_F(EngineUpload, FullScanUploadsItsReportWithTheSystemSection) {
    HttpPeer peer(peer_ / "http",
                  Json::array({Json{{"status", 200}, {"body", R"({"view_url": "https://view.test/9"})"}}}));
    const auto run = run_engine(peer);
    ASSERT_EQ(run.status, platform::ProcessStatus::Exited) << run.error_text;
    ASSERT_EQ(run.exit_code, 0) << run.err;

    const auto requests = peer.requests();
    ASSERT_EQ(requests.size(), 1u) << run.out;
    EXPECT_EQ(requests[0]["headers"]["Authorization"], "Bearer " + API_KEY);
    // The metadata travels as a text field of the form and holds JSON itself, so it needs a parse
    // of its own.
    const auto metadata = Json::parse(requests[0]["fields"]["metadata"].get<std::string>());
    EXPECT_EQ(metadata["scan_type"], "full");
    EXPECT_THAT(metadata["upload_id"].get<std::string>(), StartsWith("PEXLO_full_"));
    ASSERT_TRUE(metadata.contains("system_info"));
    EXPECT_TRUE(metadata["system_info"].is_object());
    // The uploaded copy must equal the report on disk in full, not just have its name.
    EXPECT_EQ(read_text(requests[0]["files"][0]["saved"].get<std::string>()), read_text(the_report()));

    EXPECT_THAT(run.out, HasSubstr("UPLOADING REPORT TO SERVER\n" + std::string(50, '=') + "\n"));
    EXPECT_THAT(run.out,
                HasSubstr("\n✅ SUCCESS: Report uploaded successfully\n🌐 Online Report: https://view.test/9\n"
                          "📊 Upload ID: " +
                          metadata["upload_id"].get<std::string>() + "\n"));
    EXPECT_THAT(run.out, HasSubstr("Open the file in your browser to view the detailed report."));
    const auto log = log_of("diagnosis_logs/upload_history.json");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["upload_success"], true);
    // The log keeps the path relative to the working directory, with the platform's own separator.
    EXPECT_EQ(log[0]["report_file"], (fs::path("reports") / the_report().filename()).string());
    for (const auto& secret : {API_KEY, FTP_PASSWORD}) {
        EXPECT_EQ(run.out.find(secret), std::string::npos);
        EXPECT_EQ(run.err.find(secret), std::string::npos);
    }
}

// A refused upload is reported to the user but does not turn a completed scan into a failed run.
TEST_F(EngineUpload, FailedUploadKeepsExitCodeZero) {
    // The placeholder makes the peer send the received authorization back in its error body. The
    // engine prints that body, so the key has to be masked there too: "Bearer ***" in the expected
    // text.
    HttpPeer peer(peer_ / "http", Json::array({Json{{"status", 500}, {"body", "down for {authorization}"}}}));
    const auto run = run_engine(peer);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // Error 500 is tried three times before the engine gives up.
    EXPECT_EQ(peer.requests().size(), 3u);
    EXPECT_THAT(
        run.out,
        HasSubstr("\n❌ UPLOAD FAILED: Server error 500: down for Bearer ***\n📁 Report saved locally only\n"));
    EXPECT_EQ(run.out.find(API_KEY), std::string::npos);
}

}  // namespace
}  // namespace pexlo::upload::testing
