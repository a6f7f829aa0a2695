/*
 * Runs the scan pipeline in a temporary folder with fake collectors and a fake report builder,
 * then checks what reaches the console, the progress file, the reports folder and the data
 * document. The Pipeline fixture hands run_main a PipelineParts whose callbacks copy their
 * arguments into members, and the tests compare those copies with the files written. Fake
 * collectors log into one static list, so the fixture clears it before each test. ScenarioMode
 * adds a scenario table for run_scenario_scan, while plain tests call the report naming, progress
 * file and scenario lookup functions directly.
 */
#include "engine/pipeline.h"
#include "engine/data_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <stdexcept>
#include <utility>

#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::engine {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing_support::ReplayGuard;
using testing_support::ScopedCurrentPath;
using testing_support::TempDir;

// Fake collectors record their calls; each returns a section that names its component and the call.
std::vector<std::string>& calls() {
    // The static list outlives a single test, so without the clear in the Pipeline constructor the
    // call numbers would carry on from the test before.
    static std::vector<std::string> recorded;
    return recorded;
}

template <std::size_t I>
Json recording_collector() {
    const auto& key = component_table().at(I).key;
    calls().push_back(key);
    const Json marker = {{"from", key}, {"call", calls().size()}};
    // These three sections are lists and the others are maps, so the marker takes the shape of its
    // section. Json::array is spelled out because braces around a single Json value may copy it
    // instead of wrapping it.
    if (key == "drivers" || key == "software" || key == "processes") return Json::array({marker});
    return marker;
}

Json failing_collector() {
    throw std::runtime_error("WMI query failed: 0x80041003");
}
// Throws something that is not a std::exception, so there is no what() to print and the pipeline
// has to use its "unknown error" text.
Json failing_without_message() {
    throw 42;
}

// Starts from the real table, so keys, labels and order are the program's own, and replaces only
// the collect function of each index in the pack.
template <std::size_t... I>
ComponentTable recording_table(std::index_sequence<I...>) {
    ComponentTable table = component_table();
    ((table.at(I).collect = &recording_collector<I>), ...);
    return table;
}

const std::string kComprehensive = "Comprehensive Hardware Diagnosis Scan";

// Each test gets its own folder, replayed environment, console capture and component table. Tests
// adjust table_ or parts_ first, then run the pipeline and read the recorded members.
class Pipeline : public testing::Test {
  protected:
    // PEXLO_OPEN_REPORT is "0" here so that runs do not open the report; the test of that variable
    // installs its own guard. The current folder moves into dir_, which is why relative names such
    // as "reports" and "scan_progress.txt" land there.
    Pipeline() : replay_(Json{{"os", "linux"}, {"env", {{"PEXLO_OPEN_REPORT", "0"}}}}), cwd_(dir_.path()) {
        calls().clear();
        // parts_ keeps a pointer to the table, so a collector that a test replaces in table_ later
        // is the one that runs.
        parts_.components = &table_;
        // An empty list and a null are used together so the data document can be checked for
        // keeping "collected, nothing found" apart from "not collected".
        parts_.inventory_lists = [] { return Json{{"startup_programs", Json::array()}, {"problem_devices", nullptr}}; };
        // Records the step and also calls the real write_progress, so tests can check both the
        // sequence of values and the last content of the file.
        parts_.progress = [this](int value, std::string_view step) {
            progress_.emplace_back(value, std::string(step));
            write_progress(value, step);
        };
        // Keeps copies of the arguments for the assertions. The document comes from the real
        // write_engine_document, so its kind and title are the program's own, while the HTML is a
        // short fixed text.
        parts_.report = [this](const ScanData& data, std::string_view scan_type,
                               const std::vector<std::string>* components, std::string_view data_title) {
            reported_ = data;
            reported_type_ = scan_type;
            reported_components_ = components != nullptr ? *components : std::vector<std::string>{};
            reported_document_ = write_engine_document(data, scan_type, data_title, components);
            // The accented letters are UTF-8 byte pairs, so a change of encoding on the way to
            // disk would show when the file is compared.
            return EngineReport{"<!DOCTYPE html>\n<p>r\xC3\xA9sum\xC3\xA9</p>\n", reported_document_};
        };
    }

