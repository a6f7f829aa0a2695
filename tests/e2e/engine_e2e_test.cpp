// Runs the built executable as the scan engine in a fresh working directory, as the window does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <thread>

#include "app/scenarios.h"
#include "platform/files.h"
#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing_support::TempDir;

using Environment = std::vector<std::pair<std::string, std::string>>;

// A line end at the very end adds no empty line: "a\nb\n" gives two lines and "" gives none. Blank
// lines in between are kept.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Whether every expected line occurs in the output, in this order (collectors may print more in between).
bool contains_in_order(const std::vector<std::string>& lines, const std::vector<std::string>& expected) {
    auto at = lines.begin();
    for (const auto& line : expected) {
        at = std::find(at, lines.end(), line);
        if (at == lines.end()) return false;
        // Moving past the match makes the order count and lets no line serve twice. With the lines
        // a, x, b the expectation a, b holds, but b, a fails because the search for a starts after
        // b.
        ++at;
    }
    return true;
}

// Gives each test two temporary folders: one where the engine runs and leaves its reports,
// progress and details, and one for the fake opener and its marker. Keeping the opener apart lets
// tests check that the engine left its working folder empty. A test runs the engine, once or
// several times in the same folder, and then reads what is there, so files of earlier runs stay
// unless the test removes them.
class Engine : public testing::Test {
  protected:
    // The script writes to a temporary name and renames it in the same folder, so a reader polling
    // for the marker never sees it half written.
    Engine() {
        // A stand-in for the desktop's opener: it records what it was asked to open.
        const auto opener =
            bin_.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (bin_ / "opened.tmp").string() +
                                       "\" && mv \"" + (bin_ / "opened.tmp").string() + "\" \"" +
                                       opened_marker().string() + "\"\n");
        // The script can only be run through PATH once it is executable.
        fs::permissions(opener, fs::perms::owner_all);
    }

    // Runs `pexlo --scan-engine args...` in the working directory. The fake opener comes first in PATH
    // for every run, so no test ever reaches a real browser.
    platform::ProcessResult engine(const std::vector<std::string>& args,
                                   Environment environment = {{"PEXLO_OPEN_REPORT", "0"}}) {
        std::vector<std::string> argv = {PEXLO_EXECUTABLE, "--scan-engine"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto request = platform::ProcessRequest::args(argv);
        request.working_directory = work_.path();
        request.timeout = 600s;
        request.decoding = platform::Decoding::Utf8;
        // The environment is a copy, so adding PATH leaves the caller's list alone. A caller that
        // passes its own list replaces the default and must name PEXLO_OPEN_REPORT again if
        // opening is to stay off.
        environment.emplace_back(
            "PATH", bin_.path().string() + ":" + platform::host().env("PATH").value_or("/usr/bin:/bin"));
        request.environment = environment;
        auto result = platform::host().run(request);
        EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
        return result;
    }

    // The reports, without the scan data file beside each (data_files() lists those).
    std::vector<fs::path> reports() const { return files_of_reports_folder(false); }
    std::vector<fs::path> data_files() const { return files_of_reports_folder(true); }

    std::vector<fs::path> files_of_reports_folder(bool data) const {
        std::vector<fs::path> found;
        if (!fs::is_directory(work_ / "reports")) return found;
        for (const auto& entry : fs::directory_iterator(work_ / "reports")) {
            // Whatever is not .json counts as a report, whoever wrote it; the scenario test has to
            // drop battery-report.html for this reason.
            if ((entry.path().extension() == ".json") == data) found.push_back(entry.path());
        }
        return found;
    }

    std::string progress() const {
        // The placeholder makes a missing file tell itself apart from an empty one in a failure
        // message.
        return platform::read_file(work_ / "scan_progress.txt").value_or("<missing>");
    }

    fs::path opened_marker() const { return bin_ / "opened"; }

    // The opener runs detached from the engine, so it may finish after the engine has exited.
    std::optional<std::string> wait_for_opened(std::chrono::milliseconds patience) const {
        // Returns as soon as the marker appears, so a long patience costs time only when nothing
        // is opened. A test that expects no opening waits it out in full.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto content = platform::read_file(opened_marker())) return content;
            std::this_thread::sleep_for(50ms);
        }
        // One last look, for a marker that appeared during the final sleep.
        return platform::read_file(opened_marker());
    }

    TempDir work_;
    TempDir bin_;
};

