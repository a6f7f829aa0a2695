/*
 * Checks the text that the numbered diagnostic options print, by running them against recorded
 * machines instead of the real one. A test takes a JSON profile, overwrites the metrics, command
 * answers or WMI rows it cares about, builds a Machine from the result and compares what run()
 * returns for an option number. The edits have to come before the Machine is built. Free functions
 * such as perf_thermal_zones() and close_wmi_connection() take no machine argument, so they act on
 * state shared beyond the Machine object, and their calls belong where the intended Machine is
 * alive.
 */
#include "diagnostics/components/options.h"

#include <gtest/gtest.h>

#include "diagnostics/components/checks.h"

namespace pexlo::components {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;
using testing::profile;

// Replaces whole entries under "metrics", not single fields: a figure passed here must carry all
// the fields the option reads, because nothing of the recorded entry of that name survives.
// Figures that are not passed keep their recorded values. The profile is held by value, so a
// change stays within the one test.
ordered_json notebook_with_metrics(const ordered_json& figures) {
    auto recorded = profile("win11-notebook-wifi");
    for (const auto& [key, value] : figures.items()) recorded["metrics"][key] = value;
    return recorded;
}

TEST(MemoryOption, ThresholdsAndTheirRecommendations) {
    struct Case {
        double percent;
        const char* status;
        const char* recommendation;
    };
    // Both limits are inclusive: 80.0 is already a warning and 90.0 already critical, while 79.9
    // and 89.9 still belong to the level below.
    const Case cases[] = {{79.9, "\u2713 Memory: OK", nullptr},
                          {80.0, "\u26a0 Memory: Warning", "Consider closing unnecessary applications"},
                          {89.9, "\u26a0 Memory: Warning", "Consider closing unnecessary applications"},
                          {90.0, "\u2717 Memory: Critical", "High memory usage detected"}};
    for (const auto& c : cases) {
        // The byte counts give 8589934592 / 2^30 = 8.0GB and 17179869184 / 2^30 = 16.0GB, which
        // would be 50% used. Since the expected status still moves from OK to Critical, it has to
        // come from the "percent" field and not from used / total.
        Machine machine(notebook_with_metrics(
            {{"virtual_memory", {{"total", 17179869184}, {"used", 8589934592}, {"available", 1}, {"free", 1},
                                 {"percent", c.percent}}}}));
        const auto out = machine.run("2");
        // The expected text stops at the opening bracket, so the way the percentage is printed
        // after it is left open.
        EXPECT_TRUE(has(out, std::string(c.status) + "\n   Used: 8.0GB / 16.0GB (")) << out;
        // The arrow marks a recommendation. With none expected it may not appear anywhere in the
        // output, the memory module lines included.
        EXPECT_EQ(has(out, "\u2192"), c.recommendation != nullptr) << out;
        if (c.recommendation != nullptr) {
            EXPECT_TRUE(has(out, c.recommendation)) << out;
        }
        EXPECT_TRUE(has(out, "   Module 2: 16GB @ 3200MHz\n")) << out;
    }
}

TEST(BatteryOptions, LevelsPlugStateAndNoBattery) {
    struct Case {
        ordered_json battery;
        const char* power_adapter;  // option "1"
        const char* battery_block;  // option "7"
    };
    // A battery is Good at 50 and Low at 49. Whole percentages print without decimals, while 76.5
    // keeps its fraction. The charging cases end in a blank line right after the level, which
    // rules out advice below it. JSON null stands for no battery, and an object with "error" for a
    // reading that failed, whose text is passed on in the message.
    const Case cases[] = {
        {{{"percent", 85}, {"power_plugged", true}}, "\u2713 Power Adapter: OK\n   Status: Plugged In\n\n",
         "\u2713 Battery: Excellent\n   Level: 85% (Charging)\n\n"},
        {{{"percent", 100}, {"power_plugged", true}}, "Plugged In", "Level: 100% (Charging)\n\n"},
        {{{"percent", 50}, {"power_plugged", false}}, "\u26a0 Power Adapter: On Battery\n   Battery Level: 50%\n\n",
         "\u2713 Battery: Good\n   Level: 50%\n\n"},
        {{{"percent", 49}, {"power_plugged", false}}, "Battery Level: 49%",
         "\u26a0 Battery: Low\n   Level: 49%\n   \u2192 Consider charging soon\n\n"},
        {{{"percent", 19}, {"power_plugged", false}}, "Battery Level: 19%",
         "\u2717 Battery: Critical\n   Level: 19%\n   \u2192 Charge immediately\n\n"},
        // a plug state the facility cannot tell counts as not plugged in
        {{{"percent", 76.5}, {"power_plugged", nullptr}}, "\u26a0 Power Adapter: On Battery\n   Battery Level: 76.5%",
         "\u2713 Battery: Good\n   Level: 76.5%\n\n"},
        // a desktop: neither is a fault
        {nullptr, "\u26a0 Power Adapter: Not Present\n   No battery information available\n\n",
         "\u26a0 Battery: Not Present\n   Desktop system or no battery\n\n"},
        // a battery read that fails is not checked, never "no battery"
        {{{"error", "GetSystemPowerStatus failed: 5"}},
         "\u2298 Power Adapter: Not checked: the battery reading failed (GetSystemPowerStatus failed: 5)\n",
         "\u2298 Battery: Not checked: the battery reading failed (GetSystemPowerStatus failed: 5)\n"},
    };
    for (const auto& c : cases) {
        Machine machine(notebook_with_metrics({{"sensors_battery", c.battery}}));
        // The run after << is evaluated only when the expectation fails, so a passing case runs
        // the option once. The message matches the failure as long as a second run prints the same
        // text.
        EXPECT_TRUE(has(machine.run("1"), c.power_adapter)) << machine.run("1");
        EXPECT_TRUE(has(machine.run("7"), c.battery_block)) << machine.run("7");
    }
}

// A notebook whose ACPI thermal zones answer the given temperatures through PowerShell.
ordered_json acpi_zones(const ordered_json& zones) {
    auto recorded = profile("win11-notebook-wifi");
    for (auto& command : recorded["commands"]) {
        // The command is recognised by its "contains" entry. Dumping that entry to text lets the
        // search work whether it is a string or a list, and a command without one dumps as "null"
        // and never matches. If no command matches, the profile comes back unchanged, so the
        // recording needs a command that mentions TemperatureC.
        if (command.value("contains", ordered_json()).dump().find("TemperatureC") != std::string::npos) {
            // Standard output is text, so the zones are stored as a JSON string for the option to
            // parse, not as nested JSON.
            command["stdout"] = zones.dump();
        }
    }
    return recorded;
}

TEST(TemperatureOption, ClassificationOfEveryZone) {
    struct Case {
        double celsius;
        const char* expected;
    };
    // Warm starts at exactly 70.0 and Hot at exactly 85.0; 84.99 is still Warm. Zone readings
    // print with two decimals, so 69.9 becomes 69.90.
    const Case cases[] = {
        {69.9, "\u2713 Temperature (Z): Normal\n   69.90\u00b0C\n\n"},
        {70.0, "\u26a0 Temperature (Z): Warm\n   70.00\u00b0C\n   \u2192 Check ventilation\n\n"},
        {84.99, "\u26a0 Temperature (Z): Warm\n   84.99\u00b0C\n"},
        {85.0, "\u2717 Temperature (Z): Hot\n   85.00\u00b0C\n   \u2192 Clean fans/vents immediately\n\n"},
    };
    for (const auto& c : cases) {
        // A lone zone is passed as a bare object, not as an array of one, so the option has to
        // accept this shape as well as the array used in the next test.
        Machine machine(acpi_zones({{"InstanceName", "Z"}, {"TemperatureC", c.celsius}}));
        EXPECT_TRUE(has(machine.run("8"), c.expected)) << machine.run("8");
    }
}

TEST(TemperatureOption, ProbesInOrderUntilOneReads) {
    // Probe B: every plausible zone is a line; implausible ones (0, 120 and more, below zero) are skipped.
    {
        // The bound is exclusive, so exactly 120 is dropped. The zone without an InstanceName is
        // still reported, under the name Unknown.
        Machine machine(acpi_zones(ordered_json::parse(
            R"([{"InstanceName": "A", "TemperatureC": 40}, {"InstanceName": "B", "TemperatureC": 120},
                {"TemperatureC": 50.5}, {"InstanceName": "D", "TemperatureC": 0}, {"InstanceName": "E", "TemperatureC": 60}])")));
        const auto out = machine.run("8");
        EXPECT_TRUE(has(out, "Temperature (A): Normal\n   40.00\u00b0C")) << out;
        EXPECT_TRUE(has(out, "Temperature (Unknown): Normal\n   50.50\u00b0C")) << out;
        EXPECT_TRUE(has(out, "Temperature (E): Normal")) << out;
        EXPECT_FALSE(has(out, "(B)") || has(out, "(D)")) << out;
    }
    // Probe A wins when it reads; a reading of 150 degrees or more is skipped for the next instance.
    {
        auto recorded = profile("win11-notebook-wifi");
        // The readings count as tenths of a kelvin: 4300 gives 430 - 273.15 = 156.85 and is too
        // hot to be plausible, 0 lies at absolute zero, and 3000 gives 26.85, printed as 26.9.
        recorded["wmi"]["root\\cimv2"]["Win32_TemperatureProbe"] =
            ordered_json::parse(R"([{"CurrentReading": 4300}, {"CurrentReading": 0}, {"CurrentReading": 3000}])");
        Machine machine(recorded);
        const auto out = machine.run("8");
        EXPECT_TRUE(has(out, "\u2713 Temperature: Normal\n   26.9\u00b0C\n\n")) << out;
        // Zone names in brackets come from probe B, so their absence shows that its zones are not
        // added once probe A has read.
        EXPECT_FALSE(has(out, "Temperature (")) << out;
    }
    // Probe C: only the first zone of the counter, in whole kelvins.
    {
        // An empty array makes probe B answer without any zone, which is what lets the option go
        // on to probe C.
        auto recorded = acpi_zones(ordered_json::array());
        recorded["wmi"]["root\\cimv2"]["Win32_PerfRawData_Counters_ThermalZoneInformation"] =
            ordered_json::parse(R"([{"Name": "\\_TZ.TZ00", "Temperature": 0}, {"Name": "", "Temperature": 363},
                                    {"Name": "\\_TZ.TZ02", "Temperature": 300}])");
        Machine machine(recorded);
        const auto out = machine.run("8");
        // The 0 kelvin zone is passed over, and 363 - 273.15 = 89.85 prints as 89.9, above the Hot
        // limit of 85. Equal first and last positions of the label prove that the 300 kelvin zone
        // adds no second line.
        EXPECT_TRUE(has(out, "\u2717 Temperature: Hot\n   89.9\u00b0C\n")) << out;
        EXPECT_EQ(out.find("Temperature:"), out.rfind("Temperature:")) << out;
        // The zero zone has a name, so finding the fallback name in front shows that
        // perf_thermal_zones() itself drops unusable readings and replaces an empty name. The call
        // has to stay inside this block, where the Machine with these rows exists.
        EXPECT_EQ(perf_thermal_zones().front().first, "Thermal zone");
    }
}

TEST(TemperatureOption, WhyNoTemperatureIsShown) {
    struct Case {
        const char* machine;
        bool admin;
        const char* expected;
    };
    // The first two cases share one recording and differ only in the admin flag: the same refusal
    // is put down to missing rights for a normal user and to system policy for an administrator,
    // who would gain nothing from the advice to elevate.
    const Case cases[] = {
        // PowerShell answers "Access denied" and the counter is refused too
        {"win10-desktop-wired", false,
         "\u2298 Temperature: Not checked: temperature sensors need administrator rights\n"
         "   \u2192 Right-click and 'Run as Administrator' to access temperatures\n\n"},
        {"win10-desktop-wired", true,
         "\u2298 Temperature: Not checked: temperature access blocked by system policy\n"
         "   \u2192 Ask the administrator of this computer to allow reading the temperature sensors\n\n"},
        // neither PowerShell nor WMI could be asked
        {"win10-locked-down", false,
         "\u2298 Temperature: Not checked: PowerShell could not be started\n"
         "   \u2192 Install or enable Windows PowerShell, then run the check again\n\n"
         "\u2298 Cooling System: Not checked: WMI is not available\n"},
    };
    for (const auto& c : cases) {
        auto recorded = profile(c.machine);
        recorded["admin"] = c.admin;
        // Only a profile without metrics gets this entry, which holds a name and no figures;
        // recorded metrics are left alone.
        if (!recorded.contains("metrics")) recorded["metrics"] = {{"name", "recorded metrics"}};
        Machine machine(recorded);
        const auto out = machine.run("8");
        EXPECT_TRUE(has(out, c.expected)) << out;
    }
}

TEST(TemperatureOption, CoolingDevices) {
    auto recorded = profile("win10-desktop-wired");
    auto& devices = recorded["wmi"]["root\\cimv2"]["Win32_PnPEntity"];
    devices.push_back({{"Name", "CPU Fan Controller"}, {"Status", "Error"}});
    {
        // The inner block ends this machine before more devices are added to the recording.
        Machine machine(recorded);
        EXPECT_TRUE(has(machine.run("8"), "\u26a0 Cooling System: Warning\n   Cooling devices detected but may have issues\n"));
    }
    // Only working devices count: four match by now, but the controller in error is left out,
    // which gives 3. The upper-case COOLING shows that names are matched regardless of case.
    devices.push_back({{"Name", "Liquid COOLING pump"}, {"Status", "OK"}});
    devices.push_back({{"Name", "Case fan"}, {"Status", "OK"}});
    devices.push_back({{"Name", "Rear fan"}, {"Status", "OK"}});
    Machine machine(recorded);
    EXPECT_TRUE(has(machine.run("8"),
                    "\u2713 Cooling System: OK\n   Found 3 cooling device(s)\n\n   Liquid COOLING pump\n   Case fan\n"))
        << machine.run("8");
}

TEST(WifiOption, EveryInterfaceStateAndFailure) {
    struct Case {
        ordered_json answer;
        const char* expected;
    };
    // One connected interface is enough for Connected, and networks and signals are gathered over
    // all interfaces, networks first. Two substring traps are covered: "disconnected" contains
    // "connected", and the BSSID line contains "SSID" yet must not show up as a network. A
    // non-zero exit code alone does not decide the outcome, since code 1 with the no-interface
    // text means Not Available, while a refusal means Not checked.
    const Case cases[] = {
        {{{"stdout", ordered_json::array({"    Name : Wi-Fi", "    State : connected", "    SSID : HomeNet",
                                         "    BSSID : 02:00:5e:aa:bb:cc", "    Signal : 92%", "", "    Name : Wi-Fi 2",
                                         "    State : disconnected", "    SSID : Lab", "    Signal : 40%"})}},
         "\u2713 WiFi: Connected\n\n   Network: HomeNet\n   Network: Lab\n   Signal: 92%\n   Signal: 40%\n"},
        {{{"stdout", "    State : disconnected"}},
         "\u2717 WiFi: Disconnected\n   \u2192 Connect to a wireless network\n\n"},
        {{{"stdout", "There is no wireless interface on the system."}, {"exit_code", 1}},
         "\u26a0 WiFi: Not Available\n   \u2192 Check WiFi adapter installation\n\n"},
        {{{"timeout", true}},
         "\u2298 WiFi: Not checked: netsh timed out after 10 seconds\n   \u2192 Run the check again when the system is "
         "less busy\n\n"},
        {{{"stderr", "Access is denied."}, {"exit_code", 5}},
         "\u2298 WiFi: Not checked: netsh was refused access\n   \u2192 Run as administrator, then run the check again\n\n"},
    };
    for (const auto& c : cases) {
        auto recorded = profile("win11-notebook-wifi");
        auto answer = c.answer;
        answer["argv"] = {"netsh", "wlan", "show", "interfaces"};
        // Inserted at the front so that it is found before an answer the profile may already hold
        // for the same netsh command.
        recorded["commands"].insert(recorded["commands"].begin(), answer);
        Machine machine(recorded);
        // The whole output is compared here, so an extra line fails the test too.
        EXPECT_EQ(machine.run("3"), c.expected);
    }
}

TEST(WmiOptions, BluetoothDisplaysAndUsbHubs) {
    auto recorded = profile("win10-desktop-wired");
    auto& cimv2 = recorded["wmi"]["root\\cimv2"];
    {
        Machine machine(recorded);
        EXPECT_EQ(machine.run("4"),
                  "\u2717 Bluetooth: Error\n   Bluetooth devices found but not working\n   \u2192 Check device drivers\n\n");
        // every hub in error, or none at all
        EXPECT_EQ(machine.run("14"), "\u26a0 USB: Warning\n   USB hubs detected but may have issues\n\n");
    }
    // Empty arrays are queries that succeed without rows, which is not the same as WMI being
    // unavailable. Bluetooth tells no devices (Not Found) from broken ones (Error), whereas the
    // USB text stays the same.
    cimv2["Win32_PnPEntity"] = ordered_json::array();
    cimv2["Win32_USBHub"] = ordered_json::array();
    // A width of 0 makes the whole resolution Unknown although the height is valid. The second
    // adapter is not OK, so it gets the error and the driver advice in place of a resolution.
    cimv2["Win32_VideoController"] = ordered_json::parse(
        R"([{"Name": "A", "Status": "OK", "CurrentHorizontalResolution": 0, "CurrentVerticalResolution": 1080},
            {"Name": "B", "Status": "Degraded"}])");
    {
        Machine machine(recorded);
        EXPECT_EQ(machine.run("4"), "\u26a0 Bluetooth: Not Found\n   \u2192 No Bluetooth hardware detected\n\n");
        EXPECT_EQ(machine.run("14"), "\u26a0 USB: Warning\n   USB hubs detected but may have issues\n\n");
        EXPECT_EQ(machine.run("13"),
                  "\u2713 Display 1: OK\n   A - Unknown\n\n\u2717 Display 2: Error\n   B\n   \u2192 Check display drivers\n\n");
    }
    cimv2["Win32_VideoController"] = ordered_json::array();
    Machine machine(recorded);
    // Without any video controller the option prints nothing at all, not even a warning.
    EXPECT_EQ(machine.run("13"), "");
}

