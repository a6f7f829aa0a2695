// The scenario diagnostics on Windows (wine): the real desktop functions, metrics and processes.
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

// Runs scenario diagnostics against the real desktop and host and checks the outcome by searching
// text. The blue screen test captures what is printed, then reads the details file the diagnostic
// leaves in the working directory. Values that differ between machines are not compared, only the
// headings and labels around them.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(WindowsScenarios, NoWindowHangsUnderWine) {
    std::vector<scenarios::HungApplication> hung;
    EXPECT_NO_THROW(hung = scenarios::find_hung_windows());
    EXPECT_TRUE(hung.empty());
}

TEST(WindowsScenarios, BlueScreenCompletesThroughTheRealHost) {
    testing_support::TempDir dir;
    // The details file is looked up by a relative name, so the working directory must be the
    // temporary folder. Being declared after dir, this object is destroyed first.
    testing_support::ScopedCurrentPath cwd(dir.path());
    std::string printed;
    {
        platform::OutputCapture capture;
        EXPECT_NO_THROW(scenarios::find_diagnostic("blue_screen")());
        printed = capture.text();
    }
    SCOPED_TRACE(printed);
    EXPECT_TRUE(printed.starts_with("=== Diagnosing Blue Screen Error ===\n"));
    EXPECT_TRUE(has(printed, "\nResult:\n"));
    EXPECT_TRUE(has(printed, "\n- Memory usage: "));
    EXPECT_TRUE(has(printed, "\n- Disk usage: "));
    EXPECT_TRUE(has(printed, "\nRecommendation:\n"));
    const auto details = platform::read_file("bsod_details.txt").value_or("<missing>");
    EXPECT_TRUE(details.starts_with("Blue screen diagnostics - ")) << details;
    // The file is expected to have CRLF line ends, while the printed text above uses a bare \n.
    EXPECT_TRUE(has(details, "\r\nUnexpected shutdown events (last 7 days):\r\n")) << details;
    EXPECT_TRUE(has(details, "Full driver dump:")) << details;
}

}  // namespace
}  // namespace pexlo
