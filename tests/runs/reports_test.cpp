// The one report writer and the one HTML frame every diagnosis run's report goes through.
#include "runs/reports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "platform/files.h"
#include "platform/output.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

namespace fs = std::filesystem;

TEST(ReportWriter, WritesTheBytesAndReturnsThePath) {
    testing_support::TempDir dir;
    const std::string path = (dir / "r.html").string();
    // A carriage return, a bare line feed and a character of three UTF-8 bytes: translating line
    // ends or changing the encoding anywhere would show in the comparison.
    const std::string content = "line\r\n\xE2\x9C\x93 ok\n";
    EXPECT_EQ(write_report(path, content, {.lead = "Warning: "}), path);
    EXPECT_EQ(platform::read_file(path), content);
}

// The component jobs say why the file could not be opened; the scenario run names only the path.
TEST(ReportWriter, AFailureIsPrintedWithTheCallersLeadAndReason) {
    testing_support::TempDir dir;
    fs::create_directories(dir / "taken.html");  // a folder where the report would go
    const std::string path = (dir / "taken.html").string();
    for (const bool with_reason : {true, false}) {
        SCOPED_TRACE(with_reason);
        platform::OutputCapture printed;
        EXPECT_EQ(write_report(path, "x", {.lead = "Warning: Could not save X: ", .with_reason = with_reason}),
                  std::nullopt);
        // This part is the same with and without the reason. What may follow it is checked
        // separately, because the system's own wording differs between platforms.
        const std::string expected = "Warning: Could not save X: cannot open " + path + " for writing";
        const auto text = printed.text();
        EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
        if (with_reason) {
            // The colon, the blank and the closing line feed make 3 characters, so anything longer
            // has at least one character of reason in it.
            EXPECT_GT(text.size(), expected.size() + 3) << text;
            EXPECT_EQ(text.substr(expected.size(), 2), ": ") << text;
        } else {
            EXPECT_EQ(text, expected + "\n");
        }
    }
}

TEST(ReportNames, TheStampCarriesTheMillisecondsOfItsOwnSecond) {
    const auto second = std::chrono::system_clock::from_time_t(1741944615);
    const auto stamp = file_stamp(second);
    // Only the length is checked, 8 digits, an underscore and 6 digits, because the hour depends
    // on the time zone of the machine running the test.
    ASSERT_EQ(stamp.size(), 15u) << stamp;  // 20250314_093015 in local time
    const std::pair<std::chrono::nanoseconds, std::string> cases[] = {
        {std::chrono::nanoseconds(0), "_000"},
        {std::chrono::milliseconds(7), "_007"},
        {std::chrono::milliseconds(500), "_500"},
        {std::chrono::nanoseconds(999'999'999), "_999"},  // never rounded up into the next second
    };
    for (const auto& [offset, milliseconds] : cases) {
        // The system clock may tick more coarsely than a nanosecond, so the offset needs an
        // explicit cast. The cast cuts off and does not round, which keeps 999,999,999 ns inside
        // the same second.
        EXPECT_EQ(report_name_stamp(second + std::chrono::duration_cast<std::chrono::system_clock::duration>(offset)),
                  stamp + milliseconds);
    }
    // the installed clock is what the writers read, and the system clock again afterwards
    {
        // The guard lasts for this block only. Both stamps are read inside it without an argument,
        // so they have to come from the installed clock.
        ReportClockGuard fixed([&] { return second + std::chrono::milliseconds(42); });
        EXPECT_EQ(report_name_stamp(), stamp + "_042");
        EXPECT_EQ(file_stamp(), stamp);
    }
    EXPECT_NE(report_time(), second + std::chrono::milliseconds(42));
}

TEST(ReportWriter, ANewReportNeverReplacesAnEarlierOne) {
    testing_support::TempDir dir;
    const auto path = platform::path_to_utf8(dir / "r_20250314_093015_042.html");
    EXPECT_EQ(write_new_report(path, "first", {.lead = "Warning: "}), path);
    // The same path is asked for again, and the number goes before the extension: r_..._042.html
    // becomes r_..._042_2.html. The caller has to use the returned path, not the one it passed in.
    EXPECT_EQ(write_new_report(path, "second", {.lead = "Warning: "}),
              platform::path_to_utf8(dir / "r_20250314_093015_042_2.html"));
    EXPECT_EQ(platform::read_file(path), "first");
    EXPECT_EQ(platform::read_file(dir / "r_20250314_093015_042_2.html"), "second");

    // a folder that is missing: the warning names the asked-for path, and nothing is left behind
    platform::OutputCapture printed;
    // The writer does not create the missing folder and gives up, so the result is empty. The full
    // text is compared, which also shows a single warning and no mention of numbered names.
    const auto missing = platform::path_to_utf8(dir / "missing" / "r.html");
    EXPECT_EQ(write_new_report(missing, "x", {.lead = "Warning: Could not save X: ", .with_reason = false}),
              std::nullopt);
    EXPECT_EQ(printed.text(), "Warning: Could not save X: cannot open " + missing + " for writing\n");
}

TEST(HtmlFrame, TitleEscapedOptionalPartsOnlyWhenGiven) {
    // The title is escaped but the body goes in as it is, so callers must escape their own text
    // before building it. With no style or language given, their tags and attributes are left out
    // and no empty ones remain.
    EXPECT_EQ(html_document({.title = "A & <B>", .body = "<p>x</p>\n"}),
              "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>A &amp; &lt;B&gt;</title></head>\n"
              "<body>\n<p>x</p>\n</body></html>\n");
    EXPECT_EQ(html_document({.title = "T", .body = "b\n", .style_sheet = "p { x: y; }\n", .body_style = "color:#222;",
                             .lang = "en"}),
              "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>T</title>\n<style>\n"
              "p { x: y; }\n</style></head>\n<body style=\"color:#222;\">\nb\n</body></html>\n");
}

TEST(HtmlFrame, SingleDiagnosisReportWithAndWithoutOutput) {
    // Heading and output hold characters that HTML would take as markup, to show that each is
    // escaped on its own. The checks stop at "Generated:" and resume after it, since the time
    // differs with each run.
    const auto full = single_diagnosis_report("Wifi Diagnostic - 1", "Wifi <Report>", "Diagnostic Output", "a < b",
                                              "t & u");
    EXPECT_NE(full.find("<title>Wifi Diagnostic - 1</title>"), std::string::npos) << full;
    EXPECT_NE(full.find("<body style=\"font-family:Segoe UI, Arial, sans-serif; color:#222;\">\n"
                        "<h2>Wifi &lt;Report&gt;</h2>\n<p><b>Generated:</b> "),
              std::string::npos)
        << full;
    EXPECT_NE(full.find("</p>\n<hr>\n<h3>Diagnostic Output</h3>\n<pre style=\"" + std::string(PRE_STYLE) +
                        "\">a &lt; b</pre>\n<h3>Technical Details</h3>\n<pre style=\"" + PRE_STYLE +
                        "\">t &amp; u</pre>\n</body></html>\n"),
              std::string::npos)
        << full;

    // Output made only of blanks and line ends counts as none. The note takes its place, and the
    // technical details are dropped even though they were passed in.
    const auto blank = single_diagnosis_report("T", "H", "Summary Output", " \n\t", "unused details");
    EXPECT_NE(blank.find("<hr>\n<p>No output was generated by the diagnostic function.</p>\n</body></html>\n"),
              std::string::npos)
        << blank;
    EXPECT_EQ(blank.find("unused details"), std::string::npos);
}

}  // namespace
}  // namespace pexlo::runs
