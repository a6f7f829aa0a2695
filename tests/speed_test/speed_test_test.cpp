// The network speed test with its real client against a scripted server on 127.0.0.1: what it prints,
// what it sends, and how refusals, error answers and stalls end it.
#include "speed_test/speed_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/scenarios/extended.h"
#include "platform/host.h"
#include "platform/output.h"
#include "support/feed_server.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;
using testing_support::FeedServer;
using testing_support::TempDir;

// The upload test compares the size the server received with this figure, so the client must send
// exactly 262,144 bytes.
constexpr std::size_t UPLOAD_BYTES = 256 * 1024;
// Twice the 512 KiB that GOOD_SERVER sends, so an ordinary run never reaches the limit and only
// the tests with larger bodies do.
constexpr std::size_t DOWNLOAD_LIMIT = 1024 * 1024;

// A closing line break adds no empty last line, but blank lines in between are kept, so the exact
// lists below would notice a stray one.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Small amounts, so that a test moves kilobytes, not the real test's megabytes.
speed_test::Settings settings_for(const std::string& url, std::chrono::milliseconds timeout = 10s) {
    speed_test::Settings settings;
    settings.url = url;
    settings.upload_bytes = UPLOAD_BYTES;
    settings.max_download_bytes = DOWNLOAD_LIMIT;
    settings.timeout = timeout;
    return settings;
}

// The printed lines of the speed test with this client installed.
std::vector<std::string> run_with_client(const scenarios::SpeedTestClient& client) {
    // The client is installed for the whole program, not passed to the scenario, so it is taken
    // out again below and the next test starts without one.
    scenarios::set_speed_test_client(client);
    std::string text;
    {
        platform::OutputCapture capture;
        scenarios::diagnose_network_speed();
        // The text is copied while the capture is still alive, because the capture ends with this
        // block.
        text = capture.text();
    }
    scenarios::set_speed_test_client({});
    return lines_of(text);
}

// The console speed test with the real client bound to the settings.
std::vector<std::string> run_speed_test(const speed_test::Settings& settings) {
    // Each function holds its own copy of the settings, so none depends on the caller's object.
    // The order is download, upload, ping.
    return run_with_client({
        [settings] { return speed_test::download_bits_per_second(settings); },
        [settings] { return speed_test::upload_bits_per_second(settings); },
        [settings] { return speed_test::ping_milliseconds(settings); },
    });
}

// Maps each path to the answer the server gives. Tests that need a different server change a copy
// through with() and without().
const nlohmann::json GOOD_SERVER = {
    {"/speedtest/download", {{"body_bytes", 512 * 1024}}},
    {"/speedtest/upload", {{"status", 200}, {"body", "{\"ok\": true}"}}},
    {"/speedtest/ping", {{"status", 200}, {"body", "pong"}}},
};

TEST(SpeedTest, MeasuresAgainstTheServerAndPrintsTheFiguresWithTwoDecimals) {
    TempDir dir;
    FeedServer server(dir / "server", GOOD_SERVER);
    // The address ends in a slash here and has none in the failure tests; the paths checked below
    // show that no double slash results.
    const auto lines = run_speed_test(settings_for(server.url("/speedtest/")));
    // Speeds depend on the machine, so only their form is fixed, while the number and order of the
    // lines are exact.
    EXPECT_THAT(lines,
                ElementsAre("=== Network Speed Test ===", "Testing download speed...",
                            MatchesRegex("Download Speed: [0-9]+\\.[0-9][0-9] Mbps"),
                            "Testing upload speed...", MatchesRegex("Upload Speed: [0-9]+\\.[0-9][0-9] Mbps"),
                            MatchesRegex("Ping: [0-9]+(\\.[0-9]+)? ms")));

    // One request per endpoint below the configured address; the upload carries exactly its amount.
    const auto requests = server.requests();
    // The requests are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["path"], "/speedtest/download");
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["path"], "/speedtest/upload");
    // The upload arrives as one file part, whose size leaves out the wrapping of the form around
    // it.
    ASSERT_EQ(requests[1]["files"].size(), 1u);
    EXPECT_EQ(requests[1]["files"][0]["size"], UPLOAD_BYTES);
    EXPECT_EQ(requests[2]["method"], "GET");
    EXPECT_EQ(requests[2]["path"], "/speedtest/ping");
}

