/*
 * Runs get_hardware_info against recorded or hand-built Windows, Linux and Mac machines and
 * compares the returned fields with fixed texts. A profile is prepared first, a guard then
 * installs it as the current host, and the fake metrics or battery report are set on that host
 * before the collector runs, because the host answers at the moment it is asked. An output capture
 * likewise has to exist before the call whose warnings it should see. The battery tests cover how
 * live metrics, WMI, the powercfg report and PowerShell complete or replace one another, and that
 * the report's temporary folder is gone afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "collector_host.h"
#include "engine/collectors/collectors.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/temp_dir.h"

namespace pexlo::engine {
namespace {

using testing_support::answer_first;
using testing_support::CollectorGuard;
using testing_support::FakeMetrics;
using testing_support::machine_profile;

// Bytes in one GiB, kept as a double so that sizes can be written as a product; a result has to be
// cast back to an integer before it goes into a DiskUsage.
constexpr double GIB = 1073741824.0;

// The expected 50.0 Wh, 42.5 Wh, 85.0% and 1234 cycles in the notebook test come from this file,
// so editing the fixture means editing those texts too.
std::string battery_fixture() {
    return platform::read_file(std::string(PEXLO_FIXTURES_DIR) + "/battery/battery-report.html").value();
}

// Puts the rows into a single table. The second argument lands behind the closing table tag, which
// lets a case add a separate capacity history without mixing it with the labelled rows.
std::string report(const std::string& rows, const std::string& after = "") {
    return "<html><body><table>" + rows + "</table>" + after + "</body></html>";
}

// The label sits in a span inside the first cell and the figure in the cell next to it, so a
// lookup has to step from the label to the following cell. Both texts are inserted as they are,
// without escaping.
std::string row(const std::string& label, const std::string& cell) {
    return "<tr><td><span class=\"label\">" + label + "</span></td><td>" + cell + "</td></tr>";
}

// Figures chosen to come out round: 34359738368 bytes is 32 GiB and 549755813888 bytes is 512 GiB.
// Drive D: is listed as a partition but has no usage entry, so asking for its usage answers "not
// present". The battery has no time limit, so no remaining time appears in its text.
std::unique_ptr<FakeMetrics> notebook_metrics() {
    auto metrics = std::make_unique<FakeMetrics>();
    metrics->memory = platform::VirtualMemory{34359738368, 0, 0, 0, 0};
    metrics->partitions = {{"C:\\", "C:\\", "NTFS", "rw"}, {"D:\\", "D:\\", "", "cdrom"}};
    metrics->usages = {{"C:\\", {549755813888, 248489627648, 301266186240, 45.2}}};
    metrics->battery = platform::Battery{87, true, platform::Battery::POWER_TIME_UNLIMITED};
    return metrics;
}

// powercfg wrote its report into a folder of its own that is gone afterwards.
void expect_report_folder_removed(const testing_support::CollectorHost& host) {
    // A failed ASSERT leaves this helper but not the calling test. It has to come first because
    // front() on an empty list is undefined. It also holds the collector to a single powercfg
    // report call.
    ASSERT_EQ(host.report_paths.size(), 1u);
    const auto& path = host.report_paths.front();
    EXPECT_EQ(path.filename(), "battery-report.html");
    // Two levels up must be the system's temp directory, so the report lay in a folder directly
    // below it and not loose among other temporary files.
    EXPECT_EQ(path.parent_path().parent_path(), std::filesystem::temp_directory_path());
    // Looks for the folder and not just the file, since deleting the report alone would leave an
    // empty folder behind after each scan.
    EXPECT_FALSE(std::filesystem::exists(path.parent_path())) << path;
}

// The complete Windows case, with metrics, WMI, registry and battery report all answering. The
// live 87% is used for the charge; the same profile without these fake metrics gives 85% in the
// next test.
TEST(HardwareCollector, NotebookWithBatteryReport) {
    CollectorGuard host(machine_profile("win11-notebook-wifi"));
    host->fake_metrics = notebook_metrics();
    host->battery_report = battery_fixture();
    const auto hardware = get_hardware_info();

    // The whole section is compared, so an added, missing or reworded field fails here. Battery
    // health is derived from the two capacities: 42.5 Wh of 50.0 Wh is 85.0%.
    const Json expected = {
        {"cpu", "Example Core i7-1360P Processor"},
        {"ram", "32 GB"},
        {"storage", "N/A"},
        {"gpu", "Integrated GPU"},
        {"battery", "87% charge, Plugged In (Lithium-ion)"},
        {"battery_health", "85.0%"},
        {"battery_cycles", "1234 cycles"},
        {"battery_design_capacity", "50.0 Wh"},
        {"battery_full_charge_capacity", "42.5 Wh"},
        {"motherboard", "VORQUIL VQ-NB14-MB"},
        {"bios", "VORQUIL VQ14.2.07 (20240312000000.000000+000)"},
        // The empty drive D: is skipped.
        {"disks",
         Json::array({{{"device", "C:\\"}, {"mount", "C:\\"}, {"size", "512 GB"}, {"usage", "45.2% Full"}}})},
        // The registry's 8 GiB wins over AdapterRAM, which cannot count past 4 GiB.
        {"gpus",
         Json::array(
             {{{"name", "Example GPU"}, {"adapter_ram", "8.0 GB"}, {"driver_version", "31.0.15.5222"}},
              {{"name", "Example Integrated Graphics"},
               {"adapter_ram", "512 MB"},
               {"driver_version", "31.0.101.5186"}}})},
        {"memory_chips",
         Json::array({{{"capacity", "16 GB"}, {"speed", "3200 MHz"}, {"manufacturer", "Example Memory"}},
                      {{"capacity", "16 GB"}, {"speed", "3200 MHz"}, {"manufacturer", nullptr}}})},
    };
    EXPECT_EQ(hardware, expected);
    expect_report_folder_removed(*host);
}

TEST(HardwareCollector, BatteryReportFromTheRecordedPowercfg) {
    // No stand-in here: the profile's powercfg answer writes the fixture report where it is told to.
    testing_support::ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    // Has to be in place before the collector runs, otherwise an error line printed during the
    // scan would be missed and the search below would pass for the wrong reason.
    platform::OutputCapture capture;
    const auto hardware = get_hardware_info();
    EXPECT_EQ(capture.text().find("powercfg battery report error"), std::string::npos) << capture.text();
    EXPECT_EQ(hardware["battery"], "85% charge, Plugged In (Lithium-ion)");
    EXPECT_EQ(hardware["battery_design_capacity"], "50.0 Wh");
    EXPECT_EQ(hardware["battery_full_charge_capacity"], "42.5 Wh");
    // The spelling tells the sources apart: figures from the report give "85.0%", while the
    // PowerShell fallback gives "85.0 %" with a space and no cycle count.
    EXPECT_EQ(hardware["battery_health"], "85.0%");
    EXPECT_EQ(hardware["battery_cycles"], "1234 cycles");

    std::vector<std::string> outputs;
    for (const auto& request : replay->runs()) {
        // The size is tested first so that indexes 1 and 3 exist; the scan runs other commands
        // too, and some may have fewer arguments.
        if (request.argv.size() == 4 && request.argv[1] == "/batteryreport") outputs.push_back(request.argv[3]);
    }
    ASSERT_EQ(outputs.size(), 1u);
    const std::filesystem::path report = outputs.front();
    EXPECT_EQ(report.filename(), "battery-report.html");
    EXPECT_FALSE(std::filesystem::exists(report.parent_path())) << report;
}

// Covers how the battery text is put together. Without a live state it consists of the WMI charge,
// status and chemistry; with one it starts from the live charge and plug state, and WMI can only
// add a status in brackets.
TEST(HardwareCollector, BatteryStateTexts) {
    struct Case {
        const char* name;
        std::optional<platform::Battery> live;
        Json win32_battery;
        const char* expected;
    };
    // A charge of 0 counts as no figure, so the percentage is dropped, and a missing status or an
    // unlisted chemistry reads "Unknown". Remaining seconds become whole hours and minutes: 5400
    // gives 1h 30m, and 125 gives 0h 2m with the 5 seconds cut off. An unknown remaining time or
    // plug state is left out of the text. With a live state, status 1 adds "(Other)", while 2 and
    // 99 add nothing.
    const std::vector<Case> cases = {
        {"charge from WMI",
         std::nullopt,
         {{"BatteryStatus", 6}, {"EstimatedChargeRemaining", 64}},
         "64% charge, Charging"},
        {"no charge figure",
         std::nullopt,
         {{"BatteryStatus", 11}, {"Chemistry", 8}},
         "Partially Charged, Lithium Polymer"},
        {"zero charge",
         std::nullopt,
         {{"EstimatedChargeRemaining", 0}, {"Chemistry", 42}},
         "Unknown, Unknown"},
        {"live state with time left",
         platform::Battery{50, false, 5400},
         {{"BatteryStatus", 1}},
         "50% charge, On Battery, 1h 30m remaining (Other)"},
        {"live state, unknown status",
         platform::Battery{99.5, true, platform::Battery::POWER_TIME_UNKNOWN},
         {{"BatteryStatus", 2}},
         "99.5% charge, Plugged In"},
        {"plug state unknown",
         platform::Battery{70, std::nullopt, 125},
         {{"BatteryStatus", 99}},
         "70% charge, 0h 2m remaining"},
    };
    for (const auto& c : cases) {
        auto profile = machine_profile("win11-notebook-wifi");
        // Replaces the profile's whole battery row, so a property that the case does not name is
        // absent and not inherited from the recorded notebook.
        profile["wmi"]["root\\cimv2"]["Win32_Battery"] = Json::array({c.win32_battery});
        CollectorGuard host(profile);
        // Without a live state the pointer stays null and the host has no metrics facility at all,
        // which forces the text to come from WMI.
        if (c.live) {
            host->fake_metrics = std::make_unique<FakeMetrics>();
            host->fake_metrics->battery = c.live;
        }
        const auto hardware = get_hardware_info();
        EXPECT_EQ(hardware["battery"], c.expected) << c.name;
        // Without a report nothing else is known.
        EXPECT_EQ(hardware["battery_health"], "N/A") << c.name;
    }
}

// A failed call and a missing battery both leave the collector without a live state, and the
// returned text is the same. The printed warning is the sole difference, so a broken reading does
// not pass for a machine without a battery.
TEST(HardwareCollector, FailedBatteryReadingIsAWarningNotAnAbsence) {
    struct Case {
        const char* name;
        std::optional<std::string> failure;  // nullopt: the machine has no live battery state
        std::string printed;                 // empty: no warning
    } cases[] = {
        {"call failed", "GetSystemPowerStatus failed: The device is not ready. (21)",
         "Battery status warning: GetSystemPowerStatus failed: The device is not ready. (21)\n"},
        {"no battery", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        auto profile = machine_profile("win11-notebook-wifi");
        profile["wmi"]["root\\cimv2"]["Win32_Battery"] = Json::array({{{"EstimatedChargeRemaining", 64}}});
        CollectorGuard host(profile);
        host->fake_metrics = std::make_unique<FakeMetrics>();
        // An entry under the call's name makes the fake answer with that failure. Without one the
        // unset battery answers "not present", which must stay silent.
        if (c.failure) host->fake_metrics->failures["sensors_battery"] = *c.failure;
        platform::OutputCapture capture;
        const auto hardware = get_hardware_info();
        // WMI still answers for the battery either way.
        EXPECT_EQ(hardware["battery"], "64% charge, Unknown") << c.name;
        if (c.printed.empty()) {
            // Other lines may be printed during the scan, so the search is for the warning's
            // beginning and does not demand empty output.
            EXPECT_EQ(capture.text().find("Battery status warning"), std::string::npos) << capture.text();
        } else {
            EXPECT_NE(capture.text().find(c.printed), std::string::npos) << capture.text();
        }
    }
}

// Covers reading figures from the report's HTML when rows are missing or odd. WMI supplies just
// the chemistry, so the battery text starts with "Unknown, Lithium-ion", and a chemistry found in
// the report follows in brackets.
TEST(HardwareCollector, BatteryReportFiguresInTheSection) {
    const auto design = row("DESIGN CAPACITY", "50,000 mWh");
    // Builds the capacity history as its own table of "mw" cells. It matters when the report has
    // no row for the full charge capacity.
    const auto history = [](std::initializer_list<const char*> values) {
        std::string text;
        for (const auto* value : values)
            text += "<tr><td class=\"mw\">" + std::string(value) + " mWh</td></tr>";
        return "<table>" + text + "</table>";
    };
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> expected;  // design, full, health, cycles, battery
    };
    // Without a full charge row the history is searched from its end for a figure that differs
    // from the design: in 50,000, 41,000, 50,000 the last is passed over and 41,000 gives 82.0%.
    // If all are equal, the design figure itself is used, hence 100.0%. A design of 0 gives no
    // health, as it cannot be divided by, and 1 mWh rounds to 0.0 Wh. A "-" for the cycles becomes
    // N/A, and "1,234" loses its comma.
    const std::vector<Case> cases = {
        {"direct cell",
         report(design + row("FULL CHARGE CAPACITY", "42,500 mWh") + row("CYCLE COUNT", "-")),
         {"50.0 Wh", "42.5 Wh", "85.0%", "N/A", "Unknown, Lithium-ion"}},
        {"backward search",
         report(design + row("CYCLE COUNT", "1,234"), history({"50,000", "41,000", "50,000"})),
         {"50.0 Wh", "41.0 Wh", "82.0%", "1234 cycles", "Unknown, Lithium-ion"}},
        {"all equal",
         report(design + row("CHEMISTRY", "LiPo"), history({"50,000", "50,000"})),
         {"50.0 Wh", "50.0 Wh", "100.0%", "N/A", "Unknown, Lithium-ion (Lithium Polymer)"}},
        {"zero design",
         report(row("DESIGN CAPACITY", "0 mWh") + row("FULL CHARGE CAPACITY", "1 mWh")),
         {"0.0 Wh", "0.0 Wh", "N/A", "N/A", "Unknown, Lithium-ion"}},
        {"spelled only",
         report(row("NAME", "Li-ion pack")),
         {"N/A", "N/A", "N/A", "N/A", "Unknown, Lithium-ion (Lithium-ion)"}},
    };
    for (const auto& c : cases) {
        auto profile = machine_profile("win11-notebook-wifi");
        profile["wmi"]["root\\cimv2"]["Win32_Battery"] = Json::array({{{"Chemistry", 6}}});
        CollectorGuard host(profile);
        host->battery_report = c.html;
        const auto hardware = get_hardware_info();
        // The order must match the case's expected list. Each field is converted to a string, so a
        // null instead of "N/A" would throw here.
        const std::vector<std::string> got = {
            hardware["battery_design_capacity"], hardware["battery_full_charge_capacity"],
            hardware["battery_health"], hardware["battery_cycles"], hardware["battery"]};
        EXPECT_EQ(got, c.expected) << c.name;
        expect_report_folder_removed(*host);
    }
}

// A folder in the report's place makes reading it fail. The error is printed, and the capacities
// then come from the profile's PowerShell answers, which carry no cycle count.
TEST(HardwareCollector, UnreadableReportFallsBackToPowerShell) {
    CollectorGuard host(machine_profile("win11-notebook-wifi"));
    host->report_as_folder = true;
    platform::OutputCapture capture;
    const auto hardware = get_hardware_info();
    EXPECT_NE(capture.text().find("powercfg battery report error: "), std::string::npos) << capture.text();
    EXPECT_EQ(hardware["battery_design_capacity"], "50.0 Wh");
    EXPECT_EQ(hardware["battery_full_charge_capacity"], "42.5 Wh");
    EXPECT_EQ(hardware["battery_health"], "85.0 %");
    EXPECT_EQ(hardware["battery_cycles"], "N/A");
    // The temporary folder now holds another folder, so the cleanup has to remove it with its
    // contents, and has to do so on the failure path as well.
    expect_report_folder_removed(*host);
}

// Covers what stays "N/A" on a desktop without metrics, and the two ways a machine without a
// battery row in WMI can be described.
TEST(HardwareCollector, DesktopWithoutBattery) {
    CollectorGuard host(machine_profile("win10-desktop-wired"));
    const auto hardware = get_hardware_info();
    EXPECT_EQ(hardware["battery"], "No battery (Desktop system or battery not detected)");
    EXPECT_EQ(hardware["battery_health"], "N/A");
    // No metrics facility: the physical disks stand in, and nothing claims an integrated GPU.
    EXPECT_EQ(hardware["disks"],
              (Json::array({{{"device", "Example SATA HDD 2TB"}, {"size", "1863 GB"}, {"usage", "N/A"}},
                            {{"device", "Example Card Reader"}, {"size", "0 GB"}, {"usage", "N/A"}}})));
    EXPECT_EQ(hardware["gpu"], "N/A");
    EXPECT_EQ(hardware["ram"], "N/A");
    EXPECT_EQ(hardware["storage"], "N/A");
    // No registry size for the controller: AdapterRAM serves.
    EXPECT_EQ(hardware["gpus"][0]["adapter_ram"], "512 MB");
    EXPECT_EQ(hardware["memory_chips"][0],
              (Json{{"capacity", "8 GB"}, {"speed", "2666 MHz"}, {"manufacturer", "Example Memory"}}));
    // powercfg is asked for a report even when no battery was found, so the cleanup applies here
    // too.
    expect_report_folder_removed(*host);

    // A power scheme that mentions a battery counts as one.
    auto profile = machine_profile("win10-desktop-wired");
    // Goes in front of the profile's own answers, since a recorded reply to the same query would
    // otherwise be used first.
    answer_first(profile, {{"argv", {"powercfg", "/query", "SCHEME_CURRENT", "SUB_BATTERY"}},
                           {"stdout", "Subgroup GUID: e73a048d-bf27-4f12-9731-8b2076e8891f  (Battery)"}});
    // Installed while the first guard is still alive. The newer host is the one that answers the
    // call below, so the first must not be relied on from here on.
    CollectorGuard with_scheme(profile);
    EXPECT_EQ(get_hardware_info()["battery"], "Battery present (limited info available)");
}

// Covers where the adapter's memory size comes from: the 64-bit registry value, then the other
// registry value, then WMI's AdapterRAM.
TEST(HardwareCollector, VideoMemoryFromTheRegistry) {
    const std::string display =
        "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
    struct Case {
        const char* name;
        Json values;
        Json adapter_ram;
        const char* expected;
    };
    // The binary value is read with its lowest byte first: 0, 0, 0, 32 is 32 times 16777216, or
    // 512 MB. A registry size of 0 counts as unknown. AdapterRAM may arrive as a negative 32-bit
    // number: -1048576 read as unsigned is 4293918720, which rounds to 4.0 GB.
    const std::vector<Case> cases = {
        {"qword",
         {{"HardwareInformation.qwMemorySize", {{"type", "REG_QWORD"}, {"data", 8589934592}}}},
         4293918720,
         "8.0 GB"},
        {"binary little-endian",
         {{"HardwareInformation.MemorySize", {{"type", "REG_BINARY"}, {"data", {0, 0, 0, 32}}}}},
         nullptr,
         "512 MB"},
        {"qword wins over MemorySize",
         {{"HardwareInformation.qwMemorySize", {{"type", "REG_QWORD"}, {"data", 2147483648}}},
          {"HardwareInformation.MemorySize", {{"type", "REG_DWORD"}, {"data", 1073741824}}}},
         nullptr,
         "2.0 GB"},
        {"zero size falls back to AdapterRAM", {{"HardwareInformation.MemorySize", 0}}, -1048576, "4.0 GB"},
        {"nothing known", Json::object(), nullptr, "N/A"},
    };
    for (const auto& c : cases) {
        auto values = c.values;
        // The registry entry is tied to the controller by this description. WMI's name below has a
        // leading space and other capitals, so the match must ignore both, and the "Properties"
        // key must not be taken for an adapter.
        values["DriverDesc"] = "Example GPU";
        CollectorGuard host(Json{{"os", "windows"},
                                 {"wmi",
                                  {{"root\\cimv2",
                                    {{"Win32_VideoController", Json::array({{{"Name", " example gpu"},
                                                                             {"AdapterRAM", c.adapter_ram},
                                                                             {"DriverVersion", "1.0"}}})}}}}},
                                 {"registry",
                                  {{display + "\\0003", {{"values", values}}},
                                   {display + "\\Properties", {{"values", {{"DriverDesc", "x"}}}}}}}});
        EXPECT_EQ(get_hardware_info()["gpus"][0]["adapter_ram"], c.expected) << c.name;
    }
}

// One failing source must not take the others with it: the processor, memory and registry lookups
// all fail here, each with its own line, and the motherboard is still reported.
TEST(HardwareCollector, WmiFailuresPrintOneLineEach) {
    auto profile = machine_profile("win10-desktop-wired");
    profile["wmi"]["root\\cimv2"]["Win32_Processor"] = {{"error", "0x80041003"}};
    // Removing the class differs from recording an error for it: the replay then answers
    // 0x80041010, which the printed line must show.
    profile["wmi"]["root\\cimv2"].erase("Win32_PhysicalMemory");
    profile["registry"] = Json::object();
    // The processor's name falls back to this variable once WMI has failed.
    profile["env"]["PROCESSOR_IDENTIFIER"] = "AMD64 Family 25 Model 80 Stepping 0, AuthenticAMD";
    CollectorGuard host(profile);
    platform::OutputCapture capture;
    const auto hardware = get_hardware_info();
    EXPECT_NE(capture.text().find("WMI Win32_Processor error: 0x80041003"), std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("WMI Win32_PhysicalMemory error: 0x80041010"), std::string::npos);
    EXPECT_NE(capture.text().find("GPU VRAM registry lookup error: "), std::string::npos);
    EXPECT_EQ(hardware["cpu"], "AMD64 Family 25 Model 80 Stepping 0, AuthenticAMD");
    EXPECT_EQ(hardware["memory_chips"], Json::array());
    EXPECT_EQ(hardware["motherboard"], "Example Boards B550-EX");
}

// Without WMI the battery text is built from the live state alone and has another form: "87%
// Charge, Plugged" here against "87% charge, Plugged In" with WMI. No battery report is requested
// either.
TEST(HardwareCollector, WindowsWithoutWmi) {
    CollectorGuard host(machine_profile("win10-locked-down"));
    host->fake_metrics = notebook_metrics();
    const auto hardware = get_hardware_info();
    EXPECT_EQ(hardware["cpu"], "AMD64 Family 25 Model 80 Stepping 0, AuthenticAMD");
    EXPECT_EQ(hardware["battery"], "87% Charge, Plugged");
    EXPECT_EQ(hardware["ram"], "32 GB");
    EXPECT_TRUE(host->report_paths.empty());
}

// The battery folder takes precedence over the live state, so the text is "85% Discharging"
// without the hour the metrics offer. The energy files count in millionths of a watt-hour:
// 41000000 of 50000000 is 41.0 of 50.0 Wh, or 82.0%.
TEST(HardwareCollector, LinuxReadsTheBatteryFolderAndRootStorage) {
    CollectorGuard host(
        Json{{"os", "linux"},
             {"files",
              {{"/proc/cpuinfo", Json::array({"processor\t: 0", "model name\t: Example Processor 5000", "flags\t: fpu"})},
               {"/sys/class/power_supply/BAT0/type", "Battery\n"},
               {"/sys/class/power_supply/BAT0/capacity", "85\n"},
               {"/sys/class/power_supply/BAT0/status", "Discharging\n"},
               {"/sys/class/power_supply/BAT0/energy_full_design", "50000000\n"},
               {"/sys/class/power_supply/BAT0/energy_full", "41000000\n"},
               {"/sys/class/power_supply/BAT0/cycle_count", "123\n"}}}});
    host->fake_metrics = std::make_unique<FakeMetrics>();
    host->fake_metrics->battery = platform::Battery{85, false, 3600};
    // Used and free space are left at zero, so the 37.5% in the storage text must be the given
    // percentage and not one worked out from them.
    host->fake_metrics->usages = {{"/", {static_cast<std::uint64_t>(250 * GIB), 0, 0, 37.5}}};
    const auto hardware = get_hardware_info();
    EXPECT_EQ(hardware["cpu"], "Example Processor 5000");
    EXPECT_EQ(hardware["battery"], "85% Discharging");
    // The capacities as the power checks read them, so that both agree on the wear.
    EXPECT_EQ(hardware["battery_design_capacity"], "50.0 Wh");
    EXPECT_EQ(hardware["battery_full_charge_capacity"], "41.0 Wh");
    EXPECT_EQ(hardware["battery_health"], "82.0%");
    EXPECT_EQ(hardware["battery_cycles"], "123 cycles");
    EXPECT_EQ(hardware["gpu"], "None detected");  // the recorded machine has no /sys/class/drm
    // The fake answers with an empty partition list, which is a valid answer and gives an empty
    // array.
    EXPECT_EQ(hardware["disks"], Json::array());
    EXPECT_EQ(hardware["storage"], "250 GB - 37.5% Full");
}

// With no battery folder the live state is used, and a fraction such as 40.5 is kept. With no
// processor file recorded, the machine type from uname serves as the processor's name.
TEST(HardwareCollector, LinuxWithoutBatteryFolderKeepsTheLiveState) {
    CollectorGuard host(Json{{"os", "linux"},
                             {"commands", Json::array({{{"argv", {"uname", "-m"}}, {"stdout", "x86_64"}}})}});
    host->fake_metrics = std::make_unique<FakeMetrics>();
    host->fake_metrics->battery = platform::Battery{40.5, true, 0};
    const auto hardware = get_hardware_info();
    EXPECT_EQ(hardware["cpu"], "x86_64");
    EXPECT_EQ(hardware["battery"], "40.5% Charge, Plugged");
    // The root file system cannot be read either.
    EXPECT_EQ(hardware["storage"], "N/A");
}

// File reads go to a fixture tree instead of single recorded files. 16000000000 bytes is 14.9 GiB.
// An adapter without a known memory size shows "N/A", and the single "gpu" field repeats the first
// adapter's name.
TEST(HardwareCollector, LinuxGraphicsBoardAndFirmwareFromSysfs) {
    CollectorGuard host(Json{{"os", "linux"}, {"system_root", std::string(PEXLO_FIXTURES_DIR) + "/procfs"}});
    host->fake_metrics = std::make_unique<FakeMetrics>();
    host->fake_metrics->memory = platform::VirtualMemory{16000000000, 8000000000, 8000000000, 8000000000, 50.0};
    const auto hardware = get_hardware_info();
    EXPECT_EQ(hardware["ram"], "14.9 GB");  // as the system section shows it
    EXPECT_EQ(hardware["gpus"],
              Json::parse(R"([
                {"name": "Intel Corporation TigerLake-LP GT2 [Iris Xe Graphics]", "adapter_ram": "N/A",
                 "driver_version": "i915"},
                {"name": "Advanced Micro Devices, Inc. [AMD/ATI] Navi 23 [Radeon RX 6600/6600 XT/6600M]",
                 "adapter_ram": "8.0 GB", "driver_version": "amdgpu 6.1.0"}])"));
    EXPECT_EQ(hardware["gpu"], hardware["gpus"][0]["name"]);
    EXPECT_EQ(hardware["motherboard"], "VORQUIL PX13MB");
    EXPECT_EQ(hardware["bios"], "Imagined Firmware Ltd. PX13.2.01 (03/02/2024)");
}

TEST(HardwareCollector, LinuxWithoutGraphicsSaysSo) {
    // Declared before the guard so that it is destroyed after it; the host's root folder therefore
    // exists for as long as the host does.
    testing_support::TempDir tree;  // no /sys/class/drm, no DMI: a container
    CollectorGuard host(Json{{"os", "linux"}, {"system_root", tree.path().string()}});
    host->fake_metrics = std::make_unique<FakeMetrics>();
    const auto hardware = get_hardware_info();
    // "None detected" states that there is no adapter, while the board and firmware, which could
    // not be read, stay "N/A".
    EXPECT_EQ(hardware["gpu"], "None detected");
    EXPECT_EQ(hardware["gpus"], Json::array());
    EXPECT_EQ(hardware["motherboard"], "N/A");
    EXPECT_EQ(hardware["bios"], "N/A");
}

// The health field takes the command's output as it is, line breaks included, without picking out
// the percentage.
TEST(HardwareCollector, MacBatteryHealthFromSystemProfiler) {
    CollectorGuard host(
        Json{{"os", "mac"},
             {"commands",
              Json::array({{{"contains", "system_profiler SPPowerDataType"},
                            {"stdout", "Cycle Count: 312\nCondition: Normal\nMaximum Capacity: 91%"}}})}});
    EXPECT_EQ(get_hardware_info()["battery_health"],
              "Cycle Count: 312\nCondition: Normal\nMaximum Capacity: 91%");
}

}  // namespace
}  // namespace pexlo::engine
