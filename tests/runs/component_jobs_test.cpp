// The component jobs on the calling thread: progress figures, the re-marked lines of the scan of all
// components, and the reports they write.
#include "runs/component_jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/constants.h"
#include "diagnostics/components/runtime.h"
#include "platform/files.h"
#include "platform/output.h"
#include "runs/history_record.h"
#include "runs/reports.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A file that cannot be opened gives an empty string, so the content check that follows fails with
// its own message. Binary mode keeps line ends as they were written.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The files of the reports folder that start with the prefix, of one extension when given.
std::vector<fs::path> reports_named(const std::string& prefix, const std::string& extension = {}) {
    // The folder is named relative to the working directory, which the fixture below moves into
    // its own temporary folder. That way a test finds only its own reports.
    std::vector<fs::path> found;
    // Constructing a directory_iterator on a missing folder throws, and a job that wrote nothing
    // should read as an empty list.
    if (!fs::exists("reports")) return found;
    for (const auto& entry : fs::directory_iterator("reports")) {
        // extension() includes the dot, so callers pass ".html" and not "html".
        if (!extension.empty() && entry.path().extension() != extension) continue;
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    // Directory order is unspecified. Sorted, the files of one stem come as .html, .json, .txt,
    // and the tests index them by that order.
    std::sort(found.begin(), found.end());
    return found;
}

// A recorded machine, a fresh working folder for the reports and a data folder without settings (so
// nothing is uploaded).
class ComponentJobs : public ::testing::Test {
  protected:
    // Members are built in the order they are declared below, not as listed here, so folder_
    // already exists when cwd_ takes its path.
    explicit ComponentJobs(const std::string& machine = "win11-notebook-wifi")
        : replay_(testing_support::machine(machine)), cwd_(folder_.path()) {
        replay_->set_env("LOCALAPPDATA", (folder_ / "appdata").string());
        // The capture lives until the constructor ends, which keeps whatever
        // start_component_diagnostics prints out of the test log.
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }

    // The callback holds a pointer to the fixture and must not outlive it. It only appends, so a
    // second job in the same test adds to the first one's entries unless progress_ is cleared.
    ProgressFn recorder() {
        return [this](int percentage, const std::string& message) { progress_.emplace_back(percentage, message); };
    }

    // Keep the folder first: members are destroyed in reverse order, so the working directory
    // guard and the replay guard go before the folder they refer to.
    testing_support::TempDir folder_;
    testing_support::ReplayGuard replay_;
    testing_support::ScopedCurrentPath cwd_;
    std::vector<std::pair<int, std::string>> progress_;
};

// Each case pairs a probe's text with the lines expected from remark_lines. A marker opening the
// text is swapped for its emoji form and later lines move in by two blanks: "   D" has three
// blanks before the D and comes out with five. Text that holds only white space gives no lines at
// all, not one empty line.
TEST(ComponentTexts, RemarkedLinesOfTheScanOfAllComponents) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"\u2713 Memory: OK\n   D\n\n", {"\u2705 Memory: OK", "     D"}},
        {"[WARN] x", {"\u26a0\uFE0F x"}},
        {"[ERROR] Disk: Critical\n   [OK] later", {"\u274c Disk: Critical", "     [OK] later"}},
        {"\u2717 Fan: Not Found\n", {"\u274c Fan: Not Found"}},
        // The first line's blanks are gone with the overall trim; an indented marker later is detail.
        {"   \u26a0 Temp: High\n   \u2713 Zone: OK", {"\u26a0\uFE0F Temp: High", "     \u2713 Zone: OK"}},
        {"=== System Information ===\nOS: Windows", {"  === System Information ===", "  OS: Windows"}},
        {"[note] plain", {"\u2139\uFE0F [note] plain"}},
        // a probe that could not run keeps its own marker, neither pass nor fail
        {"\u2298 USB: Not checked: WMI is not available\n   \u2192 Run as administrator",
         {"\u2298 USB: Not checked: WMI is not available", "     \u2192 Run as administrator"}},
        {"[NOT CHECKED] USB: Not checked: x", {"\u2298 USB: Not checked: x"}},
        {"  \n\n ", {}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(remark_lines(text), expected) << text;
}

