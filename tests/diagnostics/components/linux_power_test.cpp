// The power, heat, memory and system checks on Linux, replayed on the recorded Linux machines and on
// small changes of them: /sys/class/power_supply, hwmon and the thermal class, /proc and dmidecode.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/checks.h"
#include "diagnostics/components/summaries.h"
#include "diagnostics/technical/technical.h"

namespace pexlo::components {
namespace linux_power_test {
namespace {

using nlohmann::ordered_json;
using testing::has;
using testing::Machine;

const std::string PS = "/sys/class/power_supply/";
const std::string CORETEMP = "/sys/class/hwmon/hwmon1/";
// The same folder as CORETEMP, but on the other machine: hwmon1 is coretemp on the notebook and
// nct6798 on the desktop. Use each constant with its own recording, or the change lands on the
// wrong chip.
const std::string NCT = "/sys/class/hwmon/hwmon1/";

// A recorded machine with its parts merged, to change a file before replaying it.
ordered_json recorded(const std::string& name) {
    // Returned by value, so each test edits its own copy and the changes do not reach the next
    // case.
    return testing_support::machine(name)->profile();
}

// Every recorded file below the prefix removed.
void remove_files(ordered_json& machine, const std::string& prefix) {
    auto& files = machine["files"];
    // The paths are gathered first and erased afterwards, because erasing from the object while
    // items() walks it would invalidate the iteration. Only "files" is changed; a listing recorded
    // under "directories" stays as it is.
    std::vector<std::string> gone;
    for (const auto& [path, value] : files.items()) {
        if (path.starts_with(prefix)) gone.push_back(path);
    }
    for (const auto& path : gone) files.erase(path);
}

// Each pair replaces a recorded file or adds a new one. The value is the file's text, or an object
// such as {{"error", "Input/output error"}} for a file that exists but fails to read.
ordered_json notebook_with(std::initializer_list<std::pair<std::string, ordered_json>> files) {
    auto machine = recorded("linux-notebook");
    for (const auto& [path, value] : files) machine["files"][path] = value;
    return machine;
}

// The value of a summary row: what follows the label, its &nbsp; run and ": ", up to the line break.
std::string row_of(const std::string& fragment, const std::string& label) {
    const auto at = fragment.find(label);
    // A missing row or value comes back as a marker text instead of an exception, so the EXPECT_EQ
    // of the caller fails and shows what was missing.
    if (at == std::string::npos) return "<no row " + label + ">";
    auto begin = at + label.size();
    while (fragment.compare(begin, 6, "&nbsp;") == 0) begin += 6;
    if (fragment.compare(begin, 2, ": ") != 0) return "<no value>";
    begin += 2;
    // Markup inside the value is kept, so a coloured status has to be compared together with its
    // span. If no line break follows, the value runs to the end of the fragment.
    return fragment.substr(begin, fragment.find("<br>", begin) - begin);
}

// The icon belongs to the label: it keeps row_of from stopping at some other "Status" earlier in
// the fragment.
const std::string STATUS_ROW = "\U0001F4C8 Status";

// Replays the adapter check with the adapter online, offline, missing or unreadable. When no
// adapter is listed, the battery's own state decides: "Discharging" means on battery, "Charging"
// means plugged in, and "Unknown" leaves the answer unknown. A folder that cannot be listed gives
// "Not checked", which is kept apart from "Not Present".
TEST(LinuxPowerAdapter, OnlineOfflineAbsentAndUnreadable) {
    struct Case {
        const char* name;
        ordered_json machine;
        const char* printed;
        // The adapter row expected in the hardware summary; nullptr skips the summary for the
        // cases that were not checked.
        const char* summary_adapter;
    };
    // Both files change together, as they would on a real notebook: the adapter goes offline and
    // the battery starts to discharge.
    auto offline = notebook_with({{PS + "AC/online", "0\n"}, {PS + "BAT0/status", "Discharging\n"}});
    auto absent_discharging = notebook_with({{PS + "BAT0/status", "Discharging\n"}});
    remove_files(absent_discharging, PS + "AC/");
    // The battery state needs no change here, since the recorded notebook is already charging.
    auto absent_charging = recorded("linux-notebook");
    remove_files(absent_charging, PS + "AC/");
    auto absent_unknown = notebook_with({{PS + "BAT0/status", "Unknown\n"}});
    remove_files(absent_unknown, PS + "AC/");
    // An offline adapter alone does not prove battery power: with BAT0 gone there is nothing to
    // run on, so the expected verdict is "Unknown" and not "On Battery".
    auto offline_without_battery = notebook_with({{PS + "AC/online", "0\n"}});
    remove_files(offline_without_battery, PS + "BAT0/");
    auto refused = recorded("linux-notebook");
    // Directory keys have no trailing slash, so the one in PS is cut off. The files below stay in
    // the profile; it is the listing that is refused.
    refused["directories"][PS.substr(0, PS.size() - 1)] = {{"error", "Permission denied"}};
    const Case cases[] = {
        {"online", recorded("linux-notebook"),
         "\u2713 Power Adapter: OK\n   Status: Plugged In (AC)\n   Battery Level: 85%\n", "Plugged In"},
        {"offline", offline,
         "\u26a0 Power Adapter: On Battery\n   Battery Level: 85%\n   Adapter AC is offline\n", "On Battery"},
        {"absent, discharging", absent_discharging,
         "\u26a0 Power Adapter: On Battery\n   Battery Level: 85%\n   No power adapter is listed in "
         "/sys/class/power_supply\n",
         "On Battery"},
        {"absent, charging", absent_charging,
         "\u2713 Power Adapter: OK\n   Status: Plugged In (the battery reports \"Charging\"; no adapter is "
         "listed)\n"
         "   Battery Level: 85%\n",
         "Plugged In"},
        {"absent, state unknown", absent_unknown, "\u26a0 Power Adapter: Unknown\n   Battery Level: 85%\n",
         "Unknown"},
        {"offline without battery", offline_without_battery,
         "\u26a0 Power Adapter: Unknown\n   Adapter AC is offline, and no battery is listed to run on\n",
         "Unknown"},
        {"desktop", recorded("linux-desktop"),
         "\u26a0 Power Adapter: Not Present\n   No battery or power adapter listed", "Not Present"},
        {"folder refused", refused,
         "\u2298 Power Adapter: Not checked: cannot list /sys/class/power_supply (root only)\n"
         "   \u2192 Run the check again as root (with sudo)\n",
         nullptr},
        {"no /sys at all", ordered_json{{"os", "linux"}, {"metrics", {{"name", "recorded metrics"}}}},
         "\u2298 Power Adapter: Not checked: cannot read /sys", nullptr},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto out = machine.run("1");
        EXPECT_TRUE(has(out, c.printed)) << c.name << "\n" << out;
        if (c.summary_adapter != nullptr) {
            // The summary is built from the printed text, not from the machine, so this also
            // proves that the wording above can still be parsed.
            EXPECT_EQ(row_of(format_diagnostic_output("hardware", out), "\U0001F50C Power Adapter"),
                      c.summary_adapter)
                << c.name;
        }
    }
}

// Pins both sides of the level borders: 80 is Excellent and 79 Good, 50 is Good and 49 Low, and 19
// is Critical. The kernel's charge state is repeated in brackets but does not move the verdict:
// 19% is Critical even while charging.
TEST(LinuxBattery, LevelThresholdsAndTheKernelsChargeState) {
    struct Case {
        // The text of the capacity file; null removes the file, so that the level has to be worked
        // out from the charge figures.
        ordered_json capacity;
        const char* status;
        const char* block;
    };
    const Case cases[] = {
        {"80\n", "Discharging", "\u2713 Battery: Excellent\n   Level: 80% (Discharging)\n\n"},
        {"79\n", "Full", "\u2713 Battery: Good\n   Level: 79% (Full)\n\n"},
        {"50\n", "Not charging", "\u2713 Battery: Good\n   Level: 50% (Not charging)\n\n"},
        {"49\n", "Discharging",
         "\u26a0 Battery: Low\n   Level: 49% (Discharging)\n   \u2192 Consider charging soon\n"},
        {"19\n", "Charging",
         "\u2717 Battery: Critical\n   Level: 19% (Charging)\n   \u2192 Charge immediately\n"},
        // without capacity, the charge against the last full charge
        {nullptr, "Charging", "\u2713 Battery: Excellent\n   Level: 85% (Charging)\n"},
    };
    for (const auto& c : cases) {
        auto machine_profile = notebook_with({{PS + "BAT0/status", std::string(c.status) + "\n"}});
        // Erasing the key makes the file absent. Storing null under it would leave an entry in the
        // profile, which is not the same case.
        if (c.capacity.is_null()) {
            machine_profile["files"].erase(PS + "BAT0/capacity");
        } else {
            machine_profile["files"][PS + "BAT0/capacity"] = c.capacity;
        }
        Machine machine(machine_profile);
        const auto out = machine.run("7");
        EXPECT_TRUE(has(out, c.block)) << out;
        // the mouse's battery is no battery of the machine
        EXPECT_FALSE(has(out, "Travel Mouse")) << out;
    }
    // a level the kernel cannot give is not checked, never a verdict
    auto unreadable = notebook_with({{PS + "BAT0/capacity", {{"error", "Input/output error"}}}});
    // With energy_now still there, the level could be worked out from the charge, as in the case
    // without capacity above. Both sources have to go before "Not checked" is the right answer.
    remove_files(unreadable, PS + "BAT0/energy_now");
    Machine machine(unreadable);
    const auto out = machine.run("7");
    EXPECT_TRUE(has(out,
                    "\u2298 Battery: Not checked: cannot read /sys/class/power_supply/BAT0/capacity: "
                    "Input/output error\n"))
        << out;
    // The first half of a Verdict is the state and the second the detail. The quick check takes no
    // machine as an argument, so it has to run while the Machine it is meant for is the latest one
    // set up.
    EXPECT_EQ(run_quick_check(*find_component("7")).first,
              "Not checked: cannot read /sys/class/power_supply/BAT0/capacity: Input/output error");
}

// Wear is the full charge divided by the design capacity, here 50.0 Wh. From 80% up the battery is
// Good, from 50% up Degraded, and below that Worn Out: 40.0 Wh is 80%, 39.5 Wh is 79% and 25.0 Wh
// is 50%. The charge level stays at 85% throughout, so the summary status changes through wear
// alone.
TEST(LinuxBattery, WearFromFullAgainstDesignCapacity) {
    struct Case {
        // The energy_full value in microwatt-hours, without the line end. The case of 24950000 is
        // 49.9% of the design; as a whole number it would read 50%, which belongs to Degraded, so
        // the tenth has to be shown beside "Worn Out".
        const char* full;
        const char* block;
        const char* summary_status;
    };
    const Case cases[] = {
        {"50000000",
         "\u2713 Battery Health: Good\n   Full charge 50.0 Wh of 50.0 Wh design (100% of design "
         "capacity)\n\n",
         "\u2705 Healthy"},
        {"40000000",
         "\u2713 Battery Health: Good\n   Full charge 40.0 Wh of 50.0 Wh design (80% of design capacity)\n\n",
         "\u2705 Healthy"},
        {"39500000",
         "\u26a0 Battery Health: Degraded\n   Full charge 39.5 Wh of 50.0 Wh design (79% of design "
         "capacity)\n"
         "   \u2192 The battery holds less charge than when new",
         "\u26a0\ufe0f Degraded"},
        {"25000000",
         "\u26a0 Battery Health: Degraded\n   Full charge 25.0 Wh of 50.0 Wh design (50% of design capacity)",
         "\u26a0\ufe0f Degraded"},
        {"24950000",
         "\u2717 Battery Health: Worn Out\n   Full charge 24.9 Wh of 50.0 Wh design (49.9% of design "
         "capacity)",
         "\U0001F534 Worn Out"},
        {"20500000",
         "\u2717 Battery Health: Worn Out\n   Full charge 20.5 Wh of 50.0 Wh design (41% of design "
         "capacity)\n"
         "   \u2192 Replace the battery: it holds less than half of its design capacity\n",
         "\U0001F534 Worn Out"},
    };
    for (const auto& c : cases) {
        Machine machine(notebook_with({{PS + "BAT0/energy_full", std::string(c.full) + "\n"}}));
        const auto out = machine.run("7");
        EXPECT_TRUE(has(out, c.block)) << out;
        const auto summary = format_diagnostic_output("battery", out);
        EXPECT_EQ(row_of(summary, STATUS_ROW), c.summary_status) << c.full << "\n" << summary;
    }
    // a worn battery outweighs its good charge in the quick check
    Machine worn(notebook_with({{PS + "BAT0/energy_full", "20500000\n"}}));
    // 20.5 of 50.0 Wh is 41%. The level alone, 85%, would give "Excellent", as the battery without
    // a design capacity shows at the end of this test.
    EXPECT_EQ(run_quick_check(*find_component("7")),
              Verdict("Worn Out", "Level: 85%, capacity 41% of design"));
    EXPECT_EQ(row_of(format_diagnostic_output("battery", worn.run("7")), "\U0001FA7A Battery Health"),
              "Worn Out (41% of design)");

    // a battery that counts charge: mAh
    auto charge = recorded("linux-notebook");
    // The energy and power files go first, so that the battery reports in charge units alone. The
    // capacity file stays, so the level is still known.
    remove_files(charge, PS + "BAT0/energy_");
    remove_files(charge, PS + "BAT0/power_now");
    // Microampere-hours: 3950000 is printed as 3950 mAh, and against the 5000 mAh design it gives
    // 79%, the same wear as the recorded battery in watt-hours.
    charge["files"][PS + "BAT0/charge_full"] = "3950000\n";
    charge["files"][PS + "BAT0/charge_full_design"] = "5000000\n";
    charge["files"].erase(PS + "BAT0/cycle_count");
    Machine counting(charge);
    const auto out = counting.run("7");
    EXPECT_TRUE(has(out, "   Full charge 3950 mAh of 5000 mAh design (79% of design capacity)\n")) << out;
    EXPECT_TRUE(has(out, "   Cycle count: not reported by the battery\n")) << out;

    // without the design capacity there is no wear verdict
    auto undesigned = recorded("linux-notebook");
    // The full charge is still there but has nothing to be compared with. Health becomes "Not
    // checked", and the quick check falls back to the level and charge state without a capacity
    // part.
    undesigned["files"].erase(PS + "BAT0/energy_full_design");
    Machine unknown(undesigned);
    const auto unjudged = unknown.run("7");
    EXPECT_TRUE(
        has(unjudged,
            "\u2298 Battery Health: Not checked: BAT0 does not report its full and design capacities\n"))
        << unjudged;
    EXPECT_EQ(run_quick_check(*find_component("7")), Verdict("Excellent", "Level: 85% (Charging)"));
}

// Below 70 degrees is Normal, from 70 Warm and from 85 Hot. The borders apply to the figure
// rounded to a tenth: 84949 shows 84.9 and stays Warm, while 84999 shows 85.0 and is already Hot,
// so the printed number and its verdict cannot disagree.
TEST(LinuxTemperature, ThresholdsOfTheHottestReading) {
    struct Case {
        // The package reading in thousandths of a degree, as hwmon gives it: 69900 is 69.9
        // degrees.
        const char* package;
        const char* printed;
        const char* quick;
        const char* summary_status;
    };
    const Case cases[] = {
        {"69900", "\u2713 Temperature: Normal\n   Hottest: 69.9\u00b0C (coretemp Package id 0)\n", "Normal",
         "\u2705 OK"},
        {"70000", "\u26a0 Temperature: Warm\n   Hottest: 70.0\u00b0C (coretemp Package id 0)\n", "Warm",
         "\u26a0\ufe0f Warning"},
        // shown to a tenth of a degree and judged as shown
        {"84949", "\u26a0 Temperature: Warm\n   Hottest: 84.9\u00b0C", "Warm", "\u26a0\ufe0f Warning"},
        {"84999", "\u2717 Temperature: Hot\n   Hottest: 85.0\u00b0C", "Hot", "\U0001F534 Critical"},
        {"85000", "\u2717 Temperature: Hot\n   Hottest: 85.0\u00b0C (coretemp Package id 0)\n", "Hot",
         "\U0001F534 Critical"},
    };
    for (const auto& c : cases) {
        // On the notebook temp1 of coretemp is the sensor labelled "Package id 0". Its recorded
        // value is 55.0, the hottest there, so raising it makes it the reading that decides.
        Machine machine(notebook_with({{CORETEMP + "temp1_input", std::string(c.package) + "\n"}}));
        const auto out = machine.run("8");
        SCOPED_TRACE(std::string(c.package) + "\n" + out);
        EXPECT_TRUE(has(out, c.printed));
        EXPECT_EQ(row_of(format_diagnostic_output("fan", out), STATUS_ROW), c.summary_status);
        EXPECT_EQ(run_quick_check(*find_component("8")).first, c.quick);
    }
    // a hot core decides though the package and the zones are cool
    Machine core(notebook_with({{CORETEMP + "temp10_input", "91000\n"}}));
    const auto out = core.run("8");
    EXPECT_TRUE(has(out, "\u2717 Temperature: Hot\n   Hottest: 91.0\u00b0C (coretemp Core 12)\n")) << out;
    EXPECT_TRUE(has(out, "   \u2192 Clean fans/vents immediately\n")) << out;
    EXPECT_EQ(run_quick_check(*find_component("8")), Verdict("Hot", "Temperature: 91.0\u00b0C"));
}

// Four ways to have no usable temperature, each with its own answer: no sensor is "Not Present",
// senseless values are "Unknown", and a failed read or a refused listing is "Not checked". None of
// them may end as "Normal" in the quick check.
TEST(LinuxTemperature, SensorsMissingImplausibleOrUnreadable) {
    struct Case {
        const char* name;
        ordered_json machine;
        const char* temperature;
        const char* cooling;
        // The status row expected in the fan summary; nullptr where the temperature was not
        // checked and the row is not compared.
        const char* summary_status;
    };
    // a machine like a virtual one: /sys without sensors
    ordered_json bare = {
        {"os", "linux"},
        {"files", {{"/sys/class/dmi/id/sys_vendor", "Example\n"}}},
        {"directories",
         {{"/sys/class/power_supply", ordered_json::array()}, {"/sys/class/thermal", ordered_json::array()}}},
        {"metrics", {{"name", "recorded metrics"}}}};
    // 127 and 0 degrees are both discarded as implausible. Were they kept, 127 would be reported
    // as Hot and 0 as Normal. A sensor is listed all the same, so the answer is "Unknown" rather
    // than "Not Present".
    auto implausible = bare;
    implausible["files"]["/sys/class/hwmon/hwmon0/name"] = "nct6798\n";
    implausible["files"]["/sys/class/hwmon/hwmon0/temp1_input"] = "127000\n";
    implausible["files"]["/sys/class/hwmon/hwmon0/temp2_input"] = "0\n";
    auto failing = bare;
    failing["files"]["/sys/class/hwmon/hwmon0/name"] = "coretemp\n";
    // The sensor exists but its read fails, so the kernel's error text is passed on. The cooling
    // check is not affected: no fan is listed, which is "Not Present".
    failing["files"]["/sys/class/hwmon/hwmon0/temp1_input"] = {{"error", "No data available"}};
    auto refused = recorded("linux-desktop");
    // Fan speeds come from hwmon as well, so one refused folder leaves both the temperature and
    // the cooling unchecked.
    refused["directories"]["/sys/class/hwmon"] = {{"error", "Permission denied"}};
    const Case cases[] = {
        {"no sensors", bare,
         "\u26a0 Temperature: Not Present\n   No temperature sensor is listed in /sys/class/hwmon or "
         "/sys/class/thermal\n",
         "\u26a0 Cooling System: Not Present\n", "\u2139\ufe0f Not Present"},
        {"implausible only", implausible,
         "\u26a0 Temperature: Unknown\n   The sensors report only implausible readings",
         "\u26a0 Cooling System: Not Present", "\u2753 Unknown"},
        {"input unreadable", failing,
         "\u2298 Temperature: Not checked: cannot read /sys/class/hwmon/hwmon0/temp1_input: No data "
         "available\n",
         "\u26a0 Cooling System: Not Present", nullptr},
        {"hwmon refused", refused,
         "\u2298 Temperature: Not checked: cannot list /sys/class/hwmon (root only)\n",
         "\u2298 Cooling System: Not checked: cannot list /sys/class/hwmon (root only)\n", nullptr},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto out = machine.run("8");
        SCOPED_TRACE(std::string(c.name) + "\n" + out);
        EXPECT_TRUE(has(out, c.temperature));
        EXPECT_TRUE(has(out, c.cooling));
        if (c.summary_status != nullptr) {
            EXPECT_EQ(row_of(format_diagnostic_output("fan", out), STATUS_ROW), c.summary_status);
        }
        EXPECT_NE(run_quick_check(*find_component("8")).first, "Normal");
    }
}

// A fan at 0 RPM is no fault by itself, because the header may have nothing connected: one stopped
// fan beside two spinning ones is OK. The warning comes when no fan spins or when one reports a
// fault, even if that fan still turns.
TEST(LinuxCooling, FansSpinningStoppedFaultyOrAbsent) {
    struct Case {
        const char* name;
        ordered_json machine;
        const char* cooling;
    };
    // The desktop counterpart of notebook_with. The desktop is used because its nct6798 chip lists
    // three fans, with fan2 recorded at 0 RPM.
    const auto desktop_with = [](std::initializer_list<std::pair<std::string, ordered_json>> files) {
        auto machine = recorded("linux-desktop");
        for (const auto& [path, value] : files) machine["files"][path] = value;
        return machine;
    };
    auto acpi_fan = recorded("linux-desktop");
    remove_files(acpi_fan, NCT + "fan");
    // The recorded listing of the thermal class has no cooling device on this machine. With the
    // listing gone, the folder's content follows from the file paths, and cooling_device0 added
    // below is found.
    acpi_fan["directories"].erase("/sys/class/thermal");
    acpi_fan["files"]["/sys/class/thermal/cooling_device0/type"] = "Fan\n";
    // An ACPI fan gives a state and not a speed. State 1 of 1 means it is running, so it counts as
    // one cooling device though no RPM is known.
    acpi_fan["files"]["/sys/class/thermal/cooling_device0/cur_state"] = "1\n";
    acpi_fan["files"]["/sys/class/thermal/cooling_device0/max_state"] = "1\n";
    auto fanless = recorded("linux-desktop");
    // The prefix takes every fan file of the chip and leaves its temperature files, so cooling is
    // "Not Present" while the sensors still work.
    remove_files(fanless, NCT + "fan");
    const Case cases[] = {
        {"one stopped beside two spinning", recorded("linux-desktop"),
         "\u2713 Cooling System: OK\n   Found 2 cooling device(s)\n   nct6798 fan1: 1180 RPM\n"
         "   nct6798 fan2: 0 RPM (stopped or not connected)\n   nct6798 fan3: 742 RPM\n"},
        {"none spinning", desktop_with({{NCT + "fan1_input", "0\n"}, {NCT + "fan3_input", "0\n"}}),
         "\u26a0 Cooling System: Warning\n   Found 3 fan(s), none is spinning\n"},
        {"a fault", desktop_with({{NCT + "fan3_fault", "1\n"}}),
         "\u26a0 Cooling System: Warning\n   A fan reports a fault\n   nct6798 fan1: 1180 RPM\n"
         "   nct6798 fan2: 0 RPM (stopped or not connected)\n   nct6798 fan3: fault reported (742 RPM)\n"},
        {"an ACPI fan without speed", acpi_fan,
         "\u2713 Cooling System: OK\n   Found 1 cooling device(s)\n   ACPI fan (cooling_device0): state 1 of "
         "1\n"},
        {"no fan", fanless,
         "\u26a0 Cooling System: Not Present\n   No fan speed sensor is listed in /sys/class/hwmon"},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto out = machine.run("8");
        EXPECT_TRUE(has(out, c.cooling)) << c.name << "\n" << out;
    }
    Machine stopped(desktop_with({{NCT + "fan1_input", "0\n"}, {NCT + "fan3_input", "0\n"}}));
    // The temperature of this desktop is normal, so the warning in the status row can only come
    // from the fans.
    EXPECT_EQ(row_of(format_diagnostic_output("fan", stopped.run("8")), STATUS_ROW), "\u26a0\ufe0f Warning");
}

// Follows the memory option through three machines: the notebook without root, a desktop with root
// and a dmidecode table, and a desktop with root but without the tool. The usage figures need no
// root, so they are printed in full even where the module list is "Not checked".
TEST(LinuxMemory, MetricsFiguresMeminfoAndTheModules) {
    Machine notebook("linux-notebook");
    const auto out = notebook.run("2");
    EXPECT_TRUE(
        has(out,
            "\u2713 Memory: OK\n   Used: 6.5GB / 15.3GB (42.5%)\n\n   Available: 8.8GB, cached 3.8GB\n"
            "   Swap: 0.1GB used of 2.0GB\n"
            "\u2298 Memory Modules: Not checked: the memory module table (dmidecode -t memory) needs root\n"
            "   \u2192 Run the check again as root (with sudo) to list the memory modules\n"))
        << out;
    // what was checked is summarised, the modules are named as not checked
    const auto summary = format_diagnostic_output("performance", out);
    EXPECT_EQ(row_of(summary, "\U0001F4BE Total Memory"), "15.3GB") << summary;
    EXPECT_TRUE(has(summary, "Memory Modules: ")) << summary;

    // Three slots, the middle one empty. Empty slots are skipped and the numbering counts
    // installed modules, so DIMM C becomes Module 2. Sizes in MB and GB have to print alike: 8192
    // MB and 8 GB are both 8GB.
    const char* const table =
        "# dmidecode 3.4\nGetting SMBIOS data from sysfs.\n\n"
        "Handle 0x0040, DMI type 17, 92 bytes\nMemory Device\n\tSize: 8192 MB\n\tLocator: DIMM A\n"
        "\tType: DDR4\n\tSpeed: 3200 MT/s\n\n"
        "Handle 0x0041, DMI type 17, 92 bytes\nMemory Device\n\tSize: No Module Installed\n"
        "\tLocator: DIMM B\n\tType: Unknown\n\tSpeed: Unknown\n\n"
        "Handle 0x0042, DMI type 17, 92 bytes\nMemory Device\n\tSize: 8 GB\n\tLocator: DIMM C\n"
        "\tType: DDR4\n\tSpeed: Unknown\n";
    auto root = recorded("linux-desktop");
    // The notebook shows that the module table is refused without root, so the command's answer is
    // of use only together with this flag.
    root["admin"] = true;
    root["commands"] = {{{"argv", {"dmidecode", "-t", "memory"}}, {"stdout", table}, {"exit_code", 0}}};
    // There is no Cached line here, so the "cached" part has to drop out of the output instead of
    // showing zero. A SwapTotal of 0 means no swap is configured. 12772824 kB divided by 1048576
    // gives the 12.2GB available.
    root["files"]["/proc/meminfo"] =
        "MemTotal: 32750832 kB\nMemAvailable: 12772824 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n";
    Machine as_root(root);
    const auto modules = as_root.run("2");
    EXPECT_TRUE(
        has(modules,
            "   Available: 12.2GB\n   Swap: none configured\n   Module 1: 8GB DDR4 @ 3200 MT/s (DIMM A)\n"
            "   Module 2: 8GB DDR4 @ Unknown speed (DIMM C)\n"))
        << modules;
    // The technical details quote the raw table, including the empty slot, while the option prints
    // its digest. The call reads the machine set up last, which is still as_root here.
    EXPECT_TRUE(has(technical::get_raw_technical_details("performance"),
                    "=== Memory Modules (dmidecode -t memory) ===\n# dmidecode 3.4"));

    auto missing_tool = recorded("linux-desktop");
    // Root, but no dmidecode answer is added. The advice has to change with the cause: install the
    // package, not run again as root.
    missing_tool["admin"] = true;
    Machine without(missing_tool);
    EXPECT_TRUE(has(without.run("2"),
                    "\u2298 Memory Modules: Not checked: dmidecode is not installed\n"
                    "   \u2192 Install the dmidecode package (sudo apt install dmidecode)"));
}

TEST(LinuxSystemInformation, TheWindowsShapeFromLinuxSources) {
    Machine notebook("linux-notebook");
    const auto out = notebook.run("9");
    // Compares the whole output and not a part of it, so the order of the lines, the blank line at
    // the end and the absence of extra lines are all fixed. A new line in this option has to be
    // added here too.
    EXPECT_EQ(out,
              "=== System Information ===\nOS: Debian GNU/Linux 12 (bookworm)\nKernel: Linux 6.1.0-28-amd64\n"
              "Computer: Halvard Systems Aster 14 G3\nBIOS: 1.12.0 (03/14/2025)\n"
              "Processor: 12th Gen Intel(R) Core(TM) i7-1255U\nCPU: 10 cores, 12 threads\n"
              "Uptime: 1 day, 2 hours, 3 minutes\n\u2713 CPU Usage: Normal\n   14.5%\n\n");
    const auto summary = format_diagnostic_output("system", out);
    EXPECT_EQ(row_of(summary, "\U0001F5A5\ufe0f Operating System"), "Debian GNU/Linux 12 (bookworm)")
        << summary;
    EXPECT_EQ(row_of(summary, "\u2699\ufe0f Processor"), "10 cores, 12 threads") << summary;

    // without os-release, DMI, cpuinfo and uptime: the kernel's own names and the boot time
    auto bare = recorded("linux-notebook");
    // Removes one source after another to show that each line has its own fallback: the system
    // name becomes the kernel's, while BIOS and processor say "Unknown" and the remaining lines
    // still appear.
    remove_files(bare, "/etc/os-release");
    remove_files(bare, "/sys/class/dmi/");
    remove_files(bare, "/proc/cpuinfo");
    remove_files(bare, "/proc/uptime");
    // Without /proc/uptime the running time is counted from the boot time. 3 hours and 90 seconds
    // print as "3 hours, 1 minute", and the spare 30 seconds keep a slow test run from reaching
    // the second minute.
    bare["metrics"]["boot_time"] = static_cast<double>(std::time(nullptr) - 3 * 3600 - 90);
    Machine plain(bare);
    const auto fallback = plain.run("9");
    EXPECT_TRUE(has(fallback,
                    "OS: Linux 6.1.0-28-amd64\nKernel: Linux 6.1.0-28-amd64\n"
                    "BIOS: Unknown (the firmware offers no DMI data)\nProcessor: Unknown\n"))
        << fallback;
    EXPECT_TRUE(has(fallback, "\nUptime: 3 hours, 1 minute\n")) << fallback;
}

// Runs an option on an unchanged recording and reads rows out of the summary made from its output.
// The cooling row counts what really cools: the notebook also lists intel_powerclamp as a cooling
// device, yet the row says one device.
TEST(LinuxPowerSummaries, TheRecordedLinuxOutputsReadAsOnWindows) {
    struct Case {
        const char* machine;
        const char* key;
        const char* option;
        // Pairs of row label and expected value. Rows that are not named here are not checked.
        std::vector<std::pair<std::string, std::string>> rows;
    };
    // This status is wrapped in a coloured span, and row_of returns the markup with the text, so
    // the expected value has to contain both.
    const std::string partly = "<span style=\"color:#6c757d;\">\u2298 Partly checked</span>";
    const Case cases[] = {
        {"linux-notebook",
         "hardware",
         "1",
         {{"\U0001F50C Power Adapter", "Plugged In"},
          {"\U0001F50B Battery Level", "85%"},
          {STATUS_ROW, "\u2705 OK"}}},
        {"linux-desktop",
         "hardware",
         "1",
         {{"\U0001F50C Power Adapter", "Not Present"}, {STATUS_ROW, "\u2139\ufe0f Not Present"}}},
        {"linux-notebook",
         "battery",
         "7",
         {{"\U0001F50B Battery Level", "85% (Charging)"},
          {"\U0001FA7A Battery Health", "Degraded (79% of design)"},
          {STATUS_ROW, "\u26a0\ufe0f Degraded"}}},
        {"linux-desktop", "battery", "7", {{STATUS_ROW, "\u2139\ufe0f Not Present"}}},
        {"linux-notebook",
         "fan",
         "8",
         {{"\U0001F321\ufe0f Temperature", "55.0\u00b0C"},
          {"\U0001F300 Cooling System", "OK (1 device)"},
          {STATUS_ROW, "\u2705 OK"}}},
        {"linux-desktop",
         "fan",
         "8",
         {{"\U0001F321\ufe0f Temperature", "61.5\u00b0C"},
          {"\U0001F300 Cooling System", "OK (2 devices)"},
          {STATUS_ROW, "\u2705 OK"}}},
        // the modules are not checked without root: what was checked is summarised, and no more
        {"linux-notebook",
         "performance",
         "2",
         {{"\U0001F4BE Total Memory", "15.3GB"}, {"\U0001F4CA Memory Usage", "42.5%"}, {STATUS_ROW, partly}}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto fragment = format_diagnostic_output(c.key, machine.run(c.option));
        SCOPED_TRACE(std::string(c.machine) + " " + c.key + "\n" + fragment);
        for (const auto& [label, value] : c.rows) EXPECT_EQ(row_of(fragment, label), value) << label;
        // Advice that makes sense on Windows alone must not slip into a Linux summary.
        for (const char* windows : {"Administrator", "Device Manager", "HWiNFO"})
            EXPECT_FALSE(has(fragment, windows)) << windows;
    }
}

TEST(LinuxPowerQuickChecks, BothRecordedMachines) {
    struct Case {
        const char* machine;
        const char* option;
        // State and detail are compared together, so a change in the wording of either one fails
        // the case.
        Verdict verdict;
    };
    const Case cases[] = {
        {"linux-notebook", "1", {"OK", "Plugged In"}},
        {"linux-notebook", "2", {"OK", "Used: 6.5GB / 15.3GB (42.5%)"}},
        {"linux-notebook", "7", {"Degraded", "Level: 85%, capacity 79% of design"}},
        {"linux-notebook", "8", {"Normal", "Temperature: 55.0\u00b0C"}},
        {"linux-notebook", "9", {"Normal", "CPU Usage: 12.0%"}},
        {"linux-desktop", "1", {"Not Present", "No battery information available"}},
        {"linux-desktop", "2", {"OK", "Used: 19.1GB / 31.2GB (61.0%)"}},
        {"linux-desktop", "7", {"Not Present", "Desktop system or no battery"}},
        {"linux-desktop", "8", {"Normal", "Temperature: 61.5\u00b0C"}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        EXPECT_EQ(run_quick_check(*find_component(c.option)), c.verdict)
            << c.machine << " option " << c.option;
    }
}

// Checks the raw details of each summary key by fragments. They are looked up one by one, so their
// order is not tested, except within a fragment that spans several lines. The serial number that
// only root can read has to say so instead of being left blank or dropped.
TEST(LinuxPowerTechnicalDetails, EveryKeyOnBothMachines) {
    struct Case {
        const char* machine;
        const char* key;
        // Texts that must all appear. Two sources may give one figure in different units: the
        // notebook's Total of 16475926528 bytes is MemTotal, 16089772 kB, times 1024.
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"linux-notebook",
         "hardware",
         {"=== Power Supplies (/sys/class/power_supply) ===\nSupply: AC (/sys/class/power_supply/AC)\n  "
          "type: Mains\n  online: 1\n",
          "Supply: BAT0 (/sys/class/power_supply/BAT0)\n  type: Battery\n  status: Charging\n  present: 1\n",
          "  energy_full_design: 50000000 \u00b5Wh\n",
          "=== Power State ===\nMains Power: Yes\nAdapter AC (Mains): online\nBattery BAT0: 85% (Charging)\n"
          "Time Remaining: Unlimited (on mains power)"}},
        {"linux-desktop",
         "hardware",
         {"No power supply listed (desktop system on mains power)\n=== Power State ===\nMains Power: "
          "Unknown\nBattery: Not Present"}},
        {"linux-notebook",
         "battery",
         {"=== Batteries (/sys/class/power_supply) ===\nSupply: BAT0", "  cycle_count: 412\n",
          "=== Battery Health (BAT0) ===\nDesign capacity: 50.0 Wh\nFull charge capacity: 39.5 Wh\n"
          "Health: 79% of design capacity (Degraded)\nCycle count: 412\nVoltage: 12.61 V\nPresent draw: "
          "14.20 W\n"
          "Time Remaining: Unlimited (on mains power)\n"}},
        {"linux-desktop", "battery", {"No battery listed (desktop system or no battery)"}},
        {"linux-notebook",
         "fan",
         {"=== hwmon Sensors (/sys/class/hwmon) ===\nhwmon0: acpitz\n  temp1: 48.0\u00b0C, critical "
          "105.0\u00b0C\n"
          "hwmon1: coretemp\n  Package id 0: 55.0\u00b0C, high 100.0\u00b0C, critical 100.0\u00b0C\n",
          "  Core 8: 51.0\u00b0C, high 100.0\u00b0C, critical 100.0\u00b0C\n  Core 12: 52.0",
          "hwmon2: halvard_acpi\n  temp1: 47.0\u00b0C\n  fan1: 2650 RPM\n",
          "=== Thermal Zones (/sys/class/thermal) ===\nthermal_zone1: x86_pkg_temp 55.0\u00b0C\n\n",
          "cooling_device2: intel_powerclamp (state 0 of 50)\n",
          "=== Verdict ===\nHottest: 55.0\u00b0C (coretemp Package id 0): Normal"}},
        {"linux-desktop",
         "fan",
         {"hwmon1: nct6798\n  SYSTIN: 34.0\u00b0C\n  CPUTIN: 41.5\u00b0C\n  AUXTIN0: 127.0\u00b0C "
          "(implausible)\n"
          "  fan1: 1180 RPM\n  fan2: 0 RPM (stopped or not connected)\n",
          "No thermal zone besides the hwmon sensors", "No cooling device listed"}},
        {"linux-notebook",
         "performance",
         {"=== recorded metrics Memory Information ===\nTotal: 16475926528\n",
          "=== Memory (/proc/meminfo) ===\nMemTotal:       16089772 kB\n",
          "=== Memory Modules (dmidecode -t memory) ===\nMemory modules: Not checked: the memory module "
          "table "
          "(dmidecode -t memory) needs root"}},
        {"linux-desktop", "performance", {"Total: 33536851968\n", "MemAvailable:   12772824 kB\n"}},
        {"linux-notebook",
         "system",
         {"=== System Information ===\nPlatform: Linux-6.1.0-28-amd64-#1 SMP", "\nMachine: x86_64\n",
          "Top 50 processes by CPU usage:\n  PID 1420: imagined-browser - CPU: 22.0%",
          "=== Operating System (/etc/os-release) ===\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
          "=== Kernel ===\nRelease: 6.1.0-28-amd64\nHost name: aster-nb14\nUptime: 1 day, 2 hours, 3 "
          "minutes\n",
          "sys_vendor: Halvard Systems\nproduct_name: Aster 14 G3\nproduct_version: 1.0\nproduct_serial: Not "
          "checked: root only\n",
          "=== Processor (/proc/cpuinfo) ===\nLogical processors listed: 12\nprocessor: 0\nvendor_id: "
          "GenuineIntel\n",
          "model name: 12th Gen Intel(R) Core(TM) i7-1255U\n", "flags: 33 entries\n"}},
        {"linux-desktop",
         "system",
         {"bios_version: F21\n", "Logical processors listed: 16\n",
          "model name: AMD Ryzen 7 5800X 8-Core Processor\n"}},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        // The key picks the section, and the machine is the one just constructed, so the Machine
        // has to exist before this call.
        const auto text = technical::get_raw_technical_details(c.key);
        SCOPED_TRACE(std::string(c.machine) + " " + c.key + ":\n" + text);
        for (const auto& part : c.parts) EXPECT_TRUE(has(text, part)) << part;
        for (const char* windows : {"WMI", "PowerShell", "Registry", "netsh"})
            EXPECT_FALSE(has(text, windows)) << windows;
    }
}

// Checks the battery and distribution parts of the full dump, which words them differently from
// the options. The distribution has to come out the same on all three machines, and no section may
// end in an "information error".
TEST(LinuxSystemWideDump, BatteryAndDistributionFromLinuxSources) {
    struct Case {
        const char* name;
        ordered_json machine;
        const char* battery;
    };
    const Case cases[] = {
        {"plugged notebook", recorded("linux-notebook"),
         "=== BATTERY INFORMATION ===\nBattery Percentage: 85%\nPower Plugged: Yes\n\n"},
        {"on battery", notebook_with({{PS + "AC/online", "0\n"}, {PS + "BAT0/status", "Discharging\n"}}),
         "=== BATTERY INFORMATION ===\nBattery Percentage: 85%\nPower Plugged: No\nTime Left: 2h 21m\n\n"},
        {"desktop", recorded("linux-desktop"),
         "=== BATTERY INFORMATION ===\nNo battery information available (Desktop system)\n\n"},
    };
    for (const auto& c : cases) {
        Machine machine(c.machine);
        const auto text = technical::get_comprehensive_technical_details();
        SCOPED_TRACE(std::string(c.name) + "\n" + text);
        EXPECT_TRUE(has(text, c.battery));
        EXPECT_TRUE(has(
            text,
            "\nOperating System: Linux 6.1.0-28-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.119-1 (2024-11-22)\n"
            "Distribution: Debian GNU/Linux 12 (bookworm)\nPlatform: Linux-6.1.0-28-amd64-"));
        EXPECT_FALSE(has(text, "information error"));
    }
}

}  // namespace
}  // namespace linux_power_test
}  // namespace pexlo::components
