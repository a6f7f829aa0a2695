// Technical details on this Linux machine: every component gives its text from Linux's own sources
// through the real host.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

#include "diagnostics/technical/technical.h"

namespace pexlo::technical {
namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// No replay is set up here, so the checks are limited to what does not depend on the machine's
// hardware: each component finishes, shows a heading and names no Windows source.
TEST(NativeTechnicalDetails, EveryComponentCompletesFromLinuxSources) {
    for (const char* key : {"hardware", "performance", "wifi", "bluetooth", "disk", "battery", "fan", "system",
                            "keyboard", "touchpad", "display", "usb", "network", "audio", "webcam"}) {
        const auto text = get_raw_technical_details(key);
        SCOPED_TRACE(std::string(key) + ":\n" + text);
        // Stands for a component that failed as a whole; a single source that is missing may still
        // be reported inside the text.
        EXPECT_FALSE(has(text, "Error gathering technical details"));
        EXPECT_TRUE(has(text, "===")) << "every component shows at least one heading";
        // Linux's own sources, never Windows ones.
        for (const char* windows : {"WMI", "PowerShell", "Registry", "netsh"}) EXPECT_FALSE(has(text, windows)) << windows;
    }
}

// The test asks uname itself and compares, so it is not tied to one kernel. The architecture line
// is fixed, though, and holds only for a 64-bit ELF build.
TEST(NativeTechnicalDetails, SystemDetailsOfThisMachine) {
    const auto system = get_raw_technical_details("system");
    SCOPED_TRACE(system);
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    // The closing "-" demands that more parts follow the release.
    EXPECT_TRUE(has(system, "=== System Information ===\nPlatform: " + std::string(names.sysname) + "-" +
                                names.release + "-"));
    EXPECT_TRUE(has(system, "\nMachine: " + std::string(names.machine) + "\n"));
    EXPECT_TRUE(has(system, "\nArchitecture: ('64bit', 'ELF')\n"));
    EXPECT_TRUE(has(system, "\nTop 50 processes by CPU usage:\n  PID "));
    EXPECT_TRUE(has(system, "=== Operating System (/etc/os-release) ===\n"));
    EXPECT_TRUE(has(system, "=== Kernel ===\nRelease: " + std::string(names.release) + "\n"));
    EXPECT_TRUE(has(system, "=== Processor (/proc/cpuinfo) ===\nLogical processors listed: "));
}

TEST(NativeTechnicalDetails, SystemWideDumpOfThisMachine) {
    const auto text = get_comprehensive_technical_details();
    SCOPED_TRACE(text);
    EXPECT_FALSE(has(text, "Error gathering"));
    // The last two headings run on into the first label of their block, so an empty block would
    // fail there. The battery heading is required on a machine without a battery too.
    for (const char* heading : {"=== SYSTEM INFORMATION ===", "=== CPU INFORMATION ===", "=== MEMORY INFORMATION ===",
                                "=== DISK INFORMATION ===", "=== NETWORK INFORMATION ===", "=== BATTERY INFORMATION ===",
                                "=== BOOT INFORMATION ===\nBoot Time: ", "=== PROCESS INFORMATION ===\nTotal running processes: "}) {
        EXPECT_TRUE(has(text, heading)) << heading;
    }
    // A failing block writes a line with this wording, such as "Boot time information error: not
    // present", and the dump goes on, so the headings alone would not reveal it.
    EXPECT_FALSE(has(text, "information error")) << "no block of this machine fails";
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_TRUE(has(text, "\nOperating System: " + std::string(names.sysname) + " " + names.release + " "));
    EXPECT_TRUE(has(text, "\nMachine: " + std::string(names.machine) + "\n"));
    for (const char* windows : {"WMI", "PowerShell", "Registry", "netsh"})
        EXPECT_FALSE(has(text, windows)) << windows;
}

}  // namespace
}  // namespace pexlo::technical
