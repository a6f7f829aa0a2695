// The engine pipeline's upload step: its banner and outcome lines around a real upload.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/upload_step.h"
#include "peers.h"

namespace pexlo::upload::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

// Runs the engine's upload step against a scripted HTTP peer and compares the captured output with
// the expected lines. Each test queues one reply, points the configuration at the peer through the
// fixture's configure, sets PEXLO_AUTO_UPLOAD and then runs the step. The printed lines and the
// peer's recorded requests are the two results examined.
const std::string RULE(50, '=');

class UploadStep : public UploadWorld {
  protected:
    // The API key written here is also one of the secrets that the base fixture's TearDown looks
    // for in the output and in written files.
    void configure(const HttpPeer& peer) {
        Json config = Json::object();
        config["upload_url"] = peer.url();
        config["api_key"] = API_KEY;
        config["auto_upload"] = false;  // the variable decides, not the file
        write_config(config);
    }
};

TEST_F(UploadStep, WithoutTheVariableTheReportStaysLocal) {
    HttpPeer peer(peer_ / "http", Json::array({Json{{"status", 200}, {"body", "{}"}}}));
    configure(peer);
    // An empty optional stands for no value at all; "0" and "off" must have the same effect.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("0"), std::optional<std::string>("off")}) {
        set_env("PEXLO_AUTO_UPLOAD", value);
        engine::run_upload_step(write_report("r.html", "<html/>"), "full", Json::object());
    }
    // Captured output accumulates over the loop, so three runs leave three lines, and an exact
    // match also rules out a banner.
    EXPECT_THAT(printed_lines(), ElementsAre("📁 Report saved locally (auto-upload disabled)",
                                             "📁 Report saved locally (auto-upload disabled)",
                                             "📁 Report saved locally (auto-upload disabled)"));
    EXPECT_TRUE(peer.requests().empty());
}

TEST_F(UploadStep, SuccessLines) {
    HttpPeer peer(peer_ / "http",
                  Json::array({Json{{"status", 200}, {"body", R"({"view_url": "https://view.test/r/1"})"}}}));
    configure(peer);
    // The padding and the capital letter are deliberate: the value must still count as yes.
    set_env("PEXLO_AUTO_UPLOAD", " Yes ");
    engine::run_upload_step(write_report("r.html", "<html/>"), "full", Json{{"serial_number", "VQ-1"}});

    const auto lines = printed_lines();
    // Fatal, because the checks below index up to lines[17].
    ASSERT_EQ(lines.size(), 18u) << printed();
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                ElementsAre("", RULE, "UPLOADING REPORT TO SERVER", RULE));
    // The manifest comes before anything is sent.
    EXPECT_EQ(lines[4], "What will be sent (HTTP to " + peer.url() + "):");
    // The content "<html/>" is 7 characters long, and the file written as r.html is announced as
    // report.html.
    EXPECT_EQ(lines[5], "   File report.html: 7 bytes");
    EXPECT_EQ(lines[9], "Uploading report to server...");
    EXPECT_EQ(lines[14], "✅ SUCCESS: Report uploaded successfully");
    EXPECT_EQ(lines[15], "🌐 Online Report: https://view.test/r/1");
    // The scan type "full" and the serial number "VQ-1" come from the call above; the pattern
    // leaves the middle and the digits at the end open.
    EXPECT_THAT(lines[16], MatchesRegex("📊 Upload ID: PEXLO_full_.*_VQ-1_[0-9a-f]{8}_[0-9]{3}"));
    EXPECT_EQ(lines[17], RULE);
    EXPECT_EQ(peer.requests().size(), 1u);
}

TEST_F(UploadStep, FailureLines) {
    HttpPeer peer(peer_ / "http", Json::array({Json{{"status", 401}, {"body", "who?"}}}));
    configure(peer);
    set_env("PEXLO_AUTO_UPLOAD", "1");
    engine::run_upload_step(write_report("r.html", "<html/>"), "full", Json::object());
    const auto lines = printed_lines();
    // Guards the iterator arithmetic below, which steps back three lines from the end.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre("❌ UPLOAD FAILED: Authentication failed - check API key",
                            "📁 Report saved locally only", RULE));
}

}  // namespace
}  // namespace pexlo::upload::testing
