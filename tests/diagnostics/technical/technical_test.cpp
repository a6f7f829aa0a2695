/*
 * Checks the technical-details texts of a replayed Windows machine, for single components and for
 * the system-wide dump. Each test describes in a JSON profile just the WMI classes, command
 * outputs, registry keys and metrics it needs, installs it with a ReplayGuard and then compares
 * parts of the text. What a profile leaves out behaves as missing, which is how many fallbacks are
 * reached. A component's text is made of groups by source, and a source that fails ends its own
 * group while the next one still runs. The helpers that turn WMI errors and values into text are
 * also tested directly.
 */
#include "diagnostics/technical/technical.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/technical/sections.h"
#include "diagnostics/technical/sources.h"
#include "support/replay.h"

namespace pexlo::technical {
namespace {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A Windows machine with just what a test names: WMI classes, commands, registry keys, metrics.
ordered_json windows_machine(ordered_json wmi_classes = ordered_json::object(),
                             ordered_json commands = ordered_json::array(),
                             ordered_json registry = ordered_json::object(),
                             ordered_json metrics = ordered_json::object()) {
    // The given classes go under root\cimv2 and no other namespace is defined; a test that needs
    // root\wmi adds it to the returned profile.
    ordered_json profile = {{"os", "windows"},
                            {"wmi", {{"available", true}, {"root\\cimv2", std::move(wmi_classes)}}},
                            {"commands", std::move(commands)},
                            {"registry", std::move(registry)}};
    // This name turns up in the headings of the metrics groups, such as "=== recorded metrics
    // Memory Information ===". It is set even when a test passes no metrics, so a machine without
    // the facility needs the whole "metrics" entry erased.
    metrics["name"] = "recorded metrics";
    profile["metrics"] = std::move(metrics);
    return profile;
}

// One replayed command, chosen by a text found in its command line, so that text must be specific
// enough to hit just the command meant.
ordered_json answer(const std::string& contains, const std::string& out, int exit_code = 0) {
    return {{"contains", contains}, {"stdout", out}, {"exit_code", exit_code}};
}

// The codes come in two forms: -2147217405 is 0x80041003 read as a signed 32-bit number, and
// -2147217396 is 0x8004100c. Order matters where a text fits two rules: "Access is denied.
// 0x80041010" must give the administrator hint, though its code alone means a missing class. A
// text that fits no rule comes back unchanged.
TEST(WmiErrorText, ReadableReasonsTestedInOrderOnTheTextAsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"0x80041003 (Access denied)", "requires administrator rights (run VORQUIL as administrator)"},
        {"(-2147217405, 'OLE error')", "requires administrator rights (run VORQUIL as administrator)"},
        {"Access is denied. 0x80041010", "requires administrator rights (run VORQUIL as administrator)"},
        {"0x8004100c (Not supported)", "not supported by this device's driver"},
        {"code -2147217396", "not supported by this device's driver"},
        {"0x80041010 (Invalid class)", "not available on this system"},
        {"Invalid class", "not available on this system"},
        {"0x8004100C", "0x8004100C"},  // upper-case digits are not the recorded form
        {"WMI is not available on this system", "WMI is not available on this system"},
    };
    for (const auto& [error, expected] : cases) EXPECT_EQ(wmi_error_text(error), expected) << error;
}