    std::vector<int> progress_values() const {
        std::vector<int> values;
        for (const auto& [value, step] : progress_) values.push_back(value);
        return values;
    }

    std::vector<std::string> console_lines() const {
        std::vector<std::string> lines;
        std::istringstream in(console_.text());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // An unreadable file gives "<missing>", which makes a comparison fail with a clear text
    // instead of ending the test on an empty optional.
    std::string file(const fs::path& path) const { return platform::read_file(path).value_or("<missing>"); }

    // Member order matters: dir_ exists before cwd_ enters it and is destroyed after cwd_, and
    // table_ exists before parts_ is pointed at it.
    TempDir dir_;
    ReplayGuard replay_;
    ScopedCurrentPath cwd_;
    platform::OutputCapture console_;
    // The 9 has to match the component table; with a tenth entry, that one would keep its real
    // collector and scan the machine running the test.
    ComponentTable table_ = recording_table(std::make_index_sequence<9>{});
    PipelineParts parts_;
    std::vector<std::pair<int, std::string>> progress_;
    ScanData reported_;
    std::string reported_type_;
    std::string reported_document_;
    std::vector<std::string> reported_components_;
};

TEST_F(Pipeline, FullScanRunsEveryComponentInOrderAndWritesTheReport) {
    const auto report = run_main(std::nullopt, "full", parts_);

    const std::vector<std::string> all = {"system",   "performance", "network",
                                          "security", "hardware",    "drivers",
                                          "software", "processes",   "hardware_diagnostics"};
    EXPECT_EQ(calls(), all);
    EXPECT_EQ(reported_components_, all);
    EXPECT_EQ(reported_type_, "full");
    // The marker shows which collector filled the section and when: "system" ran first, and
    // "processes" below ran eighth and is wrapped in a list.
    EXPECT_EQ(reported_["system"], (Json{{"from", "system"}, {"call", 1}}));
    EXPECT_EQ(reported_["processes"], Json::array({{{"from", "processes"}, {"call", 8}}}));
    EXPECT_TRUE(reported_["advice"].contains("critical"));

    // Component steps fit 15 + 70 * i / n, rounded down. With n = 9, i = 1 gives 15 + 7 = 22 and i
    // = 8 gives 15 + 62 = 77; the fixed steps 5, 95, 97 and 100 surround them.
    EXPECT_THAT(progress_values(), ElementsAre(5, 15, 22, 30, 38, 46, 53, 61, 69, 77, 95, 97, 100));
    EXPECT_EQ(progress_.front().second, "Initializing scan...");
    EXPECT_EQ(progress_[1].second, "Scanning System Information (1/9)...");
    EXPECT_EQ(progress_[9].second, "Scanning Hardware Diagnostics (9/9)...");
    EXPECT_EQ(progress_[10].second, "Generating Advice...");
    EXPECT_EQ(progress_[11].second, "Writing report...");
    EXPECT_EQ(file("scan_progress.txt"), "100|Scan Complete!");

    EXPECT_EQ(report.parent_path(), fs::path("reports"));
    EXPECT_THAT(report.filename().string(), testing::StartsWith("PEXLO_Comprehensive_Scan_"));
    EXPECT_EQ(file(report), "<!DOCTYPE html>\n<p>r\xC3\xA9sum\xC3\xA9</p>\n");
    // The report and, beside it, the scan data document the report embeds.
    EXPECT_EQ(std::distance(fs::directory_iterator("reports"), fs::directory_iterator()), 2);
    // replace_extension changes the path it is called on, so it works on a copy of report.
    EXPECT_EQ(file(fs::path(report).replace_extension(".json")), reported_document_);
    EXPECT_EQ(Json::parse(reported_document_)["kind"], "full_scan");

    EXPECT_THAT(
        console_lines(),
        ElementsAre("Running " + kComprehensive + "...", "Scanning system information...",
                    "Scanning performance...", "Scanning network...", "Scanning security...",
                    "Scanning hardware...", "Scanning drivers...", "Scanning software...",
                    "Scanning processes...", "Scanning hardware diagnostics...", "Generating advice...",
                    kComprehensive + " complete. Report generated: " + report.string(),
                    "📁 Report saved locally (auto-upload disabled)",
                    "Open the file in your browser to view the detailed report."));
    EXPECT_TRUE(replay_->opened().empty());
}

// The same 15 to 85 range is divided by the size of the selection: four components give 15, 32, 50
// and 67. An empty selection runs no collector and goes from 5 straight to 95.
TEST_F(Pipeline, ProgressOfASelectionCountsTheSelectedComponents) {
    struct Case {
        std::vector<std::string> selected;
        std::vector<int> values;
    };
    for (const auto& [selected, values] : {
             Case{{}, {5, 95, 97, 100}},
             Case{{"system", "network"}, {5, 15, 50, 95, 97, 100}},
             Case{{"system", "network", "security", "hardware"}, {5, 15, 32, 50, 67, 95, 97, 100}},
             // A key outside the table is skipped but still counts.
             Case{{"system", "no_such_component", "network"}, {5, 15, 61, 95, 97, 100}},
         }) {
        progress_.clear();
        run_main(selected, "custom", parts_);
        EXPECT_THAT(progress_values(), ElementsAreArray(values)) << testing::PrintToString(selected);
    }
    // progress_ still holds the last case. The unknown key used up position 2 without a step of
    // its own, so the network scan is announced as 3/3 at 15 + 46 = 61.
    EXPECT_EQ(progress_[1].second, "Scanning System Information (1/3)...");
    EXPECT_EQ(progress_[2].second, "Scanning Network (3/3)...");
}

// The selection is given against table order to show that collectors run in the order asked for,
// not in the order of the table.
TEST_F(Pipeline, CustomScanFillsOnlyTheSelectedSections) {
    const auto report = run_main(std::vector<std::string>{"network", "system"}, "custom", parts_);

    EXPECT_THAT(calls(), ElementsAre("network", "system"));
    EXPECT_EQ(reported_type_, "custom");
    EXPECT_THAT(reported_components_, ElementsAre("network", "system"));
    for (const auto& [key, section] : reported_.items()) {
        // Advice is generated in custom scans too, so it is left out of the check for empty
        // sections.
        if (key == "system" || key == "network" || key == "advice") continue;
        EXPECT_TRUE(section.empty()) << key;
    }
    EXPECT_EQ(reported_["network"]["from"], "network");
    EXPECT_THAT(report.filename().string(), testing::StartsWith("PEXLO_Custom_Scan_"));
    EXPECT_EQ(console_lines().front(), "Running Selective Custom Scan...");
    EXPECT_THAT(console_.text(),
                HasSubstr("Selective Custom Scan complete. Report generated: " + report.string()));
}

// Title and file name follow different rules: a selection with type "full" is titled "Selective
// Full Scan" but still gets the Comprehensive file name.
TEST_F(Pipeline, ScanTypeDecidesTitleAndReportName) {
    struct Case {
        std::optional<std::vector<std::string>> selected;
        std::string scan_type;
        std::string title;
        std::string name_prefix;
    };
    for (const auto& c : {
             Case{std::vector<std::string>{"system"}, "full", "Selective Full Scan",
                  "PEXLO_Comprehensive_Scan_"},
             Case{std::vector<std::string>{"system"}, "scenario", "Selective Scenario Scan",
                  "PEXLO_Scenario_Scan_"},
             // Without a selection the scan type is ignored.
             Case{std::nullopt, "custom", kComprehensive, "PEXLO_Comprehensive_Scan_"},
         }) {
        // A capture per case starts empty, so StartsWith looks at the first line of this run and
        // not of an earlier one.
        platform::OutputCapture console;
        const auto report = run_main(c.selected, c.scan_type, parts_);
        EXPECT_THAT(report.filename().string(), testing::StartsWith(c.name_prefix));
        EXPECT_THAT(console.text(), testing::StartsWith("Running " + c.title + "...\n"));
        EXPECT_THAT(console.text(), HasSubstr(c.title + " complete. Report generated: "));
    }
}

// The same file name is reused for each case, so a match with reported_document_ also shows that
// the earlier document was replaced.
TEST_F(Pipeline, DataDocumentHasTheKindOfTheScanAndIsWrittenWhereAsked) {
    struct Case {
        std::optional<std::vector<std::string>> selected;
        std::string scan_type;
        std::string kind;
        std::string title;
    };
    parts_.data_file = "asked.json";
    for (const auto& c : {
             Case{std::nullopt, "full", "full_scan", "Full System Scan"},
             Case{std::vector<std::string>{"system"}, "custom", "component", "Custom Scan"},
             Case{std::vector<std::string>{"system"}, "scenario", "scenario", "Scenario Scan"},
         }) {
        run_main(c.selected, c.scan_type, parts_);
        const Json written = Json::parse(file("asked.json"));
        EXPECT_EQ(file("asked.json"), reported_document_) << c.scan_type;
        EXPECT_EQ(written["kind"], c.kind);
        EXPECT_EQ(written["title"], c.title);
        // The document-only lists belong to a full scan: collected there (empty), not collected elsewhere.
        EXPECT_EQ(written["inventory"]["startup_programs"], c.kind == "full_scan" ? Json::array() : Json(nullptr));
        // Null in each case, but for two reasons: the full scan gets null from the fixture's
        // inventory_lists, and the other scans do not collect the list.
        EXPECT_TRUE(written["inventory"]["problem_devices"].is_null());
    }
    // A file that cannot be written fails the run with its name.
    parts_.data_file = dir_.path() / "no_such_folder" / "asked.json";
    // Caught by hand instead of with EXPECT_THROW because the message has to be checked for both
    // the reason and the path.
    try {
        run_main(std::nullopt, "full", parts_);
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("cannot write the scan data"));
        EXPECT_THAT(e.what(), HasSubstr("no_such_folder"));
    }
}

