#include "platform/replay/replay_host.h"

#include <gtest/gtest.h>

#include "support/replay.h"

namespace pexlo::platform {
namespace {

using nlohmann::ordered_json;

ReplayHost profile_host() {
    return ReplayHost(ordered_json::parse(R"({
      "os": "windows",
      "env": {"LOCALAPPDATA": "C:\\Users\\ada\\AppData\\Local"},
      "commands": [
        {"argv": ["sc", "query", "WlanSvc"], "stdout": ["SERVICE_NAME: WlanSvc", "STATE : 4 RUNNING"]},
        {"command_line": "netsh advfirewall show allprofiles", "stdout": "State ON", "exit_code": 1},
        {"contains": ["Get-PhysicalDisk", "MediaType"], "stdout": "[]"},
        {"contains": "Get-WmiObject", "timeout": true},
        {"argv": ["netsh", "wlan", "show", "interfaces"], "stdout_base64": "U1NJRDogQ2Fm6Q=="}
      ]})"));
}

TEST(ReplayHost, AnswersByArgvLineOrFragments) {
    auto host = profile_host();
    EXPECT_EQ(host.os(), OsKind::Windows);
    EXPECT_EQ(host.env("LOCALAPPDATA"), "C:\\Users\\ada\\AppData\\Local");
    EXPECT_EQ(host.env("HOME"), std::nullopt);

    EXPECT_EQ(host.run(ProcessRequest::args({"sc", "query", "WlanSvc"})).out,
              "SERVICE_NAME: WlanSvc\r\nSTATE : 4 RUNNING");
    const auto firewall = host.run(ProcessRequest::shell("netsh advfirewall show allprofiles"));
    EXPECT_EQ(firewall.exit_code, 1);
    EXPECT_EQ(host.run(ProcessRequest::args({"powershell", "-Command", "Get-PhysicalDisk | select MediaType"})).out,
              "[]");
    EXPECT_EQ(host.run(ProcessRequest::shell("Get-WmiObject x")).status, ProcessStatus::TimedOut);
    EXPECT_EQ(host.run(ProcessRequest::args({"sc", "query"})).status, ProcessStatus::StartFailed);
    EXPECT_EQ(host.runs().size(), 5u);
}

TEST(ReplayHost, RecordedBytesAreDecodedAsRequested) {
    auto host = profile_host();
    auto request = ProcessRequest::args({"netsh", "wlan", "show", "interfaces"});
    request.decoding = Decoding::Utf8ElseAnsi;
    EXPECT_EQ(host.run(request).out, "SSID: Café");
    request.decoding = Decoding::Utf8;
    request.errors = DecodeErrors::Strict;
    EXPECT_EQ(host.run(request).status, ProcessStatus::DecodeFailed);
}

TEST(ReplayHost, BadProfilesAreReportedWithTheirName) {
    EXPECT_THROW(ReplayHost(ordered_json{{"os", "beos"}}), std::runtime_error);
    try {
        ReplayHost::from_file("/nonexistent/profile.json");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/profile.json"), std::string::npos);
    }
}

TEST(ReplayHost, ShippedProfilesLoad) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(PEXLO_FIXTURES_DIR) + "/machines")) {
        EXPECT_NO_THROW(ReplayHost::from_file(entry.path())) << entry.path();
    }
}

}  // namespace
}  // namespace pexlo::platform
