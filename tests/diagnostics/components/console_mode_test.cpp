/*
 * Checks the component diagnostics on recorded machines at three levels: the verdict of a single
 * option, the scan over the components, and the menu that reads choices from a stream. A profile
 * is loaded, changed where a test needs it and given to a Machine, which replays it while it
 * lives. Verdicts are a status and a detail line and are compared exactly. The colour setting
 * outlives a Machine, and its constructor switches colours on, so tests that compare uncoloured
 * text must switch them off afterwards and back on when done.
 */
#include "diagnostics/components/console_mode.h"

#include <gtest/gtest.h>

#include <sstream>

#include "diagnostics/components/checks.h"

namespace pexlo::components {
namespace {

using nlohmann::ordered_json;
using testing::Machine;
using testing::profile;
using Verdict = std::pair<std::string, std::string>;

// Both tables hold option numbers as typed in the menu. Option 15 is not a component and must be
// refused like any unknown text, which is why the menu runs to 19 while the scan counts 18.
TEST(QuickChecks, OneVerdictPerComponentOfRecordedMachines) {
    // Percentages come from the unrounded amounts: 14.5 of 32.0 would give 45.3%, but 45.2% is
    // expected. Disk sizes are whole units of 2^30 bytes, so 2 TB, or 2 * 10^12 bytes, shows as
    // 1863GB.
    const std::vector<std::pair<std::string, Verdict>> notebook = {
        {"1", {"OK", "Plugged In"}},
        {"2", {"OK", "Used: 14.5GB / 32.0GB (45.2%)"}},
        {"3", {"Connected", "Network: HomeNet"}},
        {"4", {"OK", "Found 2 device(s)"}},
        {"5", {"Warning", "Example SATA HDD 2TB - 1863GB"}},
        {"6", {"Healthy", "Example NVMe SSD 1TB - 954GB"}},
        {"7", {"Excellent", "Level: 85% (Charging)"}},
        // the hottest zone, not the first (41.85 °C)
        {"8", {"Warm", "Temperature: 72.0\u00b0C"}},
        {"9", {"Normal", "CPU Usage: 17.0%"}},
        {"10", {"OK", "Found 1 device(s)"}},
        {"11", {"OK", "Found 1 device(s)"}},
        {"12", {"OK", "Found 1 device(s)"}},
        {"13", {"OK", "Example GPU - Unknown resolution"}},
        {"14", {"OK", "Found 2 working USB hub(s)"}},
        {"15", {"Error", "Invalid option"}},
        // an unplugged port beside a working Wi-Fi link is unused, not broken
        {"16", {"Not In Use", "Cable unplugged; Wi-Fi is connected"}},
        {"17", {"OK", "Found 2 working audio device(s)"}},
        {"18", {"OK", "Found 1 working physical camera(s)"}},
        {"19", {"OK", "Found 2 GPU(s): Example"}},
    };
    // The counterpart with parts missing, refused or failing. Absent hardware gives "Not Present",
    // "Not Available" or "Not Found", which stays distinct from "Not checked", where the probe
    // itself could not answer.
    const std::vector<std::pair<std::string, Verdict>> desktop = {
        {"1", {"Not Present", "No battery information available"}},
        {"2", {"Critical", "Used: 7.4GB / 8.0GB (92.0%)"}},
        {"3", {"Not Available", "WiFi adapter not found"}},
        {"4", {"Error", "Bluetooth devices found but not working"}},
        // WMI reports no health: unknown, never critical
        {"5", {"Unknown", "Example SATA HDD 2TB - 1863GB"}},
        {"6", {"Not Present", "No SSD installed (system uses HDD)"}},
        {"7", {"Not Present", "Desktop system or no battery"}},
        // PowerShell is refused: not checked, with how to let it run
        {"8", {"Not checked: temperature sensors need administrator rights", "Run as Administrator to read temperature sensors"}},
        {"9", {"High", "CPU Usage: 74.5%"}},
        {"11", {"Not Found", "No devices detected"}},
        {"13", {"OK", "Example Radeon Graphics - 1920x1080"}},
        {"14", {"Warning", "USB hubs detected but may have issues"}},
        {"16", {"Connected", "Ethernet connection active"}},
        {"17", {"Warning", "Windows Audio Service not running"}},
        // without PowerShell the devices of WMI are counted
        {"18", {"Not Found", "No physical cameras detected"}},
        {"19", {"OK", "Found 1 GPU(s): Example"}},
        {"x", {"Error", "Invalid option"}},
    };
    // One Machine serves a whole table, so a verdict must not depend on the options that ran
    // before it.
    for (const auto& [name, table] : {std::pair{"win11-notebook-wifi", notebook}, std::pair{"win10-desktop-wired", desktop}}) {
        Machine machine(name);
        for (const auto& [option, verdict] : table) {
            EXPECT_EQ(run_diagnostic_silent(option, ""), verdict) << name << " option " << option;
        }
    }
}

// Shared by a refused query and by WMI being absent altogether: the reasons differ, the advice
// does not.
const std::string WMI_ADVICE =
    "Run as administrator and make sure the Windows Management Instrumentation service (winmgmt) is running";

TEST(QuickChecks, EdgesOfTheirRules) {
    auto recorded = profile("win10-desktop-wired");
    auto& cimv2 = recorded["wmi"]["root\\cimv2"];
    // Four cards, one with status Error, must give a count of 3. The first two names share the
    // brand Vexa, which is listed once, and Norv in third place is counted but not named.
    cimv2["Win32_VideoController"] = ordered_json::parse(
        R"([{"Name": "Vexa Arc 770", "Status": "OK"}, {"Name": "Vexa Iris Xe", "Status": "OK"},
            {"Name": "Norv RTX 4070", "Status": "OK"}, {"Name": "Broken", "Status": "Error"}])");
    // Of this camera and the one added next, just one may be counted.
    cimv2["Win32_PnPEntity"].push_back({{"Name", "Microsoft Camera Front"}, {"Status", "OK"}});
    cimv2["Win32_PnPEntity"].push_back({{"Name", "Desk Webcam"}, {"Status", "OK"}});
    cimv2["Win32_USBHub"] = {{{"Name", "Hub"}, {"Status", "OK"}}};
    // With administrator rights the temperature check can no longer blame missing rights, so the
    // same refusal must now be reported as a system policy.
    recorded["admin"] = true;
    // Makes the camera query fail with exit code 1, which forces the camera check to fall back on
    // the device list.
    recorded["commands"].push_back({{"contains", "Get-PnpDevice -Class Camera"}, {"exit_code", 1}});
    {
        // The Machine gets its own copy of the profile, so the edits made after this block need a
        // new Machine to take effect. The block ends this one first.
        Machine machine(recorded);
        // brands from the first two names only
        EXPECT_EQ(run_diagnostic_silent("19", ""), (Verdict{"OK", "Found 3 GPU(s): Vexa"}));
        // the camera class unanswered: the count comes from the devices, virtual ones left out
        EXPECT_EQ(run_diagnostic_silent("18", ""), (Verdict{"OK", "Found 1 working physical camera(s)"}));
        EXPECT_EQ(run_diagnostic_silent("14", ""), (Verdict{"OK", "Found 1 working USB hub(s)"}));
        EXPECT_EQ(run_diagnostic_silent("8", ""),
                  (Verdict{"Not checked: temperature access blocked by system policy",
                           "Ask the administrator of this computer to allow reading the temperature sensors"}));
    }
    // a probe failing inside a check: not checked, with how to let it run
    cimv2["Win32_USBHub"] = {{"error", "0x80041003"}};
    // Replaces the reading by an error whose text must appear in the verdict, so that the user
    // sees the cause.
    recorded["metrics"]["cpu_percent"] = {{"error", "PdhCollectQueryData failed"}};
    {
        Machine machine(recorded);
        EXPECT_EQ(run_diagnostic_silent("14", "USB"),
                  (Verdict{"Not checked: WMI refused the query (access denied, 0x80041003)", WMI_ADVICE}));
        EXPECT_EQ(run_diagnostic_silent("9", "System Info"),
                  (Verdict{"Not checked: the processor load reading failed (PdhCollectQueryData failed)",
                           "Run as administrator, then run the check again"}));
    }
    // Now WMI as a whole is off, not one class. Each option in the loop must report that instead
    // of "Not Found", which would claim the hardware is absent.
    recorded["wmi"]["available"] = false;
    Machine machine(recorded);
    for (const char* option : {"4", "10", "11", "12", "13", "14", "17", "18", "19"}) {
        EXPECT_EQ(run_diagnostic_silent(option, ""), (Verdict{"Not checked: WMI is not available", WMI_ADVICE})) << option;
    }
    // The unchanged profile gave "Connected" for this option. With WMI gone too, the reason names
    // PowerShell, so its advice differs from WMI_ADVICE.
    EXPECT_EQ(run_diagnostic_silent("16", ""),
              (Verdict{"Not checked: PowerShell could not be started",
                       "Install or enable Windows PowerShell, then run the check again"}));
}

// The desktop profile is used because it yields each kind of result: OK, warning, error and not
// checked.
TEST(ScanAll, ProgressTimingAndOneLinePerComponent) {
    Machine machine("win10-desktop-wired");
    // Must follow the Machine, whose constructor turns colours on. Without colours the marks are
    // words such as [WARN], and the expected text needs no escape sequences.
    set_colors_enabled(false);
    const auto out = Machine::printed([] { run_scan_all(); });
    set_colors_enabled(true);
    // Each step starts with a carriage return, so on a terminal it overwrites the one before.
    // Percentages are rounded: 1/18 is 5.6%, shown as 6%.
    EXPECT_TRUE(out.starts_with("\n=== COMPREHENSIVE HARDWARE SCAN ===\nScanning 18 hardware components...\n\n"
                                "\rInitializing scan - 0/18 (0%)\rScanning Power Adapter - 1/18 (6%)"))
        << out;
    // The text stops before the duration, which changes from run to run; the next check resumes at
    // " seconds" and reads just the start of the year.
    EXPECT_NE(out.find("\rScanning GPU (Graphics) - 18/18 (100%)\n\n=== SCAN COMPLETE ===\nScanned 18 components in "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" seconds\nScan completed at: 20"), std::string::npos) << out;
    const auto summary = out.substr(out.find("=== HARDWARE STATUS SUMMARY ==="));
    // Names are padded to 20 characters so that the colons line up.
    EXPECT_TRUE(summary.starts_with("=== HARDWARE STATUS SUMMARY ===\n"
                                    "[WARN] Power Adapter       : Not Present\n   No battery information available\n"
                                    "[ERROR] Memory (RAM)        : Critical\n"))
        << summary;
    // This name has 21 characters, one more than the column, and must be printed whole rather than
    // cut.
    EXPECT_NE(summary.find("[NOT CHECKED] Temperature & Cooling: Not checked: temperature sensors need administrator "
                           "rights\n   Run as Administrator to read temperature sensors\n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("[WARN] SSD                 : Not Present\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("[WARN] Touchpad            : Not Found\n"), std::string::npos) << summary;
    // The counts must add up to the components scanned: 5 + 10 + 2 + 1 = 18. "Not Present" counts
    // as a warning and "Critical" as an error.
    EXPECT_NE(summary.find("\nTotals: 5 OK, 10 warning, 2 error, 1 not checked\n"), std::string::npos) << summary;
    // ends_with also proves that nothing is printed after the recommendations.
    EXPECT_TRUE(summary.ends_with(
        "\nRecommendations:\n\u2022 Review any components marked with \u26a0 (Warning) or \u2717 (Error)\n"
        "\u2022 Components marked with \u2298 (Not checked) could not be examined: see the reason under each, run as "
        "Administrator or install what is missing, and scan again\n"
        "\u2022 For temperature issues, try running as Administrator\n"
        "\u2022 Keep system drivers updated for optimal performance\n"
        "\u2022 Regular maintenance helps prevent hardware issues\n"))
        << summary;
}

TEST(Menu, ChoicesUntilZeroOrTheEndOfTheInput) {
    Machine machine("win11-notebook-wifi");
    set_colors_enabled(false);
    struct Case {
        std::string input;
        std::vector<std::string> expected;  // in this order
    };
    // Spaces around a choice are ignored, as " 0 " shows. Zero prints "Diagnostic complete.",
    // while the end of the input closes the menu after a bare line break. In the overlong case a
    // single "Invalid option." may stand before the end, so the rest of that line must not be read
    // as further choices.
    const Case cases[] = {
        {"7\n 0 \n", {"=== PEXLO ===\nSelect component to diagnose:\n\n1. Power Adapter\n", "19. GPU (Graphics)\n0. Exit\n",
                      "\nEnter choice: \n[OK] Battery: Excellent\n   Level: 85% (Charging)\n\n\n\nEnter choice: ",
                      "Diagnostic complete.\n"}},
        {"42\n", {"\nEnter choice: \nInvalid option.\n\n\nEnter choice: \n"}},
        // A valid choice padded past the line's limit is refused whole, and the menu reads on.
        {"7" + std::string(5000, ' ') + "\n0\n",
         {"0. Exit\n\nEnter choice: \nInvalid option.\n\n\nEnter choice: Diagnostic complete.\n"}},
        {"", {"0. Exit\n\nEnter choice: \n"}},
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        // Starts at -1 so that a menu that never returned a code could not pass as 0.
        int code = -1;
        const auto out = Machine::printed([&] { code = components_menu(in); });
        EXPECT_EQ(code, 0) << c.input;
        // Each search starts where the previous match ended, which enforces the order and lets a
        // repeated "Enter choice: " match twice. A missing part leaves the position alone, so the
        // later parts are still looked for.
        std::size_t at = 0;
        for (const auto& part : c.expected) {
            const auto found = out.find(part, at);
            EXPECT_NE(found, std::string::npos) << "missing " << part << " in\n" << out;
            if (found != std::string::npos) at = found + part.size();
        }
    }
    set_colors_enabled(true);

    // Linux runs the menu from its own sources; a system that is neither keeps the message.
    {
        // Replayed while the Windows machine above still exists; the menu must follow the newer
        // one.
        Machine linux_machine("linux-notebook");
        std::istringstream in("1\n0\n");
        int code = -1;
        const auto out = Machine::printed([&] { code = components_menu(in); });
        EXPECT_NE(out.find("Enter choice"), std::string::npos) << out;
        EXPECT_NE(out.find("Power Adapter"), std::string::npos) << out;
        EXPECT_EQ(out.find("designed for Windows"), std::string::npos) << out;
        EXPECT_EQ(code, 0);
    }
    auto recorded = profile("win11-notebook-wifi");
    // Just the system name changes, so the Windows data is still there and the refusal can come
    // from nothing else.
    recorded["os"] = "mac";
    Machine other_machine(recorded);
    std::istringstream in("1\n");
    int code = -1;
    // Exact equality shows that no menu is printed and the waiting "1" gets no answer. The exit
    // code is still 0.
    EXPECT_EQ(Machine::printed([&] { code = components_menu(in); }), "This diagnostic tool is designed for Windows systems.\n");
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace pexlo::components
