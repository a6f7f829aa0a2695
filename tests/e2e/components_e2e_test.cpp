// The pexlo-components console program end to end: this Linux machine, and recorded machines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "platform/host.h"

namespace pexlo {
namespace {

using namespace std::chrono_literals;

// Runs the program with the given standard input (a shell line feeds it through a pipe).
platform::ProcessResult components(const std::string& input, const std::string& machine = {}) {
    // The callers write \\n in C++, so the shell sees \n and printf turns it into a line end. The
    // input is printf's format inside single quotes, so it must hold no quote or percent sign. A
    // pipeline's exit code is that of its last command, here the program.
    auto request = platform::ProcessRequest::shell("printf '" + input + "' | \"" PEXLO_COMPONENTS_EXECUTABLE "\"");
    // Without a machine name no profile is set and the program examines the machine running the
    // test.
    if (!machine.empty()) {
        request.environment = {{"PEXLO_MACHINE_PROFILE", std::string(PEXLO_FIXTURES_DIR) + "/machines/" + machine + ".json"}};
    }
    request.timeout = 120s;
    request.decoding = platform::Decoding::Utf8;
    auto result = platform::host().run(request);
    EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
    return result;
}

TEST(ComponentsConsole, OnThisLinuxSystemTheMenuRunsAndEnds) {
    const auto result = components("1\\n0\\n");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.find("designed for Windows"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Enter choice"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Diagnostic complete."), std::string::npos) << result.out;
}

TEST(ComponentsConsole, EveryMenuChoiceOnARecordedMachine) {
    // Each single check is chosen first, then 15 for the scan of all, then 99 as a choice the menu
    // does not have, and 0 to leave. The choices other than 15, 1 to 14 and 16 to 19, make 18, the
    // number the scan's summary must show.
    const auto result =
        components("1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\\n11\\n12\\n13\\n14\\n16\\n17\\n18\\n19\\n15\\n99\\n0\\n",
                   "win11-notebook-wifi");
    EXPECT_EQ(result.exit_code, 0) << result.err;
    for (const char* part : {"Power Adapter", "Memory", "WiFi", "Bluetooth", "HDD Drive", "SSD Drive", "Battery",
                             "Cooling System", "=== System Information ===", "Keyboard", "Touchpad", "Mouse",
                             "Display 1", "USB", "Network Adapter", "Audio System", "Webcam", "GPU 1",
                             "Scanned 18 components in", "Invalid option.", "Diagnostic complete."}) {
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(result.out.find("Unexpected error"), std::string::npos) << result.out;
    EXPECT_TRUE(result.err.empty()) << result.err;
}

// The total memory of /proc/meminfo in GiB, as the memory check prints it ("15.6GB").
std::string meminfo_total() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    // Stays 0 if no MemTotal line is found, which gives "/ 0.0GB".
    double kib = 0;
    while (in >> key) {
        if (key == "MemTotal:") {
            in >> kib;
            break;
        }
        // Drops the rest of the line, so that the next read starts at a key and not at a value or
        // unit.
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    char text[32];
    // The file counts in KiB, so dividing by 1024 twice gives GiB: 16252928 becomes "/ 15.5GB".
    std::snprintf(text, sizeof text, "/ %.1fGB", kib / (1024.0 * 1024.0));
    return text;
}

// This machine and the recorded Linux machines: every check runs from Linux's own sources and the
// program ends cleanly; nothing claims Windows.
TEST(ComponentsConsole, ScanOfAllComponentsOnLinux) {
    // The empty name stands for the live machine, the other two for recorded profiles.
    for (const char* machine : {"", "linux-notebook", "linux-desktop"}) {
        SCOPED_TRACE(machine);
        const auto result = components("15\\n0\\n", machine);
        EXPECT_EQ(result.exit_code, 0) << result.err;
        for (const char* part : {"Scanned 18 components in", "Totals: ", "Diagnostic complete."}) {
            EXPECT_NE(result.out.find(part), std::string::npos) << part << "\n" << result.out;
        }
        for (const char* windows : {"designed for Windows", "WMI", "PowerShell", "Administrator", "Device Manager",
                                    "Linux's sources yet", "Unexpected error"}) {
            EXPECT_EQ(result.out.find(windows), std::string::npos) << windows << "\n" << result.out;
        }
        // Only the live machine can be compared with /proc/meminfo; a recorded machine has its own
        // memory size.
        if (*machine == '\0') EXPECT_NE(result.out.find(meminfo_total()), std::string::npos) << result.out;
    }
}

TEST(ComponentsConsole, TheEndOfTheInputEndsTheMenuCleanly) {
    // The input ends at once, after a complete choice, and after a choice without a line end. In
    // all three the menu must have been shown and the code must be 0.
    for (const char* input : {"", "7\\n", "7"}) {
        const auto result = components(input, "win10-desktop-wired");
        EXPECT_EQ(result.exit_code, 0) << input << result.err;
        EXPECT_NE(result.out.find("0. Exit"), std::string::npos);
        // The farewell belongs to choosing 0, so it must be absent when the input merely runs out.
        EXPECT_EQ(result.out.find("Diagnostic complete."), std::string::npos);
    }
}

TEST(ComponentsConsole, AMachineProfileThatCannotBeReadIsAnError) {
    // Started directly and without menu input, since the program has to give up on the profile
    // with code 1 and name its path.
    auto request = platform::ProcessRequest::args({PEXLO_COMPONENTS_EXECUTABLE});
    request.environment = {{"PEXLO_MACHINE_PROFILE", "/nonexistent/profile.json"}};
    request.timeout = 60s;
    const auto result = platform::host().run(request);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("/nonexistent/profile.json"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace pexlo
