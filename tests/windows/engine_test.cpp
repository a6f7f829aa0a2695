// pexlo.exe as the scan engine under Windows (wine): started by the Windows process runner in a fresh
// working directory, as the window starts it.
#include <gtest/gtest.h>

#include <regex>

#include "platform/files.h"
#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowsEngine : public testing::Test {
  protected:
    platform::ProcessResult engine(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {PEXLO_EXECUTABLE, "--scan-engine"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto request = platform::ProcessRequest::args(argv);
        request.working_directory = work_.path();
        request.timeout = 600s;
        request.decoding = platform::Decoding::Utf8;
        request.environment = {{"PEXLO_OPEN_REPORT", "0"}};
        auto result = platform::host().run(request);
        EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
        return result;
    }

    std::vector<fs::path> reports() const {
        std::vector<fs::path> found;
        if (!fs::is_directory(work_ / "reports")) return found;
        for (const auto& entry : fs::directory_iterator(work_ / "reports")) found.push_back(entry.path());
        return found;
    }

    testing_support::TempDir work_;
};

TEST_F(WindowsEngine, FullScanWritesItsReportAndCompletes) {
    const auto result = engine({});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(platform::read_file(work_ / "scan_progress.txt").value_or("<missing>"), "100|Scan Complete!");
    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    const auto name = found[0].filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(PEXLO_Comprehensive_Scan_\d{8}_\d{6}_\d{3}_\d{3}\.html)")))
        << name;
    const auto report = platform::read_file(found[0]).value_or("");
    EXPECT_NE(report.find("</html>"), std::string::npos);
}

TEST_F(WindowsEngine, UsageErrorExitsWithTwo) {
    const auto result = engine({"--components", "hardware_diagnostics"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_FALSE(result.err.empty());
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace pexlo
