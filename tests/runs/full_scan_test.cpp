// The full scan's bookkeeping around the engine child: its progress file, its report and its failure text.
#include "runs/full_scan.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "runs/scan_progress.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

TEST(ParseProgressText, ValueAndStepTextAsTheEngineWritesThem) {
    struct Case {
        const char* text;
        std::optional<int> value;
        const char* label;
    };
    // The first bar separates the value from the text, so "15|a|b" keeps "a|b". Below 100 the
    // percentage is added to the label, from 100 on it is left out, and 120 is not clamped. A bare
    // number is accepted with an empty text. A value with other characters, none at all or one too
    // large for an int gives no result.
    const Case cases[] = {
        {"46|Scanning Hardware (5/9)...", 46, "Scanning Hardware (5/9)... (46%)"},
        {"  5 |Initializing scan...\r\n", 5, "Initializing scan... (5%)"},
        {"100|Scan Complete!", 100, "Scan Complete!"},
        {"120|Done", 120, "Done"},
        {"15|a|b", 15, "a|b (15%)"},
        {"30", 30, " (30%)"},
        {"100", 100, ""},
        {"garbage", std::nullopt, ""},
        {"4x|Collecting", std::nullopt, ""},
        {"|Collecting", std::nullopt, ""},
        {"", std::nullopt, ""},
        {"  \n", std::nullopt, ""},
        {"99999999999|overflow", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto display = parse_progress_text(c.text);
        ASSERT_EQ(display.has_value(), c.value.has_value());
        // Rows without an expected value end here, since there is no display to compare.
        if (!display) continue;
        EXPECT_EQ(display->value, *c.value);
        EXPECT_EQ(display->label, c.label);
    }
}

// Creates the file with its folders and sets its time last, because writing would move the time to
// now. The unnamed stream is closed at the end of its statement, before the time is set.
void touch(const fs::path& file, fs::file_time_type when) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<html></html>";
    fs::last_write_time(file, when);
}

TEST(FindNewestReport, TakesTheNewestEngineReportWrittenSinceTheStart) {
    TempDir dir;
    const auto start = fs::file_time_type::clock::now();
    touch(dir / "reports/PEXLO_Comprehensive_Scan_20240101_000000.html", start - std::chrono::seconds(30));
    EXPECT_EQ(find_newest_report(dir.path(), start - std::chrono::seconds(1)), std::nullopt)
        << "an earlier scan's report is never this run's";

    // The custom scan's report at +3 seconds beats the one at +1. The three files at +9 are newer
    // but do not count: one has another prefix, one another extension, and one lies outside the
    // reports folder. The result is relative to the folder that was passed in.
    touch(dir / "reports/PEXLO_Comprehensive_Scan_20250101_000001.html", start + std::chrono::seconds(1));
    touch(dir / "reports/PEXLO_Custom_Scan_20250101_000002.html", start + std::chrono::seconds(3));
    touch(dir / "reports/comprehensive_scan_report_20250101_000003.html", start + std::chrono::seconds(9));
    touch(dir / "reports/PEXLO_Comprehensive_Scan_x.txt", start + std::chrono::seconds(9));
    touch(dir / "PEXLO_Comprehensive_Scan_outside.html", start + std::chrono::seconds(9));
    EXPECT_EQ(find_newest_report(dir.path(), start - std::chrono::seconds(1)),
              (fs::path("reports") / "PEXLO_Custom_Scan_20250101_000002.html").string());
}

TEST(FindNewestReport, NoReportsFolderMeansNoReport) {
    TempDir dir;
    // The earliest possible time would admit any report, so the empty result comes from the
    // missing folder alone.
    EXPECT_EQ(find_newest_report(dir.path(), fs::file_time_type::min()), std::nullopt);
}

TEST(EngineFailureText, LastLineOfTheErrorStreamElseTheOutputElseTheCode) {
    // Blank lines at the end are skipped and the chosen line is trimmed, including a carriage
    // return. A stream of nothing but blanks counts as empty, so the next source takes over.
    EXPECT_EQ(engine_failure_text("out", "usage: x\nerror: bad option\n\n", 2), "error: bad option");
    EXPECT_EQ(engine_failure_text("line 1\r\nTraceback end  \r\n", "  \n", 1), "Traceback end");
    EXPECT_EQ(engine_failure_text("", "", 3), "Scan exited with code 3");
    EXPECT_EQ(engine_failure_text(" \n", "\t", -1), "Scan exited with code -1");
}

TEST(EngineScanArguments, FollowTheKindOfScan) {
    EXPECT_TRUE(EngineScan().engine_arguments().empty());
    EXPECT_EQ(EngineScan(EngineScan::Kind::Custom, {"system", "network"}).engine_arguments(),
              (std::vector<std::string>{"--scan-type", "custom", "--components", "system", "network"}));
    // A custom scan without components gives no arguments, just like the default scan.
    EXPECT_TRUE(EngineScan(EngineScan::Kind::Custom).engine_arguments().empty());
    EXPECT_EQ(EngineScan(EngineScan::Kind::Scenario, {}, "slow_boot").engine_arguments(),
              (std::vector<std::string>{"--scenario", "slow_boot"}));
}

}  // namespace
}  // namespace pexlo::runs