// Lists print as tuples: strings in single quotes, a comma after a lone element, "()" when empty.
// A backslash is not doubled in the output; the doubled ones here are C++ escapes. Strings that
// stand alone get no quotes.
TEST(WmiValues, EveryKindPrintsAsTheDetailsShowIt) {
    const std::pair<ordered_json, const char*> cases[] = {
        {nullptr, "None"},
        {true, "True"},
        {false, "False"},
        {42, "42"},
        {-1, "-1"},
        {"18446744073709551615", "18446744073709551615"},  // 64-bit integers arrive as text
        {"20240301000000.000000+060", "20240301000000.000000+060"},
        {ordered_json::array({"192.168.1.20", "fe80::1"}), "('192.168.1.20', 'fe80::1')"},
        {ordered_json::array({"PCI\\VEN_8086"}), "('PCI\\VEN_8086',)"},
        {ordered_json::array({1, 255, 0}), "(1, 255, 0)"},
        {ordered_json::array(), "()"},
        {2.5, "2.5"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(wmi_value(value), expected) << value.dump();

    // The record has no Status at all and a null DesignVoltage; both come out as "None".
    ReplayGuard machine(windows_machine(
        {{"Win32_Battery", {{{"Name", "VQ Cell"}, {"EstimatedChargeRemaining", 81}, {"DesignVoltage", nullptr}}}}}));
    const auto text = get_raw_technical_details("hardware");
    EXPECT_TRUE(has(text, "=== WMI Battery Information ===\nName: VQ Cell\nStatus: None\n")) << text;
    EXPECT_TRUE(has(text, "DesignVoltage: None\nEstimatedChargeRemaining: 81%\nEstimatedRunTime: None")) << text;
}

TEST(FailureGroups, AConnectionThatFailsLeavesOnlyTheErrorLineAndTheNextGroupsRun) {
    // A null battery in the metrics means that the facility answered and found none, which is not
    // the same as a missing facility.
    auto profile = windows_machine({}, {answer("Win32_Battery", "")},
                                   {}, {{"sensors_battery", nullptr}});
    profile["wmi"]["available"] = false;
    ReplayGuard machine(profile);
    const auto text = get_raw_technical_details("hardware");
    // WMI cannot be reached: its group is not checked, with the reason
    EXPECT_EQ(text.rfind("WMI: Not checked: WMI is not available on this system", 0), 0u) << text;
    // Connecting comes before the first heading, so a failed connection leaves no heading behind,
    // unlike the time-out in the next test.
    EXPECT_FALSE(has(text, "=== WMI Battery Information ===")) << text;
    EXPECT_TRUE(has(text, "\n=== PowerShell Power Information ===\nNo PowerShell output available\n"
                          "=== recorded metrics Power Information ===\n"
                          "No battery information available via recorded metrics"))
        << text;
}

TEST(FailureGroups, ASourceThatTimesOutEndsItsGroupAfterTheHeadingsBeforeIt) {
    // The first PowerShell command answers and the one with Get-Counter times out. The WMI classes
    // exist but have no records, so nothing fails before PowerShell's turn.
    ReplayGuard machine(windows_machine(
        {{"Win32_PhysicalMemory", ordered_json::array()},
         {"Win32_OperatingSystem", ordered_json::array()},
         {"Win32_ComputerSystem", ordered_json::array()}},
        {answer("Win32_PhysicalMemory | Format-List", "BankLabel : BANK 0\r\n"),
         {{"contains", "Get-Counter"}, {"timeout", true}}},
        {},
        {{"virtual_memory", {{"total", 100}, {"available", 40}, {"used", 60}, {"free", 40}, {"percent", 60.0}}},
         {"swap_memory", {{"total", 10}, {"used", 5}, {"percent", 50.0}}}}));
    const auto text = get_raw_technical_details("performance");
    // What was gathered before the time-out stays, as does the heading of the failed command, and
    // the reason takes the place of its output. The metrics group follows directly.
    EXPECT_TRUE(has(text, "=== PowerShell Memory Information ===\nBankLabel : BANK 0\r\n\n"
                          "=== PowerShell Memory Usage ===\n"
                          "PowerShell: Not checked: 'powershell' timed out after 10 seconds\n"
                          "=== recorded metrics Memory Information ===\nTotal: 100\n"))
        << text;
    // The swap record gives no free figure, so it is worked out: total 10 less used 5 leaves 5.
    // The missing swapped-in and swapped-out counts print as 0.
    EXPECT_TRUE(has(text, "=== Swap Memory ===\nTotal: 10\nUsed: 5\nFree: 5\nPercent Used: 50.0%\n"
                          "Sin (swapped in): 0\nSout (swapped out): 0"))
        << text;
}

TEST(FailureGroups, WmiFailuresOfTheSmartAndAcpiGroupsAreReadable) {
    auto profile = windows_machine({{"Win32_PnPEntity", ordered_json::array()},
                                    {"Win32_TemperatureProbe", ordered_json::array()}});
    // In root\wmi just this one class is defined, and it answers with an error. The ACPI
    // temperature class that the fan component asks for there is missing.
    profile["wmi"]["root\\wmi"] = {{"MSStorageDriver_FailurePredictData", {{"error", "0x80041003 (Access denied)"}}}};
    ReplayGuard machine(profile);
    const auto disk = get_raw_technical_details("disk");
    EXPECT_TRUE(has(disk, "=== WMI SMART Data ===\nSMART status: Not checked: requires administrator rights (run "
                          "VORQUIL as administrator)"))
        << disk;
    const auto fan = get_raw_technical_details("fan");
    // A missing class is reported in two ways: the ACPI reading puts it in words, while the
    // thermal-zone block checked next prints the bare code 0x80041010.
    EXPECT_TRUE(has(fan, "=== WMI Advanced Temperature (root/wmi) ===\n"
                         "ACPI thermal zone temperature: Not checked: not available on this system"))
        << fan;
    // The thermal-zone class is missing too: its own fallback, and the group goes on.
    EXPECT_TRUE(has(fan, "No temperature probes found via WMI\n=== WMI Thermal Zone Information ===\n"
                         "Thermal zone error: 0x80041010\n=== WMI Cooling Devices ===\n"
                         "No cooling devices found via WMI"))
        << fan;
}

TEST(ComponentSections, TruncationsAndFirstNLists) {
    std::string info;
    // Line0 to Line149, so a cut after 100 lines leaves Line99 as the last one.
    for (int i = 0; i < 150; ++i) info += "Line" + std::to_string(i) + "\n";
    ordered_json devices = ordered_json::array();
    // 23 USB devices, with one PCI device added after them. The list shows ten and counts the
    // rest: 23 - 10 = 13. Were the PCI bridge counted as well, the text would say 14.
    for (int i = 0; i < 23; ++i) {
        devices.push_back({{"Name", "USB Device " + std::to_string(i)}, {"DeviceID", "USB\\VID_1234&PID_" +
                                                                                         std::to_string(i)}});
    }
    devices.push_back({{"Name", "PCI bridge"}, {"DeviceID", "PCI\\VEN_8086"}});
    ReplayGuard machine(windows_machine({{"Win32_USBController", ordered_json::array()},
                                         {"Win32_USBHub", ordered_json::array()},
                                         {"Win32_PnPEntity", devices}},
                                        {answer("Get-ComputerInfo", info), answer("InstanceId -like", std::string(6000, 'x'))}));
    const auto system = get_raw_technical_details("system");
    EXPECT_TRUE(has(system, "Line99\n... (output truncated)")) << system;
    EXPECT_FALSE(has(system, "Line100")) << system;
    const auto usb = get_raw_technical_details("usb");
    // Numbering starts at 0, so device 9 is the tenth and last one shown and device 10 the first
    // one left out.
    EXPECT_TRUE(has(usb, "Name: USB Device 9\n")) << usb;
    EXPECT_FALSE(has(usb, "USB Device 10")) << usb;
    EXPECT_TRUE(has(usb, "\n... and 13 more USB devices\n")) << usb;
    // This output is a single line, so it is cut by its length, not by a number of lines as the
    // system text is.
    EXPECT_TRUE(has(usb, std::string(5000, 'x') + "\n... (output truncated)\n")) << usb;
}

TEST(ComponentSections, NetworkStatusTexts) {
    // A number without a known meaning, here 14, keeps its value in the text instead of passing
    // for some state.
    const std::pair<ordered_json, const char*> cases[] = {
        {0, "Disconnected"}, {2, "Connected"}, {12, "Credentials required"}, {14, "Unknown (14)"}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(connection_status_text(value), expected);

    // The adapters differ in what they lack: the first has a null Speed, the second no status, the
    // third no connection ID. Status 0 is a real value and must print as "Disconnected", not be
    // taken for a missing one.
    ReplayGuard machine(windows_machine(
        {{"Win32_NetworkAdapter",
          {{{"Name", "VQ Ethernet"}, {"NetConnectionID", "Ethernet"}, {"AdapterType", "Ethernet 802.3"},
            {"NetConnectionStatus", 0}, {"Speed", nullptr}},
           {{"Name", "VQ Wireless"}, {"NetConnectionID", "Wi-Fi"}, {"AdapterType", "Ethernet 802.3"}},
           {{"Name", "WAN Miniport"}, {"AdapterType", "Wide Area Network (WAN)"}}}},
         {"Win32_NetworkAdapterConfiguration",
          {{{"IPEnabled", true}, {"Description", "VQ Ethernet"}, {"IPAddress", {"10.0.0.5", "fe80::5"}}},
           {{"IPEnabled", false}, {"Description", "VQ Wireless"}}}}},
        {answer("Get-NetAdapter |", "Name Status\r\n---- ------\r\nWi-Fi Up\r\n", 1)}));
    const auto text = get_raw_technical_details("network");
    // A missing or null property drops its line, so VQ Wireless ends after its adapter type. The
    // configuration with IPEnabled false is skipped, and the addresses are joined with commas
    // instead of printed as a tuple.
    EXPECT_TRUE(has(text, "Name: VQ Ethernet\n  Connection ID: Ethernet\n  Adapter Type: Ethernet 802.3\n"
                          "  Connection Status: Disconnected\n\nName: VQ Wireless\n  Connection ID: Wi-Fi\n"
                          "  Adapter Type: Ethernet 802.3\n\n=== WMI Network Configuration ===\n"
                          "Description: VQ Ethernet\n  IP Addresses: 10.0.0.5, fe80::5\n\n"))
        << text;
    EXPECT_FALSE(has(text, "WAN Miniport")) << text;
    // Exit code 1: the fallback, not the output.
    EXPECT_TRUE(has(text, "=== PowerShell Network Adapter Information ===\n"
                          "No PowerShell network adapter output available\n\n=== Network Statistics ==="))
        << text;
}

TEST(ComponentSections, RegistryReadsWithTheirOwnFallbacks) {
    // A registry value can be given plainly or with its type and data; ScrollDirection uses the
    // second form, and its data prints like the plain values.
    ReplayGuard machine(windows_machine(
        {{"Win32_PointingDevice", ordered_json::array()}, {"Win32_PnPEntity", ordered_json::array()}}, {},
        {{"HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PrecisionTouchPad",
          {{"values", {{"AAPThreshold", 2}, {"CursorSpeed", 10}, {"ScrollDirection", {{"type", "REG_DWORD"}, {"data", 0}}}}}}}}));
    const auto text = get_raw_technical_details("touchpad");
    // All three values are counted and listed, 0 included. The Synaptics key is not in the
    // profile, so its line gives a fallback with the reason after the colon, and the driver block
    // still follows.
    EXPECT_TRUE(has(text, "=== Registry Touchpad Information ===\nPrecision TouchPad settings: 3 values\n"
                          "  AAPThreshold: 2\n  CursorSpeed: 10\n  ScrollDirection: 0\n"
                          "No Synaptics registry settings: "))
        << text;
    EXPECT_TRUE(has(text, "=== Touchpad Driver Information ===")) << text;
}

TEST(ComponentSections, CommandsThatMustExitCleanlyAndMissingValues) {
    ReplayGuard machine(windows_machine(
        {{"Win32_SoundDevice", {{{"Name", "VQ Audio"}, {"Status", "OK"}, {"Manufacturer", ""}}}},
         {"Win32_PnPEntity", {{{"Name", "VQ HD Webcam"}, {"Status", "OK"}, {"DeviceID", "USB\\VID_0C45"},
                               {"HardwareID", {"USB\\VID_0C45&PID_6713", "USB\\VID_0C45"}}}}}},
        {answer("sc query AudioSrv", "STATE : 1 STOPPED", 1060),
         answer("Get-PnpDevice -Class Camera", "  \r\n")}));
    const auto audio = get_raw_technical_details("audio");
    EXPECT_TRUE(has(audio, "Name: VQ Audio\n  Status: OK\n\n")) << audio;
    // The sc command did print a state, but it exited with 1060, so its text is thrown away and
    // "STOPPED" is not shown as the status.
    EXPECT_TRUE(audio.ends_with("\n\n=== Windows Audio Service Status ===\nWindows Audio Service status unavailable"))
        << audio;
    const auto webcam = get_raw_technical_details("webcam");
    // HardwareID is a list, and its first entry alone is printed. The record has no Service, which
    // reads "Unknown" here, where other sections print "None" or drop the line.
    EXPECT_TRUE(has(webcam, "Device: VQ HD Webcam\n  Status: OK\n  Device ID: USB\\VID_0C45\n"
                            "  Hardware ID: USB\\VID_0C45&PID_6713\n  Service: Unknown\n"))
        << webcam;
    EXPECT_TRUE(has(webcam, "=== PowerShell Camera Info ===\nNo PowerShell camera information available")) << webcam;
}

TEST(ComponentSections, UnknownKeysAndEveryKeyOnAMachineWithoutAnything) {
    // Asked before a replayed machine is set up: an unknown key gets a fixed text and needs no
    // source.
    EXPECT_EQ(get_raw_technical_details("printer"), NOT_IMPLEMENTED);
    auto profile = windows_machine();
    profile["wmi"]["available"] = false;
    profile.erase("metrics");
    ReplayGuard machine(profile);
    for (const char* key : {"hardware", "performance", "wifi", "bluetooth", "disk", "battery", "fan", "system",
                            "keyboard", "touchpad", "display", "usb", "network", "audio", "webcam"}) {
        const auto text = get_raw_technical_details(key);
        // With no WMI, metrics, commands or registry keys to read, each component must still
        // finish and give a reason in one of the two accepted forms.
        EXPECT_FALSE(has(text, "Error gathering technical details")) << key << "\n" << text;
        EXPECT_TRUE(has(text, "Error: ") || has(text, ": Not checked: ")) << key << "\n" << text;
    }
}

TEST(SystemWideDetails, BlocksInOrderFromTheMetricsFacility) {
    // The sizes are round in binary units: 17179869184 / 1024^3 = 16.00 GB, 268435456 bytes are
    // 0.25 GB and 3145728 bytes are 3.00 MB. Swap memory and boot time are left out and drive E:
    // has a null usage, so those places show their fallbacks.
    ordered_json metrics = {
        {"cpu_count", {{"logical", 2}, {"physical", 1}}},
        {"cpu_frequency", {{"current_mhz", 2400.5}, {"min_mhz", 400}, {"max_mhz", 4200}}},
        {"cpu_percent", 12.5},
        {"cpu_percent_per_core", {10.0, 15.0}},
        {"virtual_memory", {{"total", 17179869184}, {"available", 8589934592}, {"used", 8589934592},
                            {"free", 8589934592}, {"percent", 50.0}}},
        {"disk_partitions", {{{"device", "C:\\"}, {"mountpoint", "C:\\"}, {"fstype", "NTFS"}, {"physical", true}},
                             {{"device", "E:\\"}, {"mountpoint", "E:\\"}, {"fstype", ""}, {"physical", true}}}},
        {"disk_usage", {{"C:\\", {{"total", 1073741824}, {"used", 268435456}, {"free", 805306368}, {"percent", 25.0}}},
                        {"E:\\", nullptr}}},
        {"net_io_counters", {{"bytes_sent", 1048576}, {"bytes_recv", 3145728}}},
        {"net_if_addrs", {{"Wi-Fi", {{{"family", "IPv4"}, {"address", "192.168.1.20"}},
                                     {{"family", "MAC"}, {"address", "00-11-22-33-44-55"}}}}}},
        {"sensors_battery", {{"percent", 64.6}, {"power_plugged", false}, {"seconds_left", 5400}}},
        {"processes", {{{"pid", 4}, {"name", "System"}}, {{"pid", 88}, {"name", "vqagent.exe"}}}},
    };
    auto profile = windows_machine({}, {}, {}, metrics);
    profile["platform"] = {{"system", "Windows"}, {"release", "11"}, {"version", "10.0.22631"}, {"node", "VQ-NB14-0815"},
                           {"processor", "Intel64 Family 6"}, {"machine", "AMD64"}};
    ReplayGuard machine(profile);
    const auto text = get_comprehensive_technical_details();
    EXPECT_EQ(text.rfind("=== COMPREHENSIVE SYSTEM TECHNICAL DETAILS ===\nScan Date: ", 0), 0u) << text;
    // The battery figure is rounded, 64.6 to 65, and 5400 seconds become 1h 30m. Address families
    // are renamed, IPv4 to AF_INET and MAC to AF_LINK. The missing boot time gives an error line
    // inside its own block, and the process count still comes.
    for (const char* part : {
             "\n\n=== SYSTEM INFORMATION ===\nOperating System: Windows 11 10.0.22631\n"
             "Platform: Windows-11-10.0.22631\nArchitecture: 64bit\nProcessor: Intel64 Family 6\nMachine: AMD64\n"
             "Node: VQ-NB14-0815\n\n",
             "=== CPU INFORMATION ===\nPhysical cores: 1\nTotal cores: 2\nMax Frequency: 4200.00Mhz\n"
             "Min Frequency: 400.00Mhz\nCurrent Frequency: 2400.50Mhz\nCurrent CPU Usage: 12.5%\n"
             "CPU Usage Per Core:\n  Core 0: 10.0%\n  Core 1: 15.0%\n\n",
             "=== MEMORY INFORMATION ===\nTotal: 16.00 GB\nAvailable: 8.00 GB\nUsed: 8.00 GB\nPercentage: 50.0%\n"
             "Swap memory information not available\n\n",
             "=== DISK INFORMATION ===\nDevice: C:\\\n  Mountpoint: C:\\\n  File system type: NTFS\n"
             "  Total Size: 1.00 GB\n  Used: 0.25 GB\n  Free: 0.75 GB\n  Percentage: 25.0%\n\n"
             "Device: E:\\\n  Mountpoint: E:\\\n  File system type: \n  Disk usage information not accessible\n\n\n",
             "=== NETWORK INFORMATION ===\nTotal Bytes Sent: 1.00 MB\nTotal Bytes Received: 3.00 MB\n"
             "Interface: Wi-Fi\n  AF_INET: 192.168.1.20\n  AF_LINK: 00-11-22-33-44-55\n\n",
             "=== BATTERY INFORMATION ===\nBattery Percentage: 65%\nPower Plugged: No\nTime Left: 1h 30m\n\n",
             "=== BOOT INFORMATION ===\nBoot time information error: not present\n\n",
             "=== PROCESS INFORMATION ===\nTotal running processes: 2\n"}) {
        EXPECT_TRUE(has(text, part)) << part << "\n---\n" << text;
    }
}

}  // namespace
}  // namespace pexlo::technical
