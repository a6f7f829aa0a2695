/*
 * Checks how command-line arguments become options, help or a usage error, and what a whole run
 * then prints, returns and leaves on disk. A table of cases goes through parse_engine_arguments
 * alone. The Cli fixture calls cli with a replay host and a temporary working directory in place,
 * so that exit code, both output streams and files can be checked together. The last test calls
 * load_machine_profile directly to pin down which environment values come from the parent host and
 * which from the profile.
 */
#include "engine/cli.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::engine {
namespace {

namespace fs = std::filesystem;
using Outcome = ParsedArguments::Outcome;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_support::ReplayGuard;
using testing_support::ScopedCurrentPath;
using testing_support::TempDir;

using Args = std::vector<std::string>;
using Json = nlohmann::ordered_json;

// One row of the table below. Rows are filled by position, so reordering the fields changes what
// each row means, and a row may stop early to take the defaults: NoArguments expects no
// components, scan type "full" and an empty scenario.
struct ParseCase {
    // Also becomes the suffix of the generated test name, so it has to be unique in the table and
    // made of letters and digits.
    const char* name;
    Args args;
    Outcome outcome;
    Args components = {};
    std::string scan_type = "full";
    std::string scenario = "";
    // Compared only for usage errors. It comes last, so error rows have to spell out the three
    // fields before it even though those are not checked.
    std::string error_part = "";
};

// Names the case in test listings.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseEngineArguments : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseEngineArguments, GivesOptionsHelpOrAUsageError) {
    const auto& c = GetParam();
    const auto parsed = parse_engine_arguments(c.args);
    // A wrong outcome ends the case here, since the fields checked below depend on it; the
    // parser's own error text is shown with the failure.
    ASSERT_EQ(parsed.outcome, c.outcome) << parsed.error;
    // Help rows match neither branch, so for them the outcome is the whole check.
    if (c.outcome == Outcome::Run) {
        EXPECT_EQ(parsed.options.components, c.components);
        EXPECT_EQ(parsed.options.scan_type, c.scan_type);
        EXPECT_EQ(parsed.options.scenario, c.scenario);
    }
    if (c.outcome == Outcome::UsageError) {
        // A part is enough, so a row can pin the full message or just the rejected value, such as
        // 'stray'.
        EXPECT_THAT(parsed.error, HasSubstr(c.error_part));
    }
}

