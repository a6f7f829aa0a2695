/*
 * Checks the choice of the first real identifier among candidates, and the functions that run
 * commands and PowerShell scripts. No process is started: a ReplayGuard is given recorded answers,
 * the runners find them by command line, argument vector or a contained text, and runs()
 * afterwards shows what was asked of the host. A failed or timed-out run becomes an empty optional
 * from run_command and an empty list from run_powershell_json.
 */
#include "probe/runners.h"

#include <gtest/gtest.h>

#include "probe/identifiers.h"
#include "support/replay.h"

namespace pexlo::probe {
namespace {

using testing_support::ReplayGuard;

struct FirstRealCase {
    const char* name;
    // Candidates are listed in order of preference. They are JSON values because null and numbers
    // have to be accepted as well as text.
    std::vector<Json> candidates;
    std::string expected;
};

// Names the case in test listings.
void PrintTo(const FirstRealCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state of its own; it ties the parameter type to TEST_P, so that every case runs and is
// reported as a separate test.
class FirstReal : public testing::TestWithParam<FirstRealCase> {};

TEST_P(FirstReal, PicksTheFirstCandidateThatIsNotAPlaceholder) {
    EXPECT_EQ(first_real(GetParam().candidates), GetParam().expected);
}

// A placeholder must match the whole trimmed text, which is why "Default String 2" is real. In {0,
// 4711} the number 0 first becomes the text "0", a placeholder, so 4711 wins. The last argument
// uses the case names as test names, which GoogleTest limits to letters, digits and underscores
// and requires to be unique.
INSTANTIATE_TEST_SUITE_P(
    Candidates, FirstReal,
    testing::Values(
        FirstRealCase{"TrimsTheRealValue", {"  VQ-0042 \t"}, "VQ-0042"},
        FirstRealCase{
            "SkipsPlaceholdersInAnyCase", {"To Be Filled By O.E.M.", "default string", "VQ7"}, "VQ7"},
        FirstRealCase{"SkipsPlaceholdersAfterTrimming", {"  System Serial Number  ", " n/a ", "VQ8"}, "VQ8"},
        FirstRealCase{"NullAndBlankCountAsEmpty", {nullptr, "", "   ", "VQ9"}, "VQ9"},
        FirstRealCase{"OemWithoutTheFinalDotIsAPlaceholderToo", {"To be filled by O.E.M", "0123456789"}, ""},
        FirstRealCase{"NoneQualifies", {"0", "None", "XXXXXXXXXX", "Unknown"}, ""},
        FirstRealCase{"NoCandidates", {}, ""}, FirstRealCase{"NumbersAreTurnedIntoText", {0, 4711}, "4711"},
        FirstRealCase{"PlaceholderInsideALongerTextIsReal", {"Default String 2"}, "Default String 2"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RunCommand, ReturnsTrimmedOutputOnlyForASuccessfulRun) {
    // Base64 lets the recording hold output bytes that are not valid UTF-8, which JSON text could
    // not carry directly.
    ReplayGuard replay(Json::parse(R"({"os": "windows", "commands": [
        {"command_line": "ver", "stdout": "\r\n  Microsoft Windows [Version 10.0.22631]  \r\n"},
        {"command_line": "quiet", "stdout": ""},
        {"command_line": "failing", "stdout": "partial output", "exit_code": 1},
        {"command_line": "slow", "timeout": true},
        {"argv": ["sc", "query", "WlanSvc"], "stdout": "STATE : 4 RUNNING\r\n"},
        {"argv": ["strict"], "stdout_base64": "/w=="}
    ]})"));
    EXPECT_EQ(run_command("ver"), "Microsoft Windows [Version 10.0.22631]");
    // A successful run without output gives an empty text, not the empty optional that stands for
    // failure.
    EXPECT_EQ(run_command("quiet"), "");
    EXPECT_EQ(run_command("failing"), std::nullopt);
    EXPECT_EQ(run_command("slow"), std::nullopt);
    EXPECT_EQ(run_command("not-installed"), std::nullopt);
    EXPECT_EQ(run_command(std::vector<std::string>{"sc", "query", "WlanSvc"}), "STATE : 4 RUNNING");
    // With strict decoding, undecodable output counts as a failed run even though the command
    // itself succeeded.
    EXPECT_EQ(run_command(std::vector<std::string>{"strict"},
                          {60s, platform::Decoding::Utf8, platform::DecodeErrors::Strict}),
              std::nullopt);
    // Without the strict option the bad byte is replaced by U+FFFD and the run succeeds.
    EXPECT_EQ(run_command(std::vector<std::string>{"strict"}, {60s, platform::Decoding::Utf8}),
              "\xEF\xBF\xBD");
}

TEST(RunCommand, PassesTimeOutAndDecodingToTheHost) {
    ReplayGuard replay(
        Json::parse(R"({"os": "windows", "commands": [{"command_line": "ipconfig", "stdout": "x"}]})"));
    // The returned text is ignored here, since the test looks at the recorded runs. The second
    // call leaves out the options to reveal the defaults, 60 seconds and the system's decoding.
    run_command("ipconfig", {5s, platform::Decoding::ConsoleOem});
    run_command("ipconfig");
    const auto runs = replay->runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].timeout, 5s);
    EXPECT_EQ(runs[0].decoding, platform::Decoding::ConsoleOem);
    // A command given as one string reaches the host as a command line, so the argument vector
    // stays empty.
    EXPECT_TRUE(runs[0].argv.empty());
    EXPECT_EQ(runs[1].timeout, 60s);
    EXPECT_EQ(runs[1].decoding, platform::Decoding::SystemDefault);
}

TEST(RunPowershell, RunsAnArgumentVectorWithUtf8Output) {
    // The answer is matched by a part of the command, because the runner puts its own text in
    // front of the script.
    ReplayGuard replay(
        Json::parse(R"({"os": "windows", "commands": [{"contains": "Get-Date", "stdout": "Mo"}]})"));
    EXPECT_EQ(run_powershell("(Get-Date).DayOfWeek", 30s), "Mo");
    const auto run = replay->runs().at(0);
    // The prefix makes PowerShell write UTF-8, and the run is decoded as UTF-8 to match. Changing
    // one without the other would garble text outside ASCII. Prefix and script form a single
    // argument after -Command.
    EXPECT_EQ(run.argv,
              (std::vector<std::string>{
                  "powershell", "-NoProfile", "-NonInteractive", "-Command",
                  "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; (Get-Date).DayOfWeek"}));
    EXPECT_EQ(run.decoding, platform::Decoding::Utf8);
    EXPECT_EQ(run.errors, platform::DecodeErrors::Replace);
    EXPECT_EQ(run.timeout, 30s);
}

struct JsonShapeCase {
    const char* name;
    Json answer;  // the recorded answer of the PowerShell run
    std::vector<Json> expected;
};

// Names the case in test listings.
void PrintTo(const JsonShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class RunPowershellJson : public testing::TestWithParam<JsonShapeCase> {};

TEST_P(RunPowershellJson, AlwaysReturnsAListOfRecords) {
    Json answer = GetParam().answer;
    // The key that matches the command is added here, so that the cases state just the outcome of
    // the run.
    answer["contains"] = "Get-CimInstance Win32_Battery";
    ReplayGuard replay(Json{{"os", "windows"}, {"commands", Json::array({answer})}});
    EXPECT_EQ(run_powershell_json("Get-CimInstance Win32_Battery"), GetParam().expected);
    // The conversion to JSON is appended to the caller's script. Only the end of the last argument
    // is compared, because the encoding prefix stands at its start.
    EXPECT_TRUE(replay->runs().at(0).argv.back().ends_with(
        "Get-CimInstance Win32_Battery | ConvertTo-Json -Depth 3 -Compress"));
}

// The failed run has valid JSON on its output and still gives no records, so the exit code takes
// precedence over the text. A caller sees the same empty list for a failure, a time-out and output
// that is no list or object.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RunPowershellJson,
    testing::Values(
        JsonShapeCase{"ObjectBecomesAOneElementList",
                      {{"stdout", R"({"Name":"VQ Battery","EstimatedChargeRemaining":87})"}},
                      {Json::parse(R"({"Name":"VQ Battery","EstimatedChargeRemaining":87})")}},
        JsonShapeCase{"ArrayIsReturnedAsItIs",
                      {{"stdout", R"([{"Name":"A"},{"Name":"B"}])"}},
                      {Json{{"Name", "A"}}, Json{{"Name", "B"}}}},
        JsonShapeCase{"ScalarGivesAnEmptyList", {{"stdout", "42"}}, {}},
        JsonShapeCase{"TextGivesAnEmptyList", {{"stdout", "\"VQ\""}}, {}},
        JsonShapeCase{"GarbageGivesAnEmptyList", {{"stdout", "Get-CimInstance : Access denied"}}, {}},
        JsonShapeCase{"TruncatedJsonGivesAnEmptyList", {{"stdout", R"([{"Name":"A"},{"Na)"}}, {}},
        JsonShapeCase{"NoOutputGivesAnEmptyList", {{"stdout", ""}}, {}},
        JsonShapeCase{"FailedRunGivesAnEmptyList", {{"stdout", R"({"Name":"A"})"}, {"exit_code", 1}}, {}},
        JsonShapeCase{"TimeOutGivesAnEmptyList", {{"timeout", true}}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pexlo::probe