TEST(ComponentTexts, ColourCodesTitlesAndScanNames) {
    // Codes with one number, with several joined by a semicolon and the plain reset all go. The
    // last sequence is not a complete colour code, and it stays in the text untouched.
    EXPECT_EQ(strip_color_codes("\x1b[92m\u2713\x1b[0m \x1b[1mMemory\x1b[0m: \x1b[1;92mOK\x1b[0m \x1b[x"),
              "\u2713 Memory: OK \x1b[x");
    EXPECT_EQ(title_case("wifi"), "Wifi");
    EXPECT_EQ(title_case("usb"), "Usb");
    EXPECT_EQ(title_case("TOUCHPAD"), "Touchpad");
    // The keys are title-cased and joined in the order they were chosen, and the history record
    // carries this same name.
    EXPECT_EQ(custom_scan_name({"wifi", "usb"}), "Custom Component Scan (Wifi, Usb)");
    // One key can stand for two options. The disk is such a key, which is why the custom scan
    // below must gather two results under one heading. A key that is not known gives an empty list
    // and no error.
    EXPECT_EQ(component_options("disk"), (std::vector<std::string>{"5", "6"}));
    EXPECT_EQ(component_options("touchpad"), (std::vector<std::string>{"11", "12"}));
    EXPECT_TRUE(component_options("gpu").empty());
}

TEST_F(ComponentJobs, CustomScanOfTheDiskRunsBothOptionsInOneBlockAndWritesTwoReports) {
    // With two components the figures step by 40: the first starts at 10, the second at 50, and 95
    // is left for putting the results together. The whole list is compared, so an extra or missing
    // call fails too.
    const auto result = custom_scan_job({"disk", "wifi"}, recorder());
    EXPECT_EQ(progress_, (std::vector<std::pair<int, std::string>>{
                             {10, "Scanning Disk... (1/2)"}, {50, "Scanning Wifi... (2/2)"}, {95, "Compiling results..."}}));
    ASSERT_FALSE(result.error);
    EXPECT_FALSE(result.technical);
    // rfind with start position 0 can only match at the very beginning, which makes this a "starts
    // with" test. The same form is used throughout these tests.
    EXPECT_EQ(result.output.rfind("=== Disk Diagnostic ===\n", 0), 0u) << result.output;
    EXPECT_TRUE(has(result.output, "HDD") && has(result.output, "SSD")) << result.output;
    // The first and the last place of the heading are the same, so it occurs once although the
    // disk ran two options.
    EXPECT_EQ(result.output.find("=== Disk Diagnostic ==="), result.output.rfind("=== Disk Diagnostic ==="));
    EXPECT_TRUE(has(result.output, "\n\n=== Wifi Diagnostic ===\n")) << result.output;
    EXPECT_FALSE(has(result.output, "\x1b")) << result.output;

    // The HTML report, its scan data beside it, and the text report.
    const auto txt = reports_named("custom_component_scan_");
    // ASSERT and not EXPECT, because the lines below index all three files: [0] is the .html, [1]
    // the .json and [2] the .txt.
    ASSERT_EQ(txt.size(), 3u);
    EXPECT_EQ(txt[0].extension(), ".html");
    // The job returns its path with the platform's own separator, so the expected text is built
    // with it instead of a fixed slash.
    EXPECT_EQ(result.report_file, "reports" + std::string(1, fs::path::preferred_separator) + txt[0].filename().string());
    const auto data = nlohmann::ordered_json::parse(read(txt[1]));
    EXPECT_EQ(txt[1].stem(), txt[0].stem());
    EXPECT_EQ(data["kind"], "component");
    EXPECT_EQ(data["title"], "Custom Component Scan (Disk, Wifi)");
    std::vector<std::string> checked;
    for (const auto& check : data["checks"]) checked.push_back(check["title"]);
    // A superset check leaves room for further findings of either component. One title from each
    // is enough to show that both reached the data.
    EXPECT_THAT(checked, ::testing::IsSupersetOf({"HDD Drive", "WiFi"})) << data["checks"].dump();
    const auto text = read(txt[2]);
    EXPECT_EQ(text.rfind("Custom Component Scan Report\nGenerated: ", 0), 0u) << text;
    // Both reports name the program and its version after the time.
    const auto by = " by VORQUIL PEXLO " + std::string(app::APP_VERSION);
    // Only the part before the "Components Scanned" line is searched, so the program name has to
    // stand in the header and not somewhere in the results.
    EXPECT_TRUE(has(text.substr(0, text.find("\nComponents Scanned")), by)) << text;
    EXPECT_TRUE(has(text, "\nComponents Scanned: Disk, Wifi\n" + std::string(60, '=') + "\n\n=== Disk Diagnostic ==="))
        << text;
    // In the title check, "custom_component_scan_" is 22 characters long, so substr(22, 15) takes
    // the date and time, 8 + 1 + 6 characters, and leaves out the milliseconds that follow in the
    // file name.
    const auto html = read(txt[0]);
    // the title's stamp is the name's, to the second
    EXPECT_TRUE(has(html, "<title>Custom Component Scan - " + txt[0].stem().string().substr(22, 15) + "</title>"))
        << html;
    EXPECT_TRUE(has(html, "<p><b>Components Scanned:</b> Disk, Wifi</p>")) << html;
    EXPECT_TRUE(has(html, by + "</p>\n<p><b>Components Scanned:")) << html;
}

