// What each diagnosis flow leaves in the history, and that a record reaches the history file.
#include "runs/history_record.h"

#include <gtest/gtest.h>

#include <fstream>

#include "history/history.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

using Json = nlohmann::ordered_json;

// A successful result with the least in it. Its output holds no "not checked" marker, which
// matters because the record's status is also drawn from the output.
TaskResult done(std::optional<std::string> report) {
    TaskResult result;
    result.output = "printed";
    result.report_file = std::move(report);
    return result;
}

// The additional info is compared as a whole object, so a key too many fails as surely as one that
// is missing.
void expect_record(const RunRecord& record, const std::string& scan_type, const std::vector<std::string>& components,
                   const std::optional<std::string>& report, const std::string& status, const Json& info,
                   bool completion) {
    EXPECT_EQ(record.scan_type, scan_type);
    EXPECT_EQ(record.components, components);
    EXPECT_EQ(record.report_file, report);
    EXPECT_EQ(record.status, status);
    EXPECT_EQ(record.additional_info, info);
    EXPECT_EQ(record.completion, completion);
}

TEST(RunRecords, ComponentJobsCompleteOrFailWithoutTheirReport) {
    const auto failed = TaskResult::failure("WMI went away");
    // A trace stays until the end of the test, so a failure further down also lists the labels
    // above it; the one added last tells where it happened.
    SCOPED_TRACE("custom");
    expect_record(custom_scan_record({"wifi", "usb"}, done("reports/c.html")), "Custom Component Scan (Wifi, Usb)",
                  {"wifi", "usb"}, "reports/c.html", "Completed", Json::object(), true);
    // A failed job leaves no report and no completion, and its message goes under "error".
    expect_record(custom_scan_record({"wifi"}, failed), "Custom Component Scan (Wifi)", {"wifi"}, std::nullopt,
                  "Failed", {{"error", "WMI went away"}}, false);
    SCOPED_TRACE("all components");
    expect_record(comprehensive_scan_record(done("reports/a.html")), "Comprehensive System Scan", {}, "reports/a.html",
                  "Completed", Json::object(), true);
    expect_record(comprehensive_scan_record(failed), "Comprehensive System Scan", {}, std::nullopt, "Failed",
                  {{"error", "WMI went away"}}, false);
    SCOPED_TRACE("one component");
    // A job that ran but could not save its report is still completed; the record simply has no
    // file to name.
    expect_record(component_record("disk", done(std::nullopt)), "Disk Scan", {"disk"}, std::nullopt, "Completed",
                  Json::object(), true);
    expect_record(component_record("disk", failed), "Disk Scan", {"disk"}, std::nullopt, "Failed",
                  {{"error", "WMI went away"}}, false);
}

TEST(RunRecords, ProbesThatCouldNotRunAreNeitherACompletionNorAFailure) {
    auto unchecked = done("reports/d.html");
    // Both spellings of the marker count. The name is what stands between the marker and ": Not
    // checked:", so these lines give "HDD Drive" and "Partitions", and the indented advice line
    // gives nothing.
    unchecked.output = "\u2298 HDD Drive: Not checked: PowerShell could not be started\n   \u2192 Install\n"
                       "[NOT CHECKED] Partitions: Not checked: the partitions reading failed (x)\n";
    // Nothing was checked, so the status is "Not checked". The record is no completion, and the
    // components are written into the additional info here.
    expect_record(component_record("disk", unchecked), "Disk Scan", {"disk"}, "reports/d.html", "Not checked",
                  {{"components", {"disk"}}, {"not_checked", {"HDD Drive", "Partitions"}}}, false);
    // the window's re-marked lines of the scan of all components, one component checked
    auto partly = done("reports/a.html");
    // One finding that was checked, the memory, is enough to turn "Not checked" into "Partly
    // checked". The section headings count as neither.
    partly.output = "\U0001F50C === Power Adapter ===\n\u2298 Power Adapter: Not checked: the battery reading failed\n\n"
                    "\U0001F9E0 === Memory (RAM) ===\n\u2705 Memory: OK\n";
    // The scan of all components lists none by name, so this info has no "components" key, unlike
    // the disk scan above.
    expect_record(comprehensive_scan_record(partly), "Comprehensive System Scan", {}, "reports/a.html", "Partly checked",
                  {{"not_checked", {"Power Adapter"}}}, false);
}