TEST_F(Pipeline, RepeatedKeyRunsAgainAndTheLaterResultWins) {
    run_main(std::vector<std::string>{"drivers", "system", "drivers"}, "custom", parts_);
    EXPECT_THAT(calls(), ElementsAre("drivers", "system", "drivers"));
    // Call 3 is the second "drivers" run; call 1 was overwritten. Repeats count towards the
    // progress total as well, hence the three steps 15, 38 and 61.
    EXPECT_EQ(reported_["drivers"], Json::array({{{"from", "drivers"}, {"call", 3}}}));
    EXPECT_THAT(progress_values(), ElementsAre(5, 15, 38, 61, 95, 97, 100));
}

// One collector throws a std::exception and one throws an int, in a map section and a list
// section. Each failed section must end up as an empty value of its own shape, and the run must
// still reach 100.
TEST_F(Pipeline, FailingCollectorCostsOnlyItsSection) {
    table_.at(0).collect = &failing_collector;        // system: a map
    table_.at(5).collect = &failing_without_message;  // drivers: a list
    const auto report = run_main(std::nullopt, "full", parts_);

    EXPECT_EQ(reported_["system"], Json::object());
    EXPECT_EQ(reported_["drivers"], Json::array());
    EXPECT_EQ(reported_["performance"]["from"], "performance");
    EXPECT_THAT(console_lines(),
                testing::Contains("Error scanning System Information: WMI query failed: 0x80041003"));
    EXPECT_THAT(console_lines(), testing::Contains("Error scanning Drivers: unknown error"));
    EXPECT_TRUE(fs::exists(report));
    EXPECT_EQ(progress_.back().first, 100);
}

