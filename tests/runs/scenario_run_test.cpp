// One scenario run on the calling thread: the captured summary, the details file of this run only, the
// report and how a failing diagnostic or an unwritable report ends.
#include "runs/scenario_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "app/constants.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/output.h"
#include "runs/reports.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh working folder, and a data folder without settings (so nothing is uploaded).
class ScenarioRun : public ::testing::Test {
  protected:
    // The initialisers run in the order the members are declared, so folder_ exists before its
    // path goes into the replay profile and into the working-directory guard.
    ScenarioRun()
        : replay_(nlohmann::ordered_json{{"os", "windows"}, {"env", {{"LOCALAPPDATA", (folder_ / "appdata").string()}}}}),
          cwd_(folder_.path()) {}

    // The start time is taken here, just before the diagnostic is called, so a details file the
    // diagnostic writes counts as new and one from an earlier run as old. The relative report name
    // lands in the temporary folder because cwd_ has made that the current path.
    ScenarioRunResult run(const ScenarioDiagnosticFn& diagnostic, const std::string& report = "report.html") {
        return run_scenario("slow_boot", "Slow boot", diagnostic, report, std::chrono::system_clock::now());
    }

    // Keep folder_ first: the other two members are built from its path, and being destroyed in
    // reverse order they let go of it before the folder itself goes.
    testing_support::TempDir folder_;
    testing_support::ReplayGuard replay_;
    testing_support::ScopedCurrentPath cwd_;
};

TEST_F(ScenarioRun, SummaryWithoutColoursDetailsOfThisRunAndTheReport) {
    const auto result = run([] {
        // The leading line break, the blanks and the colour codes are there to be stripped; none
        // of them may reach result.output.
        platform::say("\n  \x1b[92m=== Diagnosing Slow Boot Time ===\x1b[0m");
        platform::say("Result: fine <really>\n");
        // Written inside the diagnostic, so the file is newer than the start of the run and is
        // taken as this run's details.
        platform::write_file_atomic("slow_boot_details.txt", "boot took 12 s & more\n");
    });
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.scenario_type, "slow_boot");
    EXPECT_EQ(result.output, "=== Diagnosing Slow Boot Time ===\nResult: fine <really>");
    // The details keep their closing line break, whereas the captured summary above is trimmed at
    // both ends.
    EXPECT_EQ(result.technical_details, "boot took 12 s & more\n");
    // This has to stop the test on failure, since everything below reads the report by this name.
    ASSERT_EQ(result.report_file, "report.html");
    const auto html = platform::read_file("report.html").value_or("");
    EXPECT_NE(html.find("<title>Slow boot - "), std::string::npos) << html;
    EXPECT_NE(html.find("<h2>Slow boot - Diagnostic Report</h2>"), std::string::npos) << html;
    EXPECT_NE(html.find(" by VORQUIL PEXLO " + std::string(app::APP_VERSION) + "</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<h3>Summary Output</h3>"), std::string::npos) << html;
    // Angle brackets and ampersands from the diagnostic must arrive escaped, or they would be read
    // as markup. The closing tag follows the summary directly because that text was trimmed.
    EXPECT_NE(html.find("Result: fine &lt;really&gt;</pre>"), std::string::npos) << html;
    EXPECT_NE(html.find("boot took 12 s &amp; more\n</pre>"), std::string::npos) << html;
}

// The results that say "Not checked" are kept for the history: some among others, or every one (the
// wireless scenario's one-line verdict included); recommendations and other lines do not count.
TEST_F(ScenarioRun, ResultsThatWereNotCheckedAreNoted) {
    const auto partly = run([] {
        // The same phrase stands once under the result and once under the recommendation; only the
        // first may be collected, without its leading dash.
        platform::say("=== Diagnosing Slow Boot Time ===\nResult:\n- Current uptime: 2.5 hours\n"
                      "- Not checked: boot performance log (access denied)\nRecommendation:\n- Not checked: advice");
    });
    EXPECT_EQ(partly.not_checked, std::vector<std::string>{"Not checked: boot performance log (access denied)"});
    // The uptime line is a real result, so one unchecked item beside it does not make the whole
    // run unchecked.
    EXPECT_FALSE(partly.nothing_checked);
    const auto none = run([] {
        // Here the verdict, its reason and the advice share one line. The entry starts after
        // "Result: " and ends before " Recommendation:", and the "Error: x" line above it is not
        // counted as a result that was checked.
        platform::say("=== Diagnosing Wireless Connectivity ===\nNetwork Configuration:\nError: x\n"
                      "Result: Not checked: internet connectivity (ping could not be started). Recommendation: Install ping.");
    });
    EXPECT_EQ(none.not_checked, std::vector<std::string>{"Not checked: internet connectivity (ping could not be started)."});
    EXPECT_TRUE(none.nothing_checked);
    const auto checked = run([] { platform::say("Result:\n- Memory usage: 40.0%.\nRecommendation:\n- No action required."); });
    EXPECT_TRUE(checked.not_checked.empty());
    // Having no unchecked result is not the same as having checked nothing: the flag needs
    // unchecked results and no others.
    EXPECT_FALSE(checked.nothing_checked);
}

