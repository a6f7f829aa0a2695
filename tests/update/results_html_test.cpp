// The results document: which boxes appear, in which order, and that result texts stay text.
#include <gtest/gtest.h>

#include "update/update_scan.h"

namespace pexlo::update {
namespace {

// Pins the HTML that format_update_results makes from hand-filled UpdateScanResults records,
// without running a scan. Each test fills a few fields, renders them into one string and searches
// it for exact fragments, so a change in wording, inline style or escaping fails a check. The
// titles below are shared, and some are tested for absence as well as presence. The last test also
// passes its record to history_counts.
bool has(const std::string& html, std::string_view part) {
    return html.find(part) != std::string::npos;
}

// NothingFound requires this text to be present. That keeps the checks for its absence in the
// other tests meaningful if the wording changes.
constexpr std::string_view UP_TO_DATE = "✅ System Up to Date";
constexpr std::string_view ERRORS_TITLE = "❗ Some checks could not be completed";
constexpr std::string_view INSTALL_HINT = "To install Windows and driver updates, open <strong>Settings → Windows Update</strong>.";

TEST(UpdateResultsDocument, NothingFound) {
    const auto html = format_update_results({});
    EXPECT_TRUE(html.starts_with("<h3 style=\"color: #0053b3;\">📋 System Update Scan Results</h3>"));
    EXPECT_TRUE(has(html, UP_TO_DATE));
    EXPECT_TRUE(has(html, "No updates were found. Your system appears to be up to date."));
    // The two literals join into one fragment, so the counters must follow each other in this
    // order with nothing in between.
    EXPECT_TRUE(has(html, "Windows updates: 0 found<br>Driver updates: 0 found<br>Software updates: 0 found<br>"
                          "Devices with driver problems: 0<br><b>Total updates available: 0</b>"));
    EXPECT_FALSE(has(html, "🪟"));  // no source line without a search
    EXPECT_FALSE(has(html, INSTALL_HINT));
}

// An error alone, with every list empty, must suppress the green box: a step that did not run
// cannot show that the system is up to date.
TEST(UpdateResultsDocument, OnlyAFailedWingetShowsTheErrorsAndNoGreenBox) {
    UpdateScanResults results;
    results.errors = {"Software check skipped: winget (App Installer) is not available on this PC"};
    results.wu_last_checked = "2026-12-13 08:15";
    const auto html = format_update_results(results);
    EXPECT_FALSE(has(html, UP_TO_DATE));
    EXPECT_TRUE(has(html, ERRORS_TITLE));
    EXPECT_TRUE(has(html, "<b>Software check skipped: winget (App Installer) is not available on this PC</b></td>"));
    EXPECT_TRUE(has(html, "🪟 Windows Update results are from Windows' last check on <b>2026-12-13 08:15</b>."));
}

TEST(UpdateResultsDocument, SectionsInOrderWithTheirDetailsAndMarkupAsText) {
    UpdateScanResults results;
    results.windows = {{"Update <b>for</b> R&D", "25 MB", "KB5099001", "Security Updates", "Critical"}};
    // The empty third and fifth values must leave no stray separators: the details become "Drivers
    // | Unknown size".
    results.drivers = {{"Imagined <Net> driver", "Unknown size", "", "Drivers", ""}};
    results.problem_devices = {{"<img src=x onerror=alert(1)>", "USB\\VID_0000&PID_0001", "Drivers are not installed"},
                               {"Imagined Card", "", "Device error code 53"}};
    results.software = {{"Imagined & Co \"Notes\"", "Imagined.Notes", "1.0", "2.0"}};
    results.errors = {"Windows Update search failed: <script>"};
    results.wu_online = true;
    results.wu_last_checked = "2026-12-14 09:02";
    const auto html = format_update_results(results);

    const std::string_view titles[] = {
        "🪟 Windows Updates Available", "🔧 Driver Updates Available (via Windows Update)",
        "⚠️ Devices With Driver Problems", "💻 Software Updates Available", ERRORS_TITLE,
        "🪟 Windows Update was searched online just now.", INSTALL_HINT, "📊 Scan Summary"};
    // Each search starts at the previous hit, so a title that appears only before its predecessor
    // is not found. The ASSERT stops there, because npos is no usable start for the next search.
    std::size_t at = 0;
    for (const auto title : titles) {
        const auto found = html.find(title, at);
        ASSERT_NE(found, std::string::npos) << title;
        at = found;
    }
    EXPECT_FALSE(has(html, UP_TO_DATE));
    EXPECT_FALSE(has(html, "last check on"));
    // The details are printed in a different order from the fields: the size is second in the
    // record but last in the line.
    EXPECT_TRUE(has(html, "<b>Update &lt;b&gt;for&lt;/b&gt; R&amp;D</b><br><small style=\"color: #666;\">"
                          "KB5099001 | Security Updates | Critical | 25 MB</small>"));
    EXPECT_TRUE(has(html, ">Drivers | Unknown size</small>"));
    EXPECT_TRUE(has(html, "<b>&lt;img src=x onerror=alert(1)&gt;</b><br><small style=\"color: #666;\">"
                          "Drivers are not installed | USB\\VID_0000&amp;PID_0001</small>"));
    EXPECT_TRUE(has(html, ">Device error code 53</small>"));
    EXPECT_TRUE(has(html, "<b>Imagined &amp; Co &quot;Notes&quot;</b><br><small style=\"color: #666;\">"
                          "Current: 1.0 → Available: 2.0</small>"));
    EXPECT_TRUE(has(html, "<b>Windows Update search failed: &lt;script&gt;</b>"));
    EXPECT_FALSE(has(html, "<script>"));
    EXPECT_FALSE(has(html, "<img"));
    // One Windows update, one driver and one program make 3; the two problem devices are counted
    // on their own line.
    EXPECT_TRUE(has(html, "Devices with driver problems: 2<br><b>Total updates available: 3</b>"));
    EXPECT_TRUE(has(html, "border-left: 4px solid #dc3545"));
    EXPECT_TRUE(has(html, "border-left: 4px solid #fd7e14"));
}

TEST(UpdateResultsDocument, ProblemDevicesAreNotUpdatesAndNotesComeFirst) {
    UpdateScanResults results;
    results.problem_devices = {{"A", "", "Device is disabled"}, {"B", "", "Restart required"}};
    results.notes = {"Software updates: apt <read only>."};
    const auto html = format_update_results(results);
    EXPECT_TRUE(has(html, "<b>Total updates available: 0</b>"));
    EXPECT_FALSE(has(html, UP_TO_DATE));
    // A missing note fails here too, since find then gives npos, the largest value, which is less
    // than nothing.
    EXPECT_LT(html.find("<p style=\"color: #383d41;\">Software updates: apt &lt;read only&gt;.</p>"),
              html.find("⚠️ Devices With Driver Problems"));
    // The dump is compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(history_counts(results).dump(),
              R"({"updates_found":0,"drivers":0,"software":0,"windows":0,"problem_devices":2})");
}

}  // namespace
}  // namespace pexlo::update
