// pexlo.exe as the scan engine under Windows (wine): started by the Windows process runner in a fresh
// working directory, as the window starts it.
#include <gtest/gtest.h>

#include <regex>

#include "platform/files.h"
#include "platform/host.h"
#include "probe/text.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts the real program with --scan-engine as a child process and judges it by its exit code,
// its error output and the files it leaves in a temporary working directory. The engine helper
// runs the child to its end, after which reports lists the HTML files found there. GoogleTest
// builds a new fixture for each test, so one test's reports never count in another. Expected
// system values are queried through WMI in the test process and then looked for in the child's
// report.
class WindowsEngine : public testing::Test {
  protected:
    platform::ProcessResult engine(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {PEXLO_EXECUTABLE, "--scan-engine"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto request = platform::ProcessRequest::args(argv);
        request.working_directory = work_.path();
        // Below CTest's limit, so that a stuck run still shows how far it came.
        request.timeout = 300s;
        request.decoding = platform::Decoding::Utf8;
        // The network collector's connectivity probes stay on this machine.
        request.environment = {{"PEXLO_OPEN_REPORT", "0"},
                               {"PEXLO_PROBE_HOST", "localhost"},
                               {"PEXLO_PROBE_ADDRESS", "127.0.0.1"}};
        auto result = platform::host().run(request);
        // Non-fatal, since GoogleTest's ASSERT macros cannot be used in a function that returns a
        // value. The result goes back to the caller even after a time-out, so callers check the
        // exit code themselves.
        EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text << "\n"
                                                                  << result.out << "\n"
                                                                  << result.err;
        return result;
    }

    std::vector<fs::path> reports() const {
        std::vector<fs::path> found;
        // Iterating over a missing folder would throw; a run that wrote nothing yields an empty
        // list instead.
        if (!fs::is_directory(work_ / "reports")) return found;
        // The scan's data document sits beside its report: the reports are the .html files.
        for (const auto& entry : fs::directory_iterator(work_ / "reports")) {
            if (entry.path().extension() == ".html") found.push_back(entry.path());
        }
        return found;
    }

    testing_support::TempDir work_;
};

TEST_F(WindowsEngine, FullScanWritesItsReportAndCompletes) {
    const auto result = engine({});
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    // The fallback text makes a missing progress file show up as "<missing>" in the failure
    // message.
    EXPECT_EQ(platform::read_file(work_ / "scan_progress.txt").value_or("<missing>"), "100|Scan Complete!");
    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    const auto name = found[0].filename().string();
    // regex_match must cover the whole name, so a prefix or suffix fails too;
    // PEXLO_Comprehensive_Scan_20250102_030405_006_007.html would pass.
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(PEXLO_Comprehensive_Scan_\d{8}_\d{6}_\d{3}_\d{3}\.html)")))
        << name;
    const auto report = platform::read_file(found[0]).value_or("");
    EXPECT_NE(report.find("</html>"), std::string::npos);
    // A copy, because replace_extension changes the path in place.
    auto data = found[0];
    EXPECT_TRUE(fs::is_regular_file(data.replace_extension(".json"))) << "the scan's data beside its report";
}

// The markup form of a value as the report writes it.
std::string html_escaped(const std::string& text) {
    // A device name containing a character such as & would not be found in the markup in its raw
    // form.
    return probe::escape_html(text);
}

TEST_F(WindowsEngine, SystemTabCarriesWhatWmiReports) {
    const auto processors = platform::host().wmi_query("root\\cimv2", "SELECT Name FROM Win32_Processor");
    // Stops the test before instances[0] is read from an empty answer.
    ASSERT_TRUE(processors.ok() && !processors.instances.empty());
    const auto processor = processors.instances[0]["Name"].get<std::string>();
    const auto systems = platform::host().wmi_query("root\\cimv2", "SELECT Model FROM Win32_ComputerSystem");
    ASSERT_TRUE(systems.ok() && !systems.instances.empty());
    const auto model = systems.instances[0]["Model"].get<std::string>();

    ASSERT_EQ(engine({"--scan-type", "custom", "--components", "system"}).exit_code, 0);
    const auto found = reports();
    ASSERT_EQ(found.size(), 1u);
    const auto report = platform::read_file(found[0]).value_or("");
    const auto tab = report.find("<div id=\"system\"");
    ASSERT_NE(tab, std::string::npos);
    // Cuts out this tab alone, so a match elsewhere in the report does not count. Searching from
    // tab + 1 skips the tab's own opening tag. If no later div has an id, find returns npos and
    // the length still reaches past the end, so substr takes the rest.
    const auto system_tab = report.substr(tab, report.find("<div id=", tab + 1) - tab);
    EXPECT_NE(system_tab.find(html_escaped(processor)), std::string::npos) << processor;
    EXPECT_NE(system_tab.find(html_escaped(model)), std::string::npos) << model;
    const auto computer = platform::host().network_name();
    ASSERT_FALSE(computer.empty());
    // Including the label's cell ties the name to its row, not just to any place in the tab.
    EXPECT_NE(system_tab.find("Computer Name</td><td>" + html_escaped(computer) + "</td>"), std::string::npos)
        << computer;
}

TEST_F(WindowsEngine, UsageErrorExitsWithTwo) {
    const auto result = engine({"--components", "hardware_diagnostics"});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_FALSE(result.err.empty());
    // A rejected command line must leave no report behind, whether or not the folder exists.
    EXPECT_TRUE(reports().empty());
}

}  // namespace
}  // namespace pexlo
