// The component checks on Windows (wine): real WMI answers through COM, real processes, and the
// pexlo-components console program fed through standard input.
#include <gtest/gtest.h>

#include <fstream>

#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "platform/output.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using namespace std::chrono_literals;

std::string printed_by(const std::string& option) {
    platform::OutputCapture capture;
    components::run_diagnostic(option);
    return capture.text();
}

// Lines that open with one of the four symbol markers (colours are on: the output is not a console).
int status_lines(const std::string& text) {
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        const auto line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        for (const char* marker : {"\x1b[92m\u2713", "\x1b[93m\u26a0", "\x1b[91m\u2717", "\x1b[90m\u2298"}) {
            if (line.starts_with(marker)) ++count;
        }
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

TEST(WindowsComponents, ChecksPrintStatusLinesFromRealWmiAnswers) {
    ASSERT_TRUE(platform::host().wmi_available());
    components::start_component_diagnostics();
    ASSERT_TRUE(components::WMI_AVAILABLE());
    ASSERT_TRUE(components::COLORS_ENABLED());
    // "Display 1", "Keyboard", "Audio ...", "GPU 1" with the names WMI reports; memory modules and the
    // processor from WMI beside the metrics facility
    for (const auto& [option, label] : std::vector<std::pair<std::string, std::string>>{
             {"13", "Display 1"}, {"10", "Keyboard"}, {"17", "Audio"}, {"19", "GPU"}, {"2", "Memory"}, {"9", "CPU Usage"}}) {
        const auto out = printed_by(option);
        SCOPED_TRACE(option + ":\n" + out);
        EXPECT_GE(status_lines(out), 1);
        EXPECT_NE(out.find(label), std::string::npos);
        EXPECT_EQ(out.find("Unexpected error"), std::string::npos);
        EXPECT_EQ(out.find("WMI unavailable"), std::string::npos);
    }
    // Wine's WMI has no Win32_USBHub: the query that fails leaves the check not checked, in one line.
    const auto usb = printed_by("14");
    if (usb.find("Not checked") != std::string::npos) {
        EXPECT_NE(usb.find("USB\x1b[0m: \x1b[90mNot checked: WMI query failed (0x80041010"), std::string::npos) << usb;
    } else {
        EXPECT_NE(usb.find("USB"), std::string::npos) << usb;
    }
    EXPECT_EQ(status_lines(usb), 1) << usb;

    // the display adapter's own name, as WMI has it
    const auto display = printed_by("13");
    const auto adapters = platform::host().wmi_query("root\\cimv2", "SELECT Name FROM Win32_VideoController");
    ASSERT_TRUE(adapters.ok());
    ASSERT_FALSE(adapters.instances.empty());
    EXPECT_NE(display.find(adapters.instances[0]["Name"].get<std::string>()), std::string::npos) << display;
}

TEST(WindowsComponents, ConsoleProgramScansAllComponentsAndExits) {
    testing_support::TempDir work;
    {
        std::ofstream input(work / "input.txt");
        input << "15\n0\n";
    }
    std::string program = PEXLO_COMPONENTS_EXECUTABLE;
    for (auto& c : program) c = c == '/' ? '\\' : c;
    auto request = platform::ProcessRequest::shell("\"" + program + "\" < input.txt");
    request.working_directory = work.path();
    request.timeout = 400s;
    request.decoding = platform::Decoding::Utf8;
    const auto result = platform::host().run(request);
    ASSERT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text << result.out << result.err;
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("=== COMPREHENSIVE HARDWARE SCAN ==="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Scanned 18 components in "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("=== HARDWARE STATUS SUMMARY ==="), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Diagnostic complete."), std::string::npos) << result.out;
}

}  // namespace
}  // namespace pexlo