TEST_F(Pipeline, ReportThatCannotBeWrittenStopsTheRunBeforeCompletion) {
    // A plain file named "reports" takes the place of the folder, so writing the report fails
    // after step 97 and the 100 that marks completion never appears.
    dir_.write("reports", "a file where the folder belongs");
    EXPECT_THROW(run_main(std::nullopt, "full", parts_), std::exception);
    EXPECT_EQ(progress_.back().first, 97);
    EXPECT_EQ(file("scan_progress.txt"), "97|Writing report...");
    EXPECT_TRUE(replay_->opened().empty());
}

// The value is compared as it stands: " 0" with a space, "false", an empty value and an unset
// variable all open the report.
TEST_F(Pipeline, ReportIsOpenedUnlessOpenReportIsExactlyZero) {
    for (const auto& [value, opened] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"0", false}, {"false", true}, {"", true}, {" 0", true}, {std::nullopt, true}}) {
        // A new guard per case replaces the fixture's environment and starts with an empty list of
        // opened files, so ElementsAre can require exactly one.
        ReplayGuard replay(Json{{"os", "linux"}});
        replay->set_env("PEXLO_OPEN_REPORT", value);
        const auto report = run_main(std::vector<std::string>{"system"}, "custom", parts_);
        if (opened) {
            EXPECT_THAT(replay->opened(), ElementsAre(fs::absolute(report).string()))
                << value.value_or("unset");
        } else {
            EXPECT_TRUE(replay->opened().empty());
        }
    }
}

