// The slow-system, wireless, slow-boot and battery scenarios on this Linux machine (a container or a
// virtual machine: often no systemd as process 1, no battery, no Wi-Fi): each ends normally, writes its
// details, names what it could not read, and points to no Windows tool.
#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace linux_system_native_test {
namespace {

// The words are looked for without regard to case, so "windows" inside a path or a command is
// found as well.
constexpr std::string_view WINDOWS_WORDS[] = {
    "Device Manager", "Task Manager", "System Properties", "netsh",    "ipconfig", "PowerShell",
    "Administrator",  "Event Viewer", "Windows",           "Minidump", "powercfg", "winget",
};

// Every "Not checked" carries its reason.
bool every_not_checked_has_a_reason(const std::string& text) {
    // Walks from one mention to the next. A text without any passes, since there is nothing to
    // give a reason for.
    for (auto at = text.find("Not checked"); at != std::string::npos; at = text.find("Not checked", at + 1)) {
        // Skips the 11 characters of "Not checked" itself.
        const auto rest = std::string_view(text).substr(at + 11);
        // After the words must come a colon, a space and then a visible character. The length is
        // tested before the third character is read, so a text that ends right after the colon
        // fails instead of being read past its end.
        if (!rest.starts_with(": ") || rest.size() < 3 || rest[2] == '\n' || rest[2] == ' ') return false;
    }
    return true;
}

// Whether a program is on the search path or in the system folders that root's path adds.
bool installed(const std::string& program) {
    // The shell does the search, and one hit among the three places is enough. The name goes into
    // the command unquoted, so it must be a plain program name, as the literals passed below are.
    return std::system(("command -v " + program + " >/dev/null 2>&1 || test -x /usr/sbin/" + program +
                        " || test -x /sbin/" + program)
                           .c_str()) == 0;
}

testing_support::ScenarioOutcome run_here(const char* key, const char* details) {
    // Nothing is replayed here: the scenario reads the machine the test runs on, so the tests
    // below accept each state such a machine can be in.
    return testing_support::run_scenario(find_diagnostic(key), details);
}

TEST(LinuxSystemScenariosNative, EachCompletesNamesWhatItCouldNotReadAndNoWindowsTool) {
    ::setenv("PEXLO_CONNECTIVITY_HOST", "127.0.0.1", 1);
    // The loopback address set above is the host to ping, so the wireless scenario does not depend
    // on the network of the machine.
    const struct {
        const char* key;
        const char* details;
        const char* heading;
    } cases[] = {
        {"slow_system", "slow_system_details.txt", "Slow System"},
        {"wireless_connectivity", "wireless_connectivity_details.txt", "Wireless Connectivity"},
        {"slow_boot", "slow_boot_details.txt", "Slow Boot Time"},
        {"battery_problems", "battery_problems_details.txt", "Battery Problems"},
    };
    for (const auto& c : cases) {
        const auto outcome = run_here(c.key, c.details);
        // The trace is set after the run so that it can hold the printed summary, which differs
        // from machine to machine and is needed to understand a failure.
        SCOPED_TRACE(std::string(c.key) + "\n" + outcome.printed);
        EXPECT_FALSE(outcome.error) << outcome.error.value_or("");
        EXPECT_TRUE(
            outcome.printed.starts_with(fmt::format("=== Diagnosing {} ===\nResult:\n- ", c.heading)));
        EXPECT_TRUE(probe::contains(outcome.printed, "\nRecommendation:\n- "));
        // A fatal check, since the details are dereferenced from here on.
        ASSERT_TRUE(outcome.details);
        EXPECT_TRUE(every_not_checked_has_a_reason(outcome.printed + *outcome.details));
        // The names of this machine's processes are its own (a cross-built test under wine may be
        // running beside this one): they are no advice.
        auto text = outcome.printed + *outcome.details;
        // The metrics and the process list may both be absent. Then no names are taken out and the
        // whole text is searched.
        if (auto* metrics = platform::host().metrics()) {
            if (const auto processes = metrics->processes(std::chrono::milliseconds(0))) {
                for (const auto& process : *processes) {
                    // Cutting out names of one or two letters would damage ordinary words. An
                    // empty name must not get through at all: it is found at every position,
                    // erases nothing, and the loop below would never end.
                    if (process.name.size() < 3) continue;
                    // The search goes on at the same position, because erasing moves the following
                    // text there.
                    for (auto at = text.find(process.name); at != std::string::npos; at = text.find(process.name, at))
                        text.erase(at, process.name.size());
                }
            }
        }
        // This looks at the text without the process names, while the check for reasons above used
        // the full text.
        for (const auto word : WINDOWS_WORDS) EXPECT_FALSE(probe::icontains(text, word)) << word;
    }
    ::unsetenv("PEXLO_CONNECTIVITY_HOST");
}

TEST(LinuxSystemScenariosNative, WithoutSystemdTheBootDurationIsNotCheckedWithItsReason) {
    const auto init = platform::machine_text("/proc/1/comm");
    // With systemd as process 1 the duration can be read, and the case of this test does not
    // arise.
    if (init == "systemd") GTEST_SKIP() << "systemd is process 1 here";
    const auto outcome = run_here("slow_boot", "slow_boot_details.txt");
    // The missing program comes first: without systemd-analyze that is the reason given, whatever
    // process 1 is.
    if (!installed("systemd-analyze")) {
        EXPECT_TRUE(probe::contains(outcome.printed,
                                    "\n- Not checked: boot duration (systemd-analyze is not installed)\n"))
            << outcome.printed;
        return;
    }
    // The reason names the process that is running as number 1, so the expected line is built from
    // the same file.
    EXPECT_TRUE(probe::contains(
        outcome.printed, fmt::format("\n- Not checked: boot duration (this system was not started by systemd "
                                     "(process 1 is {}))\n",
                                     init)))
        << outcome.printed;
    // A duration that was not read must not lead to the statement that booting is normal.
    EXPECT_FALSE(probe::contains(outcome.printed, "appears normal")) << outcome.printed;
}

TEST(LinuxSystemScenariosNative, TheConnectivityPingReachesThisMachineOrSaysWhyNot) {
    ::setenv("PEXLO_CONNECTIVITY_HOST", "127.0.0.1", 1);
    const auto outcome = run_here("wireless_connectivity", "wireless_connectivity_details.txt");
    ::unsetenv("PEXLO_CONNECTIVITY_HOST");
    const auto& details = outcome.details.value();
    // The details quote the command with the host it was given, which shows that the environment
    // variable was honoured.
    EXPECT_TRUE(probe::contains(details, "\nConnectivity Test (ping -c 1 -W 2 127.0.0.1):\n")) << details;
    if (!installed("ping")) {
        EXPECT_TRUE(probe::contains(outcome.printed,
                                    "\n- Not checked: internet connectivity (ping is not installed)\n"));
    } else {
        // The same ping is run directly to learn what this machine allows; a container may forbid
        // it. run_command marks a failure by text starting with "Error", and rfind from position 0
        // tests just that start.
        const bool answered =
            run_command("ping -c 1 -W 2 127.0.0.1", std::chrono::seconds(10)).rfind("Error", 0) != 0;
        // Compared in both directions: the OK line must be there when the ping was answered and
        // must be missing when it was not.
        EXPECT_EQ(probe::contains(outcome.printed, "\n- Internet connectivity OK.\n"), answered)
            << outcome.printed;
    }
    // Whatever the ping said, a missing tool or a refusal is never "no connectivity".
    if (probe::contains(outcome.printed, "Not checked: internet connectivity")) {
        EXPECT_FALSE(probe::contains(outcome.printed, "No internet connectivity detected"));
    }
}

TEST(LinuxSystemScenariosNative, TheBatteryScenarioReadsThePowerSupplyClass) {
    const auto outcome = run_here("battery_problems", "battery_problems_details.txt");
    // The folder is read here independently of the scenario, to decide which of the two outcomes
    // is the right one.
    const auto listing = platform::list_machine_folder("/sys/class/power_supply");
    bool battery = false;
    // The type file decides, not the name of the entry: a power adapter has an entry in the same
    // folder.
    for (const auto& name : listing.names)
        battery = battery || platform::machine_text("/sys/class/power_supply/" + name + "/type") == "Battery";
    if (!battery) {
        EXPECT_TRUE(probe::contains(
            outcome.printed, "\n- No battery detected (desktop computer or battery not recognized).\n"))
            << outcome.printed;
    } else {
        // A battery need not report its level, so a reading that is named as not checked is
        // accepted too.
        EXPECT_TRUE(probe::contains(outcome.printed, "Battery level: ") ||
                    probe::contains(outcome.printed, "Not checked: "))
            << outcome.printed;
    }
    // The heading is expected with and without a battery, so that the details show where the
    // scenario looked.
    EXPECT_TRUE(probe::contains(*outcome.details, "Power Supplies (/sys/class/power_supply):\n"))
        << *outcome.details;
}

}  // namespace
}  // namespace linux_system_native_test
}  // namespace pexlo::scenarios