TEST(RunDiagnostic, InvalidOptionsAndTheCatchAll) {
    Machine machine("win11-notebook-wifi");
    // Input is matched exactly: " 1" is refused because spaces are not trimmed, and 0 and 20 lie
    // just outside the options.
    for (const char* option : {"20", "abc", "", "0", " 1"}) EXPECT_EQ(machine.run(option), "Invalid option.\n") << option;

    // A failing WMI query inside an option: what was printed stays, the failure follows.
    auto recorded = profile("win11-notebook-wifi");
    // An "error" object in place of the rows makes just this query fail while the WMI connection
    // stays usable.
    recorded["wmi"]["root\\cimv2"]["Win32_PhysicalMemory"] = {{"error", "0x80041010"}};
    Machine failing(recorded);
    const auto out = failing.run("2");
    // The usage figures come from the metrics and are printed before the modules are queried, so
    // the failed query cannot take them away.
    EXPECT_TRUE(out.starts_with("\u2713 Memory: OK\n   Used: 14.5GB / 32.0GB (45.2%)\n\n")) << out;
    EXPECT_TRUE(has(out, "\u2298 Memory Modules: Not checked: WMI query failed (0x80041010)\n")) << out;

    // a closed connection (the window closes it after each run) is a probe that could not run too
    close_wmi_connection();
    EXPECT_TRUE(has(failing.run("14"), "\u2298 USB: Not checked: WMI is not available\n"));
    // The connection is opened and closed by free functions, not by this test's Machine alone, so
    // it is opened again to leave the shared state as it was found.
    open_wmi_connection();
}