TEST(ReportName, FollowsThePatternTheWindowSearchesFor) {
    struct Case {
        std::string scan_type;
        std::string type;
    };
    for (const auto& [scan_type, type] : {Case{"full", "Comprehensive"}, Case{"custom", "Custom"},
                                          Case{"scenario", "Scenario"}, Case{"Custom", "Custom"}}) {
        const auto name = engine_report_name(scan_type);
        // regex_match has to cover the whole name: groups of eight, six and three digits, then a
        // number from 100 to 999. A change to the pattern also affects whatever searches for these
        // files.
        EXPECT_TRUE(std::regex_match(
            name, std::regex("PEXLO_" + type + R"(_Scan_\d{8}_\d{6}_\d{3}_[1-9]\d{2}\.html)")))
            << name;
    }
}

TEST(ReportName, RandomPartStaysWithinItsRangeAndVaries) {
    std::set<std::string> random_parts;
    for (int i = 0; i < 200; ++i) {
        const auto name = engine_report_name("full");
        // The name ends in three digits and ".html", 3 + 5 = 8 characters, so the number starts 8
        // from the end.
        const auto random = std::stoi(name.substr(name.size() - 8, 3));
        EXPECT_GE(random, 100);
        EXPECT_LE(random, 999);
        random_parts.insert(name.substr(name.size() - 8, 3));
    }
    // 200 draws from 900 values give about 180 different ones on average, so a bound of 50 catches
    // a stuck generator without failing by chance.
    EXPECT_GT(random_parts.size(), 50u);
}

TEST(ProgressFile, EachWriteReplacesTheWholeContent) {
    TempDir dir;
    ScopedCurrentPath cwd(dir.path());
    write_progress(15, "Scanning System Information (1/9)...");
    // The second text is shorter on purpose: appending, or overwriting without truncating, would
    // leave part of the first one behind.
    write_progress(5, "x");
    EXPECT_EQ(platform::read_file("scan_progress.txt"), "5|x");
}

TEST(ProgressFile, AFailedWriteIsIgnored) {
    TempDir dir;
    ScopedCurrentPath cwd(dir.path());
    fs::create_directory("scan_progress.txt");  // cannot be opened as a file
    EXPECT_NO_THROW(write_progress(50, "Scanning Network (2/2)..."));
}

// A scenario diagnostic that prints and then fails.
void noisy_failing_diagnostic() {
    platform::say("Checking battery wear...");
    throw std::runtime_error("battery report refused");
}

void quiet_diagnostic() {}