TEST(SpeedTest, TheFiguresAreMegabitsPerSecondRounded) {
    // Fixed figures make the arithmetic checkable. 12,345,678 / 1,000,000 = 12.345678 is printed
    // as 12.35, and 499,999 gives 0.499999, printed as 0.50. Dividing by 1,048,576 would give
    // 11.77 for the first, so the decimal megabit is what is tested.
    const auto lines =
        run_with_client({[] { return 12'345'678.0; }, [] { return 499'999.0; }, [] { return 23.0; }});
    EXPECT_THAT(lines, ElementsAre("=== Network Speed Test ===", "Testing download speed...",
                                   "Download Speed: 12.35 Mbps", "Testing upload speed...",
                                   "Upload Speed: 0.50 Mbps", MatchesRegex("Ping: 23(\\.0+)? ms")));
}

// The script is taken by value, so the shared constant stays as it is. An existing answer for the
// path is replaced, a new path is added.
nlohmann::json with(nlohmann::json script, const std::string& path, nlohmann::json answer) {
    script[path] = std::move(answer);
    return script;
}

// Works on a copy too. A path that is gone from the script is answered with HTTP 404, which the
// case NoPingEndpoint relies on.
nlohmann::json without(nlohmann::json script, const std::string& path) {
    script.erase(path);
    return script;
}

// A server that sends more than the test reads is measured on what was read: the test stops reading at
// its limit, so a server that would go on (here: stays silent with more announced) never holds it.
TEST(SpeedTest, AServerSendingMoreThanTheTestReadsIsTimedOnWhatWasRead) {
    // One byte over the limit is the smallest body that must be cut. The last case announces that
    // extra byte and then stays silent for 30 seconds, far longer than the 5 second time-out used
    // below.
    const struct {
        const char* name;
        nlohmann::json download;
    } cases[] = {
        {"one byte more", {{"body_bytes", DOWNLOAD_LIMIT + 1}}},
        {"four times as much", {{"body_bytes", 4 * DOWNLOAD_LIMIT}}},
        {"more, then silence", {{"body_bytes", DOWNLOAD_LIMIT + 1}, {"then_stall", 30}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FeedServer server(dir / "server", with(GOOD_SERVER, "/speedtest/download", c.download));
        // A client that waited for the rest would end in the time-out's error line.
        const auto lines = run_speed_test(settings_for(server.url("/speedtest/"), 5s));
        // Upload and ping still follow, so breaking off the download does not spoil the requests
        // after it.
        EXPECT_THAT(lines, ElementsAre("=== Network Speed Test ===", "Testing download speed...",
                                       MatchesRegex("Download Speed: [0-9]+\\.[0-9][0-9] Mbps"),
                                       "Testing upload speed...", StartsWith("Upload Speed: "), StartsWith("Ping: ")))
            << c.name;
    }
}

// The transfer keeps exactly the first bytes up to its limit and says so; without being asked to it
// still refuses a longer answer.
TEST(SpeedTest, TheDownloadIsCutAtItsLimitOnlyWhenAsked) {
    TempDir dir;
    FeedServer server(dir / "server", {{"/big", {{"body_bytes", 3 * 1024 * 1024}}}});
    upload::HttpGet request;
    request.url = server.url("/big");
    // The body is 3 MiB and the limit 1 MiB, so two thirds of the answer stay unread.
    request.max_body = DOWNLOAD_LIMIT;
    request.stop_at_max_body = true;
    const auto cut = upload::http_get(request);
    // Stopping at the limit on request counts as success: there is no failure, the status is kept
    // and only the cut flag tells the difference.
    EXPECT_EQ(cut.failure, upload::GetAnswer::Failure::None) << cut.error;
    EXPECT_EQ(cut.status, 200);
    EXPECT_TRUE(cut.cut);
    // The server fills its bodies with the letter x, so this compares both the length and the
    // content of what was kept.
    EXPECT_EQ(cut.body, std::string(DOWNLOAD_LIMIT, 'x'));

    // The flag to stop is still set, but 4 MiB is more than the 3 MiB sent. The body comes whole
    // and must not be marked as cut.
    request.max_body = 4 * 1024 * 1024;
    const auto whole = upload::http_get(request);
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.body.size(), 3u * 1024 * 1024);

    request.max_body = DOWNLOAD_LIMIT;
    // With the flag off the same 1 MiB limit turns from a place to stop into a reason to refuse
    // the answer.
    request.stop_at_max_body = false;
    EXPECT_EQ(upload::http_get(request).failure, upload::GetAnswer::Failure::TooLarge);
}

// How far the run got: the request that failed.
enum class Failed { Download, Upload, Ping };

struct FailureCase {
    const char* name;
    nlohmann::json script;  // null: nothing listens on the port
    std::chrono::milliseconds timeout;
    Failed failed;
    const char* error;  // the whole error line; for a refusal only its start

    // GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
    // instead of a dump of the object's bytes.
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }
};

class SpeedTestFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SpeedTestFailure, PrintsTheErrorLineAndStops) {
    const auto& c = GetParam();
    TempDir dir;
    // Stays empty for the case in which nothing listens. It is declared after dir, so the server
    // is gone before its folder is removed.
    std::optional<FeedServer> server;
    // Starts out as an address nobody answers and is replaced as soon as a scripted server runs.
    std::string url = "http://127.0.0.1:" + std::to_string(testing_support::closed_port()) + "/speedtest";
    if (!c.script.is_null()) {
        server.emplace(dir / "server", c.script);
        url = server->url("/speedtest");
    }
    const auto lines = run_speed_test(settings_for(url, c.timeout));

    // The figures measured before the failure are printed; nothing follows the error line.
    std::vector<::testing::Matcher<std::string>> expected = {"=== Network Speed Test ===",
                                                             "Testing download speed..."};
    // The expected list grows with the progress of the run: a failed download ends after three
    // lines, a failed upload after five and a failed ping after six, the error line included.
    if (c.failed != Failed::Download) {
        expected.push_back(StartsWith("Download Speed: "));
        expected.push_back("Testing upload speed...");
    }
    // The ping has no "Testing" line of its own, so a failed ping shows up right after the upload
    // figure.
    if (c.failed == Failed::Ping) expected.push_back(StartsWith("Upload Speed: "));
    if (c.script.is_null()) {
        // The words after the prefix depend on the system, so the line only has to be longer than
        // the prefix, meaning that some reason is given.
        expected.push_back(
            ::testing::AllOf(StartsWith(c.error), ::testing::SizeIs(::testing::Gt(std::strlen(c.error)))));
    } else {
        // A plain string in a matcher list means equality, so here the complete error line is
        // compared.
        expected.push_back(c.error);
    }
    EXPECT_THAT(lines, ::testing::ElementsAreArray(expected));
}

// Silent for 30 seconds against time-outs of 1 second in the cases below, so the client's own
// limit ends the wait.
const nlohmann::json STALL = {{"stall", 30}};
const nlohmann::json BUSY = {{"status", 503}, {"body", "busy"}};

// Each endpoint is tried with an error answer and, by a stall, with a time-out, to show that the
// same wording comes from all three requests. An empty download is an error of its own even with
// status 200, as there would be nothing to measure. The function at the end turns the names into
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    , SpeedTestFailure,
    ::testing::Values(
        FailureCase{"NothingListens", nullptr, 10s, Failed::Download, "Error running speed test: "},
        FailureCase{"DownloadBusy", with(GOOD_SERVER, "/speedtest/download", BUSY), 10s, Failed::Download,
                    "Error running speed test: the speed-test server answered HTTP 503"},
        FailureCase{"UploadBusy", with(GOOD_SERVER, "/speedtest/upload", BUSY), 10s, Failed::Upload,
                    "Error running speed test: the speed-test server answered HTTP 503"},
        FailureCase{"NoPingEndpoint", without(GOOD_SERVER, "/speedtest/ping"), 10s, Failed::Ping,
                    "Error running speed test: the speed-test server answered HTTP 404"},
        FailureCase{"DownloadStalls", with(GOOD_SERVER, "/speedtest/download", STALL), 1s, Failed::Download,
                    "Error running speed test: the speed-test server did not answer within 1 s"},
        FailureCase{"UploadStalls", with(GOOD_SERVER, "/speedtest/upload", STALL), 1s, Failed::Upload,
                    "Error running speed test: the speed-test server did not answer within 1 s"},
        FailureCase{"PingStalls", with(GOOD_SERVER, "/speedtest/ping", STALL), 1s, Failed::Ping,
                    "Error running speed test: the speed-test server did not answer within 1 s"},
        FailureCase{"DownloadEmpty",
                    with(GOOD_SERVER, "/speedtest/download", {{"status", 200}, {"body", ""}}), 10s,
                    Failed::Download, "Error running speed test: the speed-test server sent nothing"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SpeedTest, WithoutAClientItSaysItIsNotInstalled) {
    // The second client could measure a download, but the scenario must look for all three
    // functions before it prints or starts anything.
    const std::vector<scenarios::SpeedTestClient> clients = {
        {}, {[] { return 1.0; }, nullptr, nullptr},  // a half-installed client is no client
    };
    for (const auto& client : clients) {
        EXPECT_THAT(run_with_client(client),
                    ElementsAre("=== Network Speed Test ===", HasSubstr("not installed")));
    }
}

// Sets an environment variable (or removes it) for the guard's lifetime.
class ScopedEnv {
  public:
    // The old value is copied into a string before the change, because the pointer from getenv
    // need not stay valid after setenv.
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // An empty previous_ means the variable did not exist, so it is removed again and not left
    // behind as an empty one.
    ~ScopedEnv() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, possibly while the first guard is still
    // meant to hold.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the guard; string literals and constants
    // do.
    const char* name_;
    std::optional<std::string> previous_;
};

struct ConfigCase {
    const char* name;
    std::optional<std::string> env;
    std::optional<std::string> config_file;  // server_config.json in the data folder
    // None means that no server is configured, Refused that one is named but cannot be used. The
    // url field is compared only for Url.
    enum { None, Url, Refused } outcome;
    const char* url;
};

class SpeedTestConfigured : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(SpeedTestConfigured, ReadsTheEnvironmentThenTheServerConfiguration) {
    const auto& c = GetParam();
    TempDir dir;
    // Points the data folder at the temporary one, so a configuration file of the real user cannot
    // decide the result.
    ScopedEnv data("LOCALAPPDATA", dir.path().string());
    // Without a value this removes the variable, so one inherited from the calling shell does not
    // override the configuration file under test.
    ScopedEnv url(speed_test::URL_VARIABLE, c.env);
    if (c.config_file) dir.write("VORQUIL/PEXLO/server_config.json", *c.config_file);
    switch (c.outcome) {
        case ConfigCase::None:
            EXPECT_EQ(speed_test::configured(), std::nullopt);
            break;
        case ConfigCase::Url: {
            const auto settings = speed_test::configured();
            // The settings are dereferenced next, so an empty result has to stop the test.
            ASSERT_TRUE(settings.has_value());
            EXPECT_EQ(settings->url, c.url);
            // The real test's amounts and bound, whichever source named the server.
            EXPECT_EQ(settings->max_download_bytes, 32u * 1024 * 1024);
            EXPECT_EQ(settings->upload_bytes, 4u * 1024 * 1024);
            EXPECT_EQ(settings->timeout, 20s);
            break;
        }
        case ConfigCase::Refused:
            // An address that cannot be used must be told apart from having none: it throws, where
            // the None cases return an empty optional.
            EXPECT_THROW(speed_test::configured(), std::runtime_error);
            break;
    }
}

// A variable of blanks counts as not set, and blanks around an address are cut off. A
// configuration file that is not JSON, lacks the key or holds a number there is treated as naming
// no server. Only a text that lacks an http or https scheme is refused, from either source. In
// VariableBeforeConfig both are given and the variable wins.
INSTANTIATE_TEST_SUITE_P(
    , SpeedTestConfigured,
    ::testing::Values(
        ConfigCase{"NothingConfigured", std::nullopt, std::nullopt, ConfigCase::None, ""},
        ConfigCase{"EmptyVariable", "  ", std::nullopt, ConfigCase::None, ""},
        ConfigCase{"ConfigWithoutTheKey", std::nullopt, R"({"upload_method": "http"})", ConfigCase::None, ""},
        ConfigCase{"ConfigValueNotText", std::nullopt, R"({"speed_test_url": 8080})", ConfigCase::None, ""},
        ConfigCase{"ConfigNotJson", std::nullopt, "speed_test_url = http://127.0.0.1:9", ConfigCase::None,
                   ""},
        ConfigCase{"Variable", " http://127.0.0.1:9/speedtest ", std::nullopt, ConfigCase::Url,
                   "http://127.0.0.1:9/speedtest"},
        ConfigCase{"Config", std::nullopt, R"({"speed_test_url": "https://speed.example.test/st"})",
                   ConfigCase::Url, "https://speed.example.test/st"},
        ConfigCase{"VariableBeforeConfig", "http://127.0.0.1:9/from-env",
                   R"({"speed_test_url": "http://127.0.0.1:9/from-config"})", ConfigCase::Url,
                   "http://127.0.0.1:9/from-env"},
        ConfigCase{"FtpVariable", "ftp://127.0.0.1/speedtest", std::nullopt, ConfigCase::Refused, ""},
        ConfigCase{"NoScheme", "127.0.0.1:9/speedtest", std::nullopt, ConfigCase::Refused, ""},
        ConfigCase{"FileInConfig", std::nullopt, R"({"speed_test_url": "file:///etc/hostname"})",
                   ConfigCase::Refused, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The console program measures against the server its environment names, also while it examines a
// recorded machine: the recording describes the machine, not this network's speed-test server.
TEST(SpeedTestProgram, MeasuresAgainstTheServerOfItsEnvironment) {
    TempDir dir;
    // One server answers both rounds, so the recorded round has to reach the same real address as
    // the first one.
    FeedServer server(dir / "server", GOOD_SERVER);
    for (const bool recorded : {false, true}) {
        // Runs the built program as a process of its own, so its start-up, where the client gets
        // installed, is part of the test.
        auto request = platform::ProcessRequest::args({PEXLO_SCENARIOS_EXECUTABLE, "10"});
        request.environment = {{"LOCALAPPDATA", (dir / "appdata").string()},
                               {speed_test::URL_VARIABLE, server.url("/speedtest")},
                               {"PEXLO_CONNECTIVITY_HOST", "127.0.0.1"}};
        // The second round adds only the machine profile; the rest of the request is the same, so
        // a difference in the outcome can come from nothing else.
        if (recorded) {
            request.environment.emplace_back(
                "PEXLO_MACHINE_PROFILE",
                std::string(PEXLO_FIXTURES_DIR) + "/machines/win11-notebook-wifi.json");
        }
        request.working_directory = dir.path();
        request.timeout = 120s;
        request.decoding = platform::Decoding::Utf8;
        const auto result = platform::host().run(request);
        // Exit code and output are judged only for a program that ended by itself, so any other
        // status stops the test here.
        ASSERT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
        EXPECT_EQ(result.exit_code, 0) << result.err;
        // MatchesRegex has to match the whole text, so the groups at both ends take up the other
        // lines. The line breaks around the figure make sure that it stands on a line of its own.
        EXPECT_THAT(result.out, MatchesRegex("(.|\n)*\nDownload Speed: [0-9]+\\.[0-9][0-9] Mbps\n(.|\n)*"))
            << "recorded machine: " << recorded << "\n"
            << result.out;
        EXPECT_THAT(result.out, HasSubstr("\nUpload Speed: ")) << recorded;
    }
}

// A refused address does not end the program: it still exits with 0, names the accepted schemes on
// standard error and runs the scenario as if no client were there.
TEST(SpeedTestProgram, AnUnusableServerAddressIsReportedAndTheTestIsNotInstalled) {
    TempDir dir;
    auto request = platform::ProcessRequest::args({PEXLO_SCENARIOS_EXECUTABLE, "10"});
    request.environment = {{"LOCALAPPDATA", (dir / "appdata").string()},
                           {speed_test::URL_VARIABLE, "ftp://127.0.0.1/speedtest"}};
    request.working_directory = dir.path();
    request.timeout = 120s;
    request.decoding = platform::Decoding::Utf8;
    const auto result = platform::host().run(request);
    ASSERT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The complaint goes to the error stream and the scenario's line to the normal output, so the
    // two are looked for separately.
    EXPECT_THAT(result.err, HasSubstr("http:// or https://"));
    EXPECT_THAT(result.out, HasSubstr("not installed"));
}

}  // namespace
}  // namespace pexlo