TEST_F(ComponentJobs, ScanOfAllComponentsReportsItsProgressAndWritesOneReport) {
    const auto result = comprehensive_scan_job(recorder());
    // One opening call, 18 components, then the technical details and the writing: 1 + 18 + 2 =
    // 21. The indexes used below depend on this count, so the test stops here if it differs.
    ASSERT_EQ(progress_.size(), 21u);
    EXPECT_EQ(progress_.front(), (std::pair<int, std::string>{5, "Initializing comprehensive scan..."}));
    // The figures equal 10 + i * 75 / 18 in whole numbers: i = 1 gives 10 + 4 = 14, i = 6 gives 10
    // + 25 = 35 and i = 17 gives 10 + 70 = 80. Adding or removing a component changes nearly the
    // whole row.
    const int expected[] = {10, 14, 18, 22, 26, 30, 35, 39, 43, 47, 51, 55, 60, 64, 68, 72, 76, 80};
    // Entry 0 is the opening call, so component i is found at i + 1.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(progress_[i + 1].first, expected[i]) << progress_[i + 1].second;
    EXPECT_EQ(progress_[1].second, "Scanning Power Adapter... (1/18)");
    EXPECT_EQ(progress_[18].second, "Scanning GPU (Graphics)... (18/18)");
    EXPECT_EQ(progress_[19], (std::pair<int, std::string>{90, "Gathering comprehensive technical details..."}));
    EXPECT_EQ(progress_[20], (std::pair<int, std::string>{98, "Writing report..."}));

    EXPECT_EQ(result.output.rfind("\U0001F50C === Power Adapter ===\n", 0), 0u) << result.output;
    EXPECT_TRUE(has(result.output, "\n\n\U0001F9E0 === Memory (RAM) ===\n\u2705 Memory: OK\n     Used: ")) << result.output;
    // remark_lines leaves a plain check mark on a later line as it is, as the "Zone: OK" case
    // above shows. This line therefore holds for what the probes print on this recording and not
    // for any text.
    EXPECT_FALSE(has(result.output, "\u2713")) << result.output;
    ASSERT_TRUE(result.technical);
    EXPECT_EQ(result.technical->rfind("=== COMPREHENSIVE SYSTEM TECHNICAL DETAILS ===", 0), 0u);
    const auto reports = reports_named("comprehensive_scan_report_", ".html");
    ASSERT_EQ(reports.size(), 1u);
    // The optional is dereferenced on the next line, so an empty one must end the test here.
    ASSERT_TRUE(result.report_file);
    EXPECT_EQ(fs::path(*result.report_file).filename(), reports[0].filename());
    // One check per finding of every component, in the scan data beside the report.
    const auto data = nlohmann::ordered_json::parse(read(fs::path(reports[0]).replace_extension(".json")));
    EXPECT_EQ(data["title"], COMPREHENSIVE_SCAN_NAME);
    // A lower bound, since one component may bring several findings, as the disk does with its
    // drives, while each of the 18 should bring at least one.
    EXPECT_GE(data["checks"].size(), 18u);
    const auto html = read(reports[0]);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(has(html, ".component-section { margin-bottom: 25px;")) << html;
    EXPECT_TRUE(has(html, "=== COMPREHENSIVE SYSTEM TECHNICAL DETAILS ===")) << html;
}

// The wired desktop: no battery, drives whose health WMI does not report, a refused temperature sensor.
class DesktopComponentJobs : public ComponentJobs {
  protected:
    // Only the recording differs; the folders, the guards and the progress recorder come from the
    // base fixture.
    DesktopComponentJobs() : ComponentJobs("win10-desktop-wired") {}
};