TEST(RunRecords, FullScanKeepsItsReportEvenWhenItFailed) {
    // The completion flag stays false even for a full scan that succeeded; only its status says
    // "Completed".
    expect_record(full_scan_record({true, "reports/PEXLO_Comprehensive_Scan_1.html", std::nullopt}), "Full System Scan",
                  {}, "reports/PEXLO_Comprehensive_Scan_1.html", "Completed", Json::object(), false);
    expect_record(full_scan_record({false, "reports/PEXLO_x_Scan_1.html", "Scan exited with code 2"}),
                  "Full System Scan", {}, "reports/PEXLO_x_Scan_1.html", "Failed",
                  {{"error", "Scan exited with code 2"}}, false);
    // A failure without a message and one with an empty message read the same, so the history
    // never shows a blank reason.
    for (const auto& error : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const ScanRunResult failed{false, std::nullopt, error};
        EXPECT_EQ(full_scan_error(failed), "Unknown error");
        EXPECT_EQ(full_scan_record(failed).additional_info, (Json{{"error", "Unknown error"}}));
    }
}

TEST(RunRecords, ScenariosNameTheirKey) {
    // The title becomes the scan type, while the key goes into the additional info, where it stays
    // the same if the title is reworded.
    ScenarioRunResult result{"slow_boot", "Slow boot", "out", "", "reports/s.html", std::nullopt};
    expect_record(scenario_record(result), "Slow boot", {}, "reports/s.html", "Completed", {{"scenario", "slow_boot"}},
                  false);
    // Results that could not be checked keep the run from reading as a clean completion.
    result.not_checked = {"Not checked: boot performance log (access denied)"};
    expect_record(scenario_record(result), "Slow boot", {}, "reports/s.html", "Partly checked",
                  {{"scenario", "slow_boot"}, {"not_checked", {"Not checked: boot performance log (access denied)"}}}, false);
    // The same unchecked results now make up the whole run, which moves the status from "Partly
    // checked" to "Not checked".
    result.nothing_checked = true;
    EXPECT_EQ(scenario_record(result).status, "Not checked");
    // An error outranks both. The unchecked results are still set on the result, yet the record
    // says "Failed" and lists only the scenario and the error.
    result.error = "boom";
    result.report_file.reset();
    expect_record(scenario_record(result), "Slow boot", {}, std::nullopt, "Failed",
                  {{"scenario", "slow_boot"}, {"error", "boom"}}, false);
}

TEST(RunRecords, ACompletionListsItsComponentsInTheHistoryFile) {
    testing_support::TempDir folder;
    // A machine description with nothing but the system and one variable is enough, since no probe
    // runs in this test.
    testing_support::ReplayGuard replay(Json{{"os", "windows"}, {"env", {{"LOCALAPPDATA", (folder / "appdata").string()}}}});
    testing_support::ScopedCurrentPath cwd(folder.path());
    platform::OutputCapture quiet;
    record_run(custom_scan_record({"wifi"}, done(std::nullopt)));
    // Recorded second but expected first below, because the history puts the newest entry at the
    // front.
    record_run(full_scan_record({false, std::nullopt, "no engine"}));
    std::ifstream in(history::get_history_file_path());
    const auto entries = Json::parse(in);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["scan_type"], "Full System Scan");
    EXPECT_EQ(entries[0]["status"], "Failed");
    EXPECT_EQ(entries[1]["scan_type"], "Custom Component Scan (Wifi)");
    EXPECT_EQ(entries[1]["components"], Json::array({"wifi"}));
    // The record itself carried an empty info object for a completion, as the first test shows.
    // The components are added to it on the way into the file.
    EXPECT_EQ(entries[1]["additional_info"]["components"], Json::array({"wifi"}));
}

}  // namespace
}  // namespace pexlo::runs