// The summary the diagnostic printed is also its scan data document, beside the report.
TEST_F(ScenarioRun, TheRecordedSummaryIsWrittenAsScanDataBesideTheReport) {
    const auto result = run([] {
        scenarios::print_heading("Slow Boot Time");
        scenarios::print_summary({"Current uptime: 2.5 hours", "Not checked: boot performance log (access denied)"},
                                 {"Restart occasionally."});
    });
    ASSERT_EQ(result.report_file, "report.html");
    // A missing file becomes the text "null", which parses as a JSON null, so the parser itself
    // does not fail on empty input.
    const auto data = nlohmann::ordered_json::parse(platform::read_file("report.json").value_or("null"));
    EXPECT_EQ(data["kind"], "scenario");
    EXPECT_EQ(data["title"], "Slow boot");
    ASSERT_EQ(data["checks"].size(), 2u);
    // The identifier comes from the words before the colon: "Current uptime: 2.5 hours" gives
    // current_uptime.
    EXPECT_EQ(data["checks"][0]["id"], "current_uptime");
    EXPECT_EQ(data["checks"][1]["outcome"], "not_checked");
    // The reason is what follows "Not checked: ", so the prefix shows up only as the outcome.
    EXPECT_EQ(data["checks"][1]["reason"], "boot performance log (access denied)");
    // The same line is also split into a figure: "2.5 hours" becomes the number 2.5 and the unit
    // "hours", filed under the scenario's key.
    EXPECT_EQ(data["values"][0], (nlohmann::ordered_json{{"section", "slow_boot"}, {"name", "Current uptime"},
                                                         {"value", 2.5}, {"unit", "hours"}}));
    EXPECT_EQ(data["advice"][0]["text"], "Restart occasionally.");
}

TEST_F(ScenarioRun, DetailsOfAnEarlierRunOrOfASilentRunAreLeftOut) {
    platform::write_file_atomic("slow_boot_details.txt", "yesterday");
    // The file has just been written, so it is dated back two hours to lie clearly before the
    // start of the run.
    fs::last_write_time("slow_boot_details.txt", fs::file_time_type::clock::now() - 2h);
    EXPECT_EQ(run([] { platform::say("Result:"); }).technical_details, "");

    // This details file is fresh, so its age cannot be what excludes it; it is left out because
    // the diagnostic printed nothing.
    const auto silent = run([] { platform::write_file_atomic("slow_boot_details.txt", "fresh"); });
    EXPECT_EQ(silent.output, "");
    EXPECT_EQ(silent.technical_details, "");
    // the first run's report keeps its name; this one is numbered
    ASSERT_EQ(silent.report_file, "report_2.html");
    EXPECT_NE(platform::read_file("report_2.html").value_or("").find("No output was generated"), std::string::npos);
    EXPECT_NE(platform::read_file("report.html").value_or("").find("Result:"), std::string::npos);
}

TEST_F(ScenarioRun, AFailingDiagnosticLeavesOnlyItsError) {
    // The heading is printed before the exception, which shows that text captured up to that point
    // is dropped instead of being returned as half a summary.
    const auto result = run([] {
        platform::say("=== Diagnosing Slow Boot Time ===");
        throw std::runtime_error("cannot read the boot log");
    });
    EXPECT_EQ(result.error, "cannot read the boot log");
    EXPECT_EQ(result.output, "");
    EXPECT_FALSE(result.report_file);
    EXPECT_FALSE(fs::exists("report.html"));
}

TEST_F(ScenarioRun, AReportThatCannotBeWrittenIsAWarningNotAFailure) {
    // This outer capture receives what run_scenario itself prints. The diagnostic's own line goes
    // into the result, so the exact comparison at the end finds the warning alone.
    platform::OutputCapture printed;
    // The folder "missing" does not exist and is not created for the report, so opening the file
    // fails.
    const auto result = run([] { platform::say("Result: fine"); }, "missing/report.html");
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.output, "Result: fine");
    EXPECT_FALSE(result.report_file);
    EXPECT_EQ(printed.text(),
              "Warning: Could not save scenario HTML report: cannot open missing/report.html for writing\n");
}

// The path is fixed when the run starts, to the millisecond; two runs started within one millisecond
// still leave two reports.
TEST_F(ScenarioRun, RunsStartedInOneMillisecondLeaveReportsOfTheirOwn) {
    // The half second makes the millisecond part of the name visible as _500.
    const auto moment = std::chrono::system_clock::from_time_t(1741944615) + 500ms;
    // The clock reads moment by reference, so moment has to be declared before the guard and
    // outlive it.
    const ReportClockGuard clock([&] { return moment; });
    const auto path = scenario_report_path("slow boot");
    EXPECT_EQ(fs::path(path).filename(), "scenario_slow_boot_" + file_stamp(moment) + "_500.html");
    const auto first = run([] { platform::say("Result: first"); }, path);
    // The path is asked for again under the frozen clock, so it carries the same stamp; by now the
    // first report exists and the second has to take number 2.
    const auto second = run([] { platform::say("Result: second"); }, scenario_report_path("slow boot"));
    // Both names are dereferenced below, so the test must end here if either report is absent.
    ASSERT_TRUE(first.report_file && second.report_file);
    EXPECT_EQ(*first.report_file, path);
    EXPECT_EQ(*second.report_file, platform::numbered_file_name(path, 2));
    EXPECT_NE(platform::read_file(*first.report_file).value_or("").find("Result: first"), std::string::npos);
    EXPECT_NE(platform::read_file(*second.report_file).value_or("").find("Result: second"), std::string::npos);
}

// Each blank in the key is replaced and existing underscores stay. The stamp is inserted as given,
// whatever its form, as the "1" shows.
TEST(ScenarioReportName, BlanksInTheKeyBecomeUnderscores) {
    EXPECT_EQ(scenario_report_name("slow boot x", "20250314_093015"), "scenario_slow_boot_x_20250314_093015.html");
    EXPECT_EQ(scenario_report_name("blue_screen", "1"), "scenario_blue_screen_1.html");
}

}  // namespace
}  // namespace pexlo::runs