TEST_F(DesktopComponentJobs, NoBatteryAndUnreportedHealthAreNoFaults) {
    const auto result = comprehensive_scan_job(recorder());
    const auto& out = result.output;
    // Hardware that is absent gets the warning sign and "Not Present", not the cross of a failure.
    // A desktop without a battery is an ordinary machine.
    EXPECT_TRUE(has(out, "\U0001F50C === Power Adapter ===\n\u26a0\uFE0F Power Adapter: Not Present\n")) << out;
    EXPECT_TRUE(has(out, "\U0001F50B === Battery ===\n\u26a0\uFE0F Battery: Not Present\n")) << out;
    EXPECT_TRUE(has(out, "\u26a0\uFE0F HDD Drive: Unknown\n     Example Card Reader - 0GB\n")) << out;
    // The drive's health is unknown here, and unknown must not turn into a failure mark.
    EXPECT_FALSE(has(out, "\u274c HDD Drive")) << out;
    EXPECT_TRUE(has(out, "\u2298 Temperature: Not checked: temperature sensors need administrator rights\n")) << out;
    EXPECT_TRUE(has(out, "\U0001F4CA Totals: ")) << out;
    // The leading blank matters: without it a count such as "11 not checked" would match as well.
    EXPECT_TRUE(has(out, " 1 not checked")) << out;
    const auto reports = reports_named("comprehensive_scan_report_", ".html");
    ASSERT_EQ(reports.size(), 1u);
    // The refused sensor is not checked in the data too, with its reason; the absent battery no fault.
    const auto data = nlohmann::ordered_json::parse(read(fs::path(reports[0]).replace_extension(".json")));
    // The data file has to agree with the printed lines. The text after "Not checked: " becomes
    // the reason field, while the outcome is a fixed word that does not depend on the wording of
    // the line.
    for (const auto& check : data["checks"]) {
        if (check["title"] == "Temperature") {
            EXPECT_EQ(check["outcome"], "not_checked");
            EXPECT_EQ(check["reason"], "temperature sensors need administrator rights");
        }
        if (check["title"] == "Battery") {
            EXPECT_EQ(check["outcome"], "warning");
        }
    }
    const auto html = read(reports[0]);
    EXPECT_TRUE(has(html, "<span style=\"color:#6c757d;\">\u2298 Temperature: Not checked")) << html;
    EXPECT_TRUE(has(html, "<p><b>Totals:</b> ")) << html;
}

TEST_F(ComponentJobs, SingleComponentWithStressTestAndABlankOne) {
    JobContext context;
    // Waits of a few milliseconds let the real stress test code run through all its steps without
    // slowing the suite.
    context.stress_pace = {10ms, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms};
    const auto result = individual_diagnostic_job("system", recorder(), context);
    std::vector<int> figures;
    for (const auto& [value, message] : progress_) figures.push_back(value);
    // The row never falls, but 85 and 89 repeat, because each call is recorded even when only its
    // message changes. Comparing the full row also fixes the number of calls.
    EXPECT_EQ(figures, (std::vector<int>{25, 60, 80, 82, 85, 85, 85, 86, 87, 88, 89, 89, 90, 91, 92, 93, 95, 100}));
    EXPECT_EQ(progress_.back().second, "Diagnostic complete!");
    EXPECT_TRUE(has(result.output, "\nSTRESS TEST RESULTS:\n")) << result.output;
    ASSERT_TRUE(result.technical);
    EXPECT_TRUE(has(*result.technical, "=== System Information ===")) << *result.technical;
    ASSERT_TRUE(result.report_file);
    const auto html = read(*result.report_file);
    EXPECT_TRUE(has(html, "<title>System Diagnostic - ")) << html;
    EXPECT_TRUE(has(html, "<h3>Diagnostic Output</h3>") && has(html, "<h3>Technical Details</h3>")) << html;

    // Without this the last loop would still see the messages of the system run, stress test
    // included.
    progress_.clear();
    // A key that no component has still ends in a report. Its output is empty, and the blank in
    // the key becomes an underscore in the file name.
    const auto blank = individual_diagnostic_job("fan club", recorder());
    EXPECT_TRUE(blank.output.empty());
    ASSERT_TRUE(blank.report_file);
    EXPECT_TRUE(has(*blank.report_file, "component_fan_club_")) << *blank.report_file;
    const auto body = read(*blank.report_file);
    // The closing body tag follows the paragraph directly, so no other section can stand between
    // them.
    EXPECT_TRUE(has(body, "<hr>\n<p>No output was generated by the diagnostic function.</p>\n</body>")) << body;
    EXPECT_FALSE(has(body, "Technical Details")) << body;
    for (const auto& [value, message] : progress_) EXPECT_NE(message, "Running stress test...");
}

