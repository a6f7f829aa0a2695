// Technical details on this (non-Windows) machine: every component gives its text through the real
// host, the Windows sources ending in their groups' error lines.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

#include "diagnostics/technical/technical.h"

namespace pexlo::technical {
namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(NativeTechnicalDetails, EveryComponentCompletesWithItsGroupsErrorLines) {
    // No replay is set up, so these keys read the machine running the test. The text is also added
    // to the trace, because a failure can depend on that machine.
    for (const char* key : {"hardware", "performance", "wifi", "bluetooth", "disk", "battery", "fan", "system",
                            "keyboard", "touchpad", "display", "usb", "network", "audio", "webcam"}) {
        const auto text = get_raw_technical_details(key);
        SCOPED_TRACE(std::string(key) + ":\n" + text);
        // This wording marks a failure of the whole component. A source that is absent must be
        // reported by its own group and never get this far.
        EXPECT_FALSE(has(text, "Error gathering technical details"));
        EXPECT_TRUE(has(text, "===")) << "every component shows at least one heading";
    }
    const auto keyboard = get_raw_technical_details("keyboard");
    EXPECT_TRUE(has(keyboard, "=== Registry Keyboard Information ===\nRegistry Error: the registry is not available "
                              "on this system"))
        << keyboard;
    const auto system = get_raw_technical_details("system");
    // The expected platform text is built from uname itself, so the test fits different kernels:
    // sysname, release and a further part joined by hyphens. The call is asserted because the
    // names would otherwise stay empty.
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_TRUE(has(system, "=== System Information ===\nPlatform: " + std::string(names.sysname) + "-" +
                                names.release + "-"))
        << system;
    EXPECT_TRUE(has(system, "\nMachine: " + std::string(names.machine) + "\n")) << system;
    // This fixed text ties the test to a 64-bit ELF build.
    EXPECT_TRUE(has(system, "\nArchitecture: ('64bit', 'ELF')\n")) << system;
    EXPECT_TRUE(has(system, "\nTop 50 processes by CPU usage:\n  PID ")) << system;
}

TEST(NativeTechnicalDetails, SystemWideDumpOfThisMachine) {
    const auto text = get_comprehensive_technical_details();
    SCOPED_TRACE(text);
    EXPECT_FALSE(has(text, "Error gathering"));
    // The last two entries include the start of the line below the heading, so the boot time and
    // process total must follow directly.
    for (const char* heading : {"=== SYSTEM INFORMATION ===", "=== CPU INFORMATION ===", "=== MEMORY INFORMATION ===",
                                "=== DISK INFORMATION ===", "=== NETWORK INFORMATION ===", "=== BATTERY INFORMATION ===",
                                "=== BOOT INFORMATION ===\nBoot Time: ", "=== PROCESS INFORMATION ===\nTotal running processes: "}) {
        EXPECT_TRUE(has(text, heading)) << heading;
    }
    // Blocks that fail say "information error", so this requires each source to be readable on the
    // test machine.
    EXPECT_FALSE(has(text, "information error")) << "no block of this machine fails";
}

}  // namespace
}  // namespace pexlo::technical