// The rows fix the parser's less obvious rules. A repeated option replaces the earlier one instead
// of adding to it: "--components system --components network" leaves only network. A value
// repeated within one option is kept. One bad component rejects the whole list, even after a valid
// one. An option name is not taken as the value of the option before it, so "--scan-type
// --components system" lacks a value. Giving a scenario leaves the scan type at "full", and its
// name is not checked at this stage.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseEngineArguments,
    testing::Values(ParseCase{"NoArguments", {}, Outcome::Run},
                    ParseCase{"CustomScan",
                              {"--scan-type", "custom", "--components", "system", "network"},
                              Outcome::Run,
                              {"system", "network"},
                              "custom"},
                    ParseCase{"ComponentsBeforeScanType",
                              {"--components", "processes", "system", "--scan-type", "custom"},
                              Outcome::Run,
                              {"processes", "system"},
                              "custom"},
                    ParseCase{"ComponentsWithoutValues", {"--components"}, Outcome::Run},
                    ParseCase{"RepeatedComponentIsKept",
                              {"--components", "drivers", "drivers"},
                              Outcome::Run,
                              {"drivers", "drivers"}},
                    ParseCase{"AttachedValues",
                              {"--components=network", "--scan-type=scenario", "--scenario=slow_boot"},
                              Outcome::Run,
                              {"network"},
                              "scenario",
                              "slow_boot"},
                    ParseCase{"LaterOptionWins",
                              {"--scan-type", "custom", "--scan-type", "scenario", "--components", "system",
                               "--components", "network"},
                              Outcome::Run,
                              {"network"},
                              "scenario"},
                    ParseCase{"ScenarioIsFreeText",
                              {"--scenario", "no_such_key", "--components", "system"},
                              Outcome::Run,
                              {"system"},
                              "full",
                              "no_such_key"},
                    ParseCase{"ShortHelp", {"-h"}, Outcome::Help},
                    ParseCase{"HelpAfterOtherOptions", {"--components", "system", "--help"}, Outcome::Help},
                    ParseCase{"HardwareDiagnosticsIsNotSelectable",
                              {"--components", "system", "hardware_diagnostics"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "argument --components: invalid choice: 'hardware_diagnostics'"},
                    ParseCase{"ComponentNamesAreCaseSensitive",
                              {"--components", "System"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "'System'"},
                    ParseCase{"StrayValueAfterComponents",
                              {"--components", "system", "stray"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "'stray'"},
                    ParseCase{
                        "UnknownScanType",
                        {"--scan-type", "quick"},
                        Outcome::UsageError,
                        {},
                        "full",
                        "",
                        "argument --scan-type: invalid choice: 'quick' (choose from full, custom, scenario)"},
                    ParseCase{"ScanTypeWithoutValue",
                              {"--scan-type"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "argument --scan-type: expected one value"},
                    ParseCase{"ScanTypeFollowedByAnOption",
                              {"--scan-type", "--components", "system"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "argument --scan-type: expected one value"},
                    ParseCase{"ScenarioWithoutValue",
                              {"--scenario"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "argument --scenario: expected one value"},
                    ParseCase{"UnknownOption",
                              {"--verbose"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "unrecognized argument: --verbose"},
                    ParseCase{"PositionalArgument",
                              {"full"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "unrecognized argument: full"},
                    ParseCase{"EngineSwitchIsNotRepeated",
                              {"--scan-engine"},
                              Outcome::UsageError,
                              {},
                              "full",
                              "",
                              "unrecognized argument: --scan-engine"}),
    [](const auto& test) { return std::string(test.param.name); });

// Splits at newlines and drops them. A final newline adds no empty line, so "a\nb\n" gives two
// entries, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Cli : public testing::Test {
  protected:
    // The doubled braces make env an object with one member; a single pair would make it an array
    // of two strings.
    Cli() : replay_(Json{{"os", "linux"}, {"env", {{"PEXLO_OPEN_REPORT", "0"}}}}), cwd_(dir_.path()) {}

    // Runs cli and returns the exit code; stdout goes to console_, stderr to err_.
    int run(const Args& args) {
        // Both captures start before cli is called, so nothing it prints is missed.
        platform::OutputCapture console;
        testing::internal::CaptureStderr();
        const int code = cli(args);
        // Ends the stderr capture begun above; GoogleTest allows only one at a time, so each start
        // needs this call before the next run.
        err_ = testing::internal::GetCapturedStderr();
        // Read while the capture object is still alive. Both strings are overwritten by each run,
        // so a test that runs twice sees only the latest output.
        console_ = console.text();
        return code;
    }

    // Declared first because members are built in this order and destroyed in reverse: the
    // directory exists before cwd_ takes its path, and outlives it.
    TempDir dir_;
    ReplayGuard replay_;
    ScopedCurrentPath cwd_;
    std::string console_;
    std::string err_;
};

TEST_F(Cli, UsageErrorPrintsUsageAndErrorAndExitsTwo) {
    EXPECT_EQ(run({"--components", "hardware_diagnostics"}), 2);
    const auto lines = lines_of(err_);
    // Stops the test before lines[0] and lines[1] are read if there are fewer. Exactly two lines
    // also means that the usage text has to stay on one line.
    ASSERT_EQ(lines.size(), 2u) << err_;
    EXPECT_EQ(lines[0], engine_usage());
    EXPECT_THAT(lines[1],
                testing::StartsWith("pexlo --scan-engine: error: argument --components: invalid choice: "
                                    "'hardware_diagnostics'"));
    EXPECT_EQ(console_, "");
    // The temporary directory is the working directory, so a file written to a relative path would
    // show up here.
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Cli, HelpNamesTheOptionsAndExitsZero) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(err_, "");
    // Help goes to stdout and opens with the same usage line that errors print to stderr, then a
    // blank line and the heading.
    EXPECT_THAT(console_, testing::StartsWith(engine_usage() + "\n\nPEXLO\n"));
    for (const char* text : {"Select specific components to scan", "Type of scan to perform",
                             "Run a scenario scan (see run_scenario_scan)"}) {
        EXPECT_THAT(console_, HasSubstr(text));
    }
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Cli, UnknownScenarioWritesNoReportNoProgressAndExitsZero) {
    // The parser accepts any scenario name, so an unknown one is only reported once the run has
    // begun, and it still counts as success.
    EXPECT_EQ(run({"--scenario", "no_such_key"}), 0);
    // Compares the whole output, so a single progress line would fail the test.
    EXPECT_EQ(console_, "Unknown scenario: no_such_key\n");
    EXPECT_EQ(err_, "");
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

TEST_F(Cli, MachineProfileThatCannotBeLoadedEndsWithOneNamingTheFile) {
    // Only the path is built; the file is never created.
    const auto missing = dir_ / "missing-profile.json";
    replay_->set_env("PEXLO_MACHINE_PROFILE", missing.string());
    EXPECT_EQ(run({}), 1);
    const auto lines = lines_of(err_);
    ASSERT_FALSE(lines.empty());
    // Looks at the last line alone, so other messages may come before it.
    EXPECT_THAT(lines.back(), HasSubstr(missing.string()));

    // The object is cut off after its first member, so the file exists and can be read but does
    // not parse as JSON.
    dir_.write("broken.json", "{\"os\": \"windows\",");
    replay_->set_env("PEXLO_MACHINE_PROFILE", (dir_ / "broken.json").string());
    EXPECT_EQ(run({}), 1);
    EXPECT_THAT(lines_of(err_).back(), HasSubstr("broken.json is not valid"));
    // The directory now holds broken.json, so this looks for the reports folder instead of
    // expecting an empty directory.
    EXPECT_FALSE(fs::exists(dir_ / "reports"));
}

// Sets up each way a variable can be defined: PEXLO_OPEN_REPORT and COMPUTERNAME on both sides
// with different values, PEXLO_AUTO_UPLOAD only in the profile, and HOME only in the parent.
TEST(LoadMachineProfile, CarriesTheEngineVariablesOfTheParent) {
    TempDir dir;
    const auto profile = dir.write("machine.json", R"({"os": "windows", "env": {
        "COMPUTERNAME": "VQ-NB-0042", "PEXLO_AUTO_UPLOAD": "1", "PEXLO_OPEN_REPORT": "1"}})");
    ReplayGuard parent(
        Json{{"os", "linux"},
             {"env", {{"PEXLO_OPEN_REPORT", "0"}, {"COMPUTERNAME", "builder"}, {"HOME", "/root"}}}});

    const auto replay = load_machine_profile(profile, *parent);
    // The parent is a linux host, so this shows that the operating system is taken from the
    // profile.
    EXPECT_EQ(replay->os(), platform::OsKind::Windows);
    EXPECT_EQ(replay->env("PEXLO_OPEN_REPORT"), "0");  // the parent's value wins
    EXPECT_EQ(replay->env("PEXLO_AUTO_UPLOAD"), "1");  // the profile's value stays when the parent has none
    EXPECT_EQ(replay->env("COMPUTERNAME"), "VQ-NB-0042");  // the machine's own variables are the profile's
    // HOME is set only in the parent, so its absence shows that the parent's environment is not
    // copied wholesale.
    EXPECT_EQ(replay->env("HOME"), std::nullopt);
}

}  // namespace
}  // namespace pexlo::engine