TEST_F(ComponentJobs, AnHtmlReportThatCannotBeWrittenLeavesTheTxtReport) {
    // The names carry the time, so the clock has to be fixed before the test can know which names
    // to occupy.
    const auto moment = std::chrono::system_clock::from_time_t(1741944615);
    const ReportClockGuard clock([&] { return moment; });
    // Folders hold the HTML report's name and every numbered name of it.
    const auto stem = "reports/custom_component_scan_" + report_name_stamp(moment);
    fs::create_directories(stem + ".html");
    // The plain name counts as the first, so the numbers run from 2 up to and including the limit.
    // One name left free would let the HTML report be written there and the fallback would not be
    // reached. A folder does the blocking because it cannot be opened as a file for writing.
    for (int n = 2; n <= platform::MAX_NEW_FILE_NAMES; ++n) fs::create_directories(stem + "_" + std::to_string(n) + ".html");
    platform::OutputCapture printed;
    const auto result = custom_scan_job({"wifi"}, recorder());
    EXPECT_TRUE(has(printed.text(), "Warning: Could not save HTML report file: ")) << printed.text();
    ASSERT_TRUE(result.report_file);
    // Compared as paths and not as strings, because the stem above was spelled with a forward
    // slash while the job uses the platform's separator.
    EXPECT_EQ(fs::path(*result.report_file), fs::path(stem + ".txt"));
    EXPECT_TRUE(fs::is_regular_file(*result.report_file));
}

// Three custom scans within one second (two of them in the same millisecond) leave three reports and
// three history entries, each naming its own file; the single-component job is numbered the same way.
TEST_F(ComponentJobs, ReportsWrittenInOneSecondNeverShareAFile) {
    const auto second = std::chrono::system_clock::from_time_t(1741944615);
    // The second and third moments are equal, so their stamps are too, and only a number added to
    // the name can keep those files apart.
    const std::vector<std::chrono::system_clock::time_point> moments = {second, second + 500ms, second + 500ms};
    std::size_t reading = 0;
    // The lambda looks up the moment through a reference to reading, so a job sees one time
    // however often it asks. After the third scan reading is 3, past the end, and std::min holds
    // it at the last index, 2.
    const ReportClockGuard clock([&] { return moments[std::min(reading, moments.size() - 1)]; });
    const std::vector<std::vector<std::string>> selections = {{"wifi"}, {"usb"}, {"disk"}};
    std::vector<std::string> reports;
    for (const auto& keys : selections) {
        const auto result = custom_scan_job(keys, recorder());
        // Moved on only after the job has returned; moving it earlier would give the job the next
        // scan's time.
        ++reading;
        ASSERT_TRUE(result.report_file);
        reports.push_back(*result.report_file);
        platform::OutputCapture quiet;
        record_run(custom_scan_record(keys, result));
    }
    const auto stamp = file_stamp(second);
    const auto folder = "reports" + std::string(1, fs::path::preferred_separator);
    // The three outcomes in turn: a name with _000, one with _500, and _500_2 because _500 was
    // already taken.
    EXPECT_EQ(reports, (std::vector<std::string>{folder + "custom_component_scan_" + stamp + "_000.html",
                                                 folder + "custom_component_scan_" + stamp + "_500.html",
                                                 folder + "custom_component_scan_" + stamp + "_500_2.html"}));
    // each report holds its own scan, and its text report has the same name
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const auto title = title_case(selections[i][0]);
        EXPECT_TRUE(has(read(reports[i]), "<b>Components Scanned:</b> " + title + "</p>")) << reports[i];
        // Dropping the 5 characters of ".html" leaves the common stem, including a _2 at its end,
        // so the text report must have been given the same number.
        const auto txt = reports[i].substr(0, reports[i].size() - 5) + ".txt";
        EXPECT_TRUE(has(read(txt), "Components Scanned: " + title + "\n")) << txt;
    }
    EXPECT_EQ(reports_named("custom_component_scan_", ".html").size(), 3u);
    EXPECT_EQ(reports_named("custom_component_scan_", ".txt").size(), 3u);
    // each with its own data file, numbered as its report is
    for (const auto& report : reports) EXPECT_TRUE(fs::is_regular_file(fs::path(report).replace_extension(".json"))) << report;

    const auto history = nlohmann::ordered_json::parse(read("diagnosis_logs/diagnosis_history.json"));
    ASSERT_EQ(history.size(), 3u);
    // The list runs the other way round from the reports: entry 0 belongs to reports[2], the scan
    // recorded last.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(history[i]["report_file"], reports[2 - i]);  // newest first

    // The clock goes back to the half-second moment and stays there for both runs, so the two
    // names clash and the second run must take number 2.
    reading = 1;
    const auto first = individual_diagnostic_job("fan", recorder());
    const auto again = individual_diagnostic_job("fan", recorder());
    ASSERT_TRUE(first.report_file && again.report_file);
    EXPECT_EQ(*again.report_file, platform::numbered_file_name(*first.report_file, 2));
    EXPECT_TRUE(fs::is_regular_file(*first.report_file) && fs::is_regular_file(*again.report_file));
}

}  // namespace
}  // namespace pexlo::runs
