/*
 * Pins the texts that the engine and the window exchange: report file names and progress lines.
 * Names made by engine_report_name are fed straight into is_engine_report_name, so a change to one
 * that the other does not follow fails here.
 */
#include "app/engine_protocol.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace pexlo::app {
namespace {

TEST(EngineReportName, EveryNameTheEngineGivesIsOneTheWindowFinds) {
    struct Case {
        std::string_view kind;
        int milliseconds;
        std::string expected;
    };
    // Milliseconds are padded to three digits, 7 becoming 007, and the last number of the name is
    // the fourth argument, 100.
    const Case cases[] = {
        {FULL_SCAN_REPORT_KIND, 0, "PEXLO_Comprehensive_Scan_20250314_093015_000_100.html"},
        {"Custom", 7, "PEXLO_Custom_Scan_20250314_093015_007_100.html"},
        {"Scenario", 999, "PEXLO_Scenario_Scan_20250314_093015_999_100.html"},
    };
    for (const auto& c : cases) {
        const auto name = engine_report_name(c.kind, "20250314_093015", c.milliseconds, 100);
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(is_engine_report_name(name)) << name;
        // the name a second report of the same millisecond gets
        EXPECT_TRUE(is_engine_report_name(platform::numbered_file_name(name, 2))) << name;
    }
}

TEST(EngineReportName, TheWindowSkipsOtherFiles) {
    // Near misses: no kind before Scan, a wrong or extra extension, another prefix, no Scan part,
    // and nothing at all.
    for (const std::string_view name :
         {"PEXLO_Scan_.html", "PEXLO_Full_Scan_x.htm", "PEXLO_Full_Scan_x.html.txt",
          "comprehensive_scan_report_20250314_093015.html", "PEXLO_.html", ""}) {
        EXPECT_FALSE(is_engine_report_name(name)) << name;
    }
    // The part between "_Scan_" and ".html" may be empty; the kind before it may not.
    EXPECT_TRUE(is_engine_report_name("PEXLO_Full_Scan_.html"));
}

TEST(ProgressText, ValueSeparatorStep) {
    EXPECT_EQ(progress_text(5, "Initializing scan..."), "5|Initializing scan...");
    // The separator stays when the step is empty, so a reader can split at it every time.
    EXPECT_EQ(progress_text(100, ""), "100|");
}

}  // namespace
}  // namespace pexlo::app