TEST(RunDiagnostic, WithoutWmi) {
    auto recorded = profile("win11-notebook-wifi");
    recorded["wmi"]["available"] = false;
    Machine machine(recorded);
    // These options depend entirely on WMI, so their complete output is the one Not checked block.
    for (const auto& [option, label] : std::vector<std::pair<std::string, std::string>>{
             {"4", "Bluetooth"}, {"10", "Keyboard"}, {"11", "Touchpad"}, {"12", "Mouse"}, {"13", "Display"},
             {"14", "USB"}, {"17", "Audio System"}, {"18", "Webcam"}, {"19", "GPU"}}) {
        EXPECT_EQ(machine.run(option), "\u2298 " + label +
                                           ": Not checked: WMI is not available\n   \u2192 Run as administrator and make "
                                           "sure the Windows Management Instrumentation service (winmgmt) is running\n\n")
            << option;
    }
    const auto memory = machine.run("2");
    // With WMI unavailable the module part is left out silently, unlike a query that fails on an
    // open connection, which reports Memory Modules as Not checked.
    EXPECT_FALSE(has(memory, "Module")) << memory;
    const auto system = machine.run("9");
    // Option 9 mixes sources: the system, processor and load lines survive without WMI, and only
    // the BIOS part disappears.
    EXPECT_TRUE(system.starts_with("=== System Information ===\nOS: Windows 11\nProcessor: Intel64")) << system;
    EXPECT_FALSE(has(system, "BIOS")) << system;
    EXPECT_TRUE(has(system, "CPU: 12 cores, 16 threads\n\u2713 CPU Usage: Normal\n   23.4%\n")) << system;
}

TEST(SystemOption, CpuUsageThresholds) {
    for (const auto& [load, expected] : std::vector<std::pair<double, std::string>>{
             {69.9, "\u2713 CPU Usage: Normal\n   69.9%\n\n"},
             {70.0, "\u26a0 CPU Usage: High\n   70.0%\n   \u2192 Check running processes\n\n"},
             {90.0, "\u2717 CPU Usage: Critical\n   90.0%\n   \u2192 System may be overloaded\n\n"}}) {
        // The load sits under the key "1000" and every other key falls back to 1.0. An option that
        // asked for a different key would print 1.0% and Normal, and so fail all three cases.
        Machine machine(notebook_with_metrics({{"cpu_percent", {{"1000", load}, {"default", 1.0}}}}));
        EXPECT_TRUE(has(machine.run("9"), expected)) << machine.run("9");
    }
}

}  // namespace
}  // namespace pexlo::components