TEST_F(Engine, NoArgumentsRunsTheFullScan) {
    const auto run = engine({});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    const auto name = found[0].filename().string();
    // regex_match has to cover the whole name, so nothing may stand before or after the four
    // groups of digits.
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(PEXLO_Comprehensive_Scan_\d{8}_\d{6}_\d{3}_\d{3}\.html)")))
        << name;
    EXPECT_THAT(platform::read_file(found[0]).value_or(""), testing::StartsWith("<!DOCTYPE html>"));
    // Comparing whole lists proves two things: there is exactly one data file, and it has the
    // report's name with .json in place of .html.
    EXPECT_EQ(data_files(), std::vector<fs::path>{fs::path(found[0]).replace_extension(".json")});
    EXPECT_EQ(progress(), "100|Scan Complete!");

    const auto lines = lines_of(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Running Comprehensive Hardware Diagnosis Scan...");
    // Other lines may come between these, but the stages must start in this order and the closing
    // lines must follow the advice.
    EXPECT_TRUE(contains_in_order(
        lines, {"Scanning system information...", "Scanning performance...", "Scanning network...",
                "Scanning security...", "Scanning hardware...", "Scanning drivers...", "Scanning software...",
                "Scanning processes...", "Scanning hardware diagnostics...", "Generating advice...",
                "Comprehensive Hardware Diagnosis Scan complete. Report generated: reports/" + name,
                "📁 Report saved locally (auto-upload disabled)",
                "Open the file in your browser to view the detailed report."}))
        << run.out;
    EXPECT_EQ(lines.back(), "Open the file in your browser to view the detailed report.");
    // The opener is detached, so its absence can only be judged after waiting a while.
    EXPECT_FALSE(wait_for_opened(1s));
}

TEST_F(Engine, CustomScanOfTwoComponents) {
    const auto run = engine({"--components", "system", "network", "--scan-type", "custom"});
    ASSERT_EQ(run.exit_code, 0) << run.err;

    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_THAT(found[0].filename().string(), testing::StartsWith("PEXLO_Custom_Scan_"));
    EXPECT_EQ(progress(), "100|Scan Complete!");
    const auto lines = lines_of(run.out);
    EXPECT_TRUE(contains_in_order(
        lines, {"Running Selective Custom Scan...", "Scanning system information...", "Scanning network...",
                "Generating advice...",
                "Selective Custom Scan complete. Report generated: reports/" + found[0].filename().string()}))
        << run.out;
    // A component that was not asked for must not be scanned; the ordered check above would let
    // such an extra line pass.
    EXPECT_THAT(run.out, testing::Not(HasSubstr("Scanning performance...")));
}

TEST_F(Engine, HardwareDiagnosticsIsAUsageError) {
    const auto run = engine({"--components", "hardware_diagnostics"});
    // A refused argument ends with code 2, exactly two lines on the error stream and an untouched
    // folder, so the refusal comes before any file is written.
    EXPECT_EQ(run.exit_code, 2);
    const auto lines = lines_of(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_THAT(lines[0], testing::StartsWith("usage: "));
    EXPECT_THAT(lines[1], HasSubstr("error: argument --components: invalid choice: 'hardware_diagnostics'"));
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(Engine, UnknownScenarioWritesNothing) {
    const auto run = engine({"--scenario", "no_such_key"});
    // Unlike a wrong component, an unknown scenario is no usage error: the message goes to
    // standard output and the code is 0.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "Unknown scenario: no_such_key\n");
    EXPECT_TRUE(fs::is_empty(work_.path()));
}

TEST_F(Engine, OpenReportZeroSuppressesOpeningAnyOtherValueOpens) {
    auto run = engine({"--components", "system", "--scan-type", "custom"}, {{"PEXLO_OPEN_REPORT", "0"}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(wait_for_opened(1500ms));

    // Only "0" turns opening off; "false" is another value and therefore opens the report. The
    // first run left no marker, so one found now comes from this run.
    run = engine({"--components", "system", "--scan-type", "custom"}, {{"PEXLO_OPEN_REPORT", "false"}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto opened = wait_for_opened(10s);
    ASSERT_TRUE(opened) << "the report was not opened";
    const auto found = reports();
    // Both runs wrote into the same folder, so there are two reports and the opened one may be
    // either in the listing's order.
    ASSERT_EQ(found.size(), 2u);
    const bool opened_a_report = std::any_of(found.begin(), found.end(), [&](const fs::path& report) {
        // The opener receives an absolute path with links resolved, hence canonical(), and its
        // printf adds the line end.
        return *opened == fs::canonical(report).string() + "\n";
    });
    EXPECT_TRUE(opened_a_report) << *opened;
}

TEST_F(Engine, ReportThatCannotBeWrittenEndsWithCodeOneNamingTheFailure) {
    // A plain file with the folder's name makes the write fail whatever rights the test's user
    // has, which removed permissions would not do for root.
    work_.write("reports", "a file where the folder belongs");
    const auto run = engine({"--components", "system", "--scan-type", "custom"});
    EXPECT_EQ(run.exit_code, 1);
    const auto lines = lines_of(run.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines.back(), HasSubstr("reports")) << run.err;
    // The progress file keeps the last stage reached, so it must stop at the writing of the report
    // and not claim completion.
    EXPECT_EQ(progress(), "97|Writing report...");
}

TEST_F(Engine, ReplaysARecordedMachine) {
    // Without PEXLO_OPEN_REPORT the report would be opened; the replayed machine only records that.
    const auto run = engine(
        {}, {{"PEXLO_MACHINE_PROFILE", std::string(PEXLO_FIXTURES_DIR) + "/machines/win11-notebook.json"}});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(reports().size(), 1u);
    EXPECT_EQ(progress(), "100|Scan Complete!");
    EXPECT_FALSE(wait_for_opened(1s));

    // A profile that cannot be read must end the run with code 1 and must not fall back to
    // scanning this machine.
    const auto broken = engine({}, {{"PEXLO_MACHINE_PROFILE", (work_ / "no-such-machine.json").string()}});
    EXPECT_EQ(broken.exit_code, 1);
    ASSERT_FALSE(lines_of(broken.err).empty());
    EXPECT_THAT(lines_of(broken.err).back(), HasSubstr("no-such-machine.json"));
}

// Every scenario key on a recorded machine and on this one: exit 0, the captured summary in
// {key}_details.txt, a scenario report; probes this machine lacks end in their failure texts.
TEST_F(Engine, ScenarioModeRunsEveryScenario) {
    const std::string profile = std::string(PEXLO_FIXTURES_DIR) + "/machines/win11-notebook-wifi.json";
    for (const auto& scenario : app::SCENARIOS) {
        const std::string key(scenario.key);
        for (const bool recorded : {true, false}) {
            SCOPED_TRACE(key + (recorded ? " on the recorded machine" : " on this machine"));
            // The connectivity check is pointed at the loopback address, so the result does not
            // depend on a public host.
            Environment environment = {{"PEXLO_OPEN_REPORT", "0"}, {"PEXLO_CONNECTIVITY_HOST", "127.0.0.1"}};
            if (recorded) environment.emplace_back("PEXLO_MACHINE_PROFILE", profile);
            // The rounds share one folder, so the previous round's reports are removed to let the
            // count below speak for this run alone. The .json data files stay, as reports() does
            // not list them.
            for (const auto& report : reports()) fs::remove(report);
            const auto run = engine({"--scenario", key}, environment);
            ASSERT_EQ(run.exit_code, 0) << run.err;
            const auto details = platform::read_file(work_ / (key + "_details.txt")).value_or("<missing>");
            // The details file opens with the engine's title for the scenario, while the captured
            // summary inside uses the heading title; both come from the same table entry.
            EXPECT_THAT(details, testing::StartsWith("=== " + std::string(scenario.engine_title) + " ===\n"));
            EXPECT_THAT(details, HasSubstr("=== Diagnosing " + std::string(scenario.heading_title) + " ==="));
            EXPECT_THAT(details, testing::Not(HasSubstr("Error running scenario"))) << details;
            auto found = reports();
            // This file lies in the reports folder too but is not the engine's scan report, so it
            // is left out before counting.
            std::erase_if(found, [](const fs::path& p) { return p.filename() == "battery-report.html"; });
            ASSERT_EQ(found.size(), 1u);
            EXPECT_THAT(found[0].filename().string(), testing::StartsWith("PEXLO_Scenario_Scan_"));
            EXPECT_THAT(run.out, HasSubstr("Selective Scenario Scan complete."));
        }
    }
}

}  // namespace
}  // namespace pexlo