// Adds three scenarios: one whose diagnostic prints and then throws, one that prints nothing, and
// one with a null diagnostic, which counts as not built.
class ScenarioMode : public Pipeline {
  protected:
    ScenarioTable scenarios_ = {
        {"battery_problems", &noisy_failing_diagnostic, {"hardware", "system"}, "Battery Problems Diagnosis"},
        {"slow_boot", &quiet_diagnostic, {"system"}, "Slow Boot Time Diagnosis"},
        {"driver_error", nullptr, {"drivers", "hardware"}, "Driver Error Diagnosis"},
    };
};

TEST_F(ScenarioMode, CapturesTheDiagnosticAndScansItsComponents) {
    // The file already exists under the name the capture is saved to, so the later comparison
    // shows that the capture replaces it.
    dir_.write("battery_problems_details.txt", "the diagnostic's own details");
    const auto captured = run_scenario_scan("battery_problems", scenarios_, parts_);

    // The capture is the heading, whatever was printed before the throw, and the error line. The
    // scan of the scenario's components still follows.
    const std::string expected =
        "=== Battery Problems Diagnosis ===\nChecking battery wear...\nError running scenario: battery "
        "report refused\n";
    EXPECT_EQ(captured, expected);
    EXPECT_EQ(file("battery_problems_details.txt"), expected);
    EXPECT_THAT(calls(), ElementsAre("hardware", "system"));
    EXPECT_EQ(reported_type_, "scenario");
    EXPECT_THAT(progress_values(), ElementsAre(5, 15, 50, 95, 97, 100));

    // The scenario's own lines went into the capture, not to the console.
    EXPECT_THAT(console_.text(), testing::Not(HasSubstr("Checking battery wear")));
    EXPECT_EQ(console_lines().front(), "Running Selective Scenario Scan...");
    // The report and its data document, titled by the scenario.
    std::vector<std::string> names;
    // Directory order is not specified, so the names are only counted and checked for their
    // prefix.
    for (const auto& entry : fs::directory_iterator("reports")) names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2U);
    for (const auto& name : names) EXPECT_THAT(name, testing::StartsWith("PEXLO_Scenario_Scan_"));
    EXPECT_EQ(Json::parse(reported_document_)["title"], "Battery Problems Diagnosis");
    EXPECT_EQ(Json::parse(reported_document_)["kind"], "scenario");
}

TEST_F(ScenarioMode, QuietDiagnosticLeavesOnlyItsHeading) {
    EXPECT_EQ(run_scenario_scan("slow_boot", scenarios_, parts_), "=== Slow Boot Time Diagnosis ===\n");
    EXPECT_EQ(file("slow_boot_details.txt"), "=== Slow Boot Time Diagnosis ===\n");
}

TEST_F(ScenarioMode, UnknownOrUnbuiltScenarioWritesNothing) {
    // An empty key and one with a path in it are refused like any other unknown key, before a
    // details file is named after them.
    for (const std::string key : {"no_such_key", "driver_error", "", "../battery_problems"}) {
        platform::OutputCapture console;
        EXPECT_EQ(run_scenario_scan(key, scenarios_, parts_), std::nullopt);
        EXPECT_EQ(console.text(), "Unknown scenario: " + key + "\n");
    }
    EXPECT_TRUE(progress_.empty());
    EXPECT_TRUE(calls().empty());
    // An empty folder means that not even the progress file or the reports folder was created.
    EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// Checks the real tables. Component keys are looked up as well because run_main skips an unknown
// key without failing, so a misspelt one would go unnoticed in a scenario.
TEST(ScenarioTable, DiagnosticsThatAreNotBuiltBehaveAsUnknownKeys) {
    for (const auto& scenario : scenario_table()) {
        EXPECT_EQ(find_scenario(scenario_table(), scenario.key) != nullptr, scenario.diagnose != nullptr)
            << scenario.key;
        for (const auto& component : scenario.components) {
            EXPECT_NE(find_component(component_table(), component), nullptr) << component;
        }
    }
}

}  // namespace
}  // namespace pexlo::engine
