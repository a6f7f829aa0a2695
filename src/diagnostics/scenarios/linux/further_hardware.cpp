// Temperatures and disk health on Linux: hwmon and the thermal class as the power checks read them, and
// every drive's SMART health as the disk checks judge it.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/components/linux/linux_checks.h"
#include "diagnostics/components/linux/power_sources.h"
#include "diagnostics/scenarios/linux/further.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::scenarios::linux_further_hardware {

using namespace linux_further;
using checks::Unchecked;
using components::LinuxDriveHealth;
using components::LinuxDrivesHealth;
using platform::say;

// The Windows check's rule for its thermal zones.
constexpr double HOT_CELSIUS = 80;

// The processor's own sensors; the rest (chipset, drives, ACPI zones) are listed apart.
bool is_processor_sensor(const components::linux_power::TemperatureReading& reading) {
    // The whole chip name has to match, so a sensor under a longer or different name is listed
    // with the other temperatures.
    for (const auto* chip : {"coretemp", "k10temp", "zenpower", "cpu_thermal", "x86_pkg_temp"}) {
        if (reading.chip == chip) return true;
    }
    return false;
}

// Holds one of three outcomes: unchecked set and the texts empty, "OK" with no texts, or "Needs
// Attention" with issues and advice. Callers test unchecked first, because status is empty in that
// case.
struct DiskVerdict {
    std::string status;  // "OK", "Needs Attention", or "" when not checked
    std::string issues;  // what is wrong, for "Needs Attention"
    std::string advice;
    std::optional<Unchecked> unchecked;
};

// Every drive by its own health: an OK drive never hides a failing one, and one whose health could not
// be read leaves the verdict open.
DiskVerdict judge_disks(const LinuxDrivesHealth& all) {
    if (all.unchecked) return {"", "", "", carried(*all.unchecked)};
    std::vector<std::string> failing, commands, unread;
    std::optional<Unchecked> first_unread;
    for (const auto& drive : all.drives) {
        if (drive.unchecked) {
            // Drives often fail for the same reason, so each reason is kept once: three drives
            // that share one reason add a single entry.
            if (std::find(unread.begin(), unread.end(), drive.unchecked->reason) == unread.end())
                unread.push_back(drive.unchecked->reason);
            // Only the first unread drive's advice is kept; the final verdict joins all the
            // reasons but gives this one piece of advice.
            if (!first_unread) first_unread = carried(*drive.unchecked);
        } else if (drive.status == "Critical" || drive.status == "Warning") {
            const auto* state = drive.status == "Critical" ? "failing" : "degraded";
            failing.push_back(drive.model.empty()
                                  ? fmt::format("{} ({})", drive.device, state)
                                  : fmt::format("{} ({}, {})", drive.model, drive.device, state));
            commands.push_back("sudo smartctl -a " + drive.device);
        } else if (drive.status == "Unknown") {
            // The drive answered but gave no health, which leaves the verdict open just like a
            // failed read. The label in the text keeps these entries distinct for each drive.
            unread.push_back("no health was reported for " + drive.label);
            if (!first_unread) first_unread = Unchecked{unread.back(), drive.advice + "."};
        }
    }
    // The order of these tests decides the verdict. A failing or degraded drive comes first, so it
    // is reported even when others could not be read; the unread reasons are then left out.
    if (!failing.empty()) {
        return {"Needs Attention",
                fmt::format("One or more disks may have issues: {}.", probe::join(failing, ", ")),
                fmt::format("Back up their data and check them: {}.", probe::join(commands, "; ")),
                std::nullopt};
    }
    // Without this test an empty drive list would fall through to "OK", as nothing would be
    // failing or unread.
    if (all.drives.empty()) {
        return {"", "", "",
                Unchecked{"no disk is listed in /sys/block", "Run the check again; lsblk lists the disks."}};
    }
    if (first_unread) return {"", "", "", Unchecked{probe::join(unread, "; "), first_unread->advice}};
    return {"OK", "", "", std::nullopt};
}

// The disk's SMART state in the words of a disk status table.
std::string state_word(const LinuxDriveHealth& drive) {
    // Comes before the status tests, so a drive whose health was not read is never shown with a
    // state.
    if (drive.unchecked) return "not read";
    if (drive.status == "Healthy") return "OK";
    if (drive.status == "Warning") return "Degraded";
    if (drive.status == "Critical") return "Failing";
    return "Unknown";
}

std::string reading_text(const components::linux_power::TemperatureReading& reading) {
    return fmt::format("{} {}°C", reading.name(), probe::one_decimal(reading.celsius));
}

// Prints the processor's temperatures and the others as two groups, each with its own hot flag.
// When no usable reading is left, it says why instead.
void say_temperatures() {
    const auto sensors = components::linux_power::read_sensors();
    if (sensors.unchecked) {
        checks::say_not_checked(
            {"CPU temperature (" + sensors.unchecked->reason + ")", sensors.unchecked->advice});
        return;
    }
    std::vector<std::string> processor, other;
    bool processor_hot = false, other_hot = false;
    for (const auto& reading : sensors.temperatures) {
        // Implausible readings are dropped before the hot test, so a faulty sensor cannot raise a
        // warning. If all are dropped, the empty case below applies.
        if (!reading.plausible()) continue;
        // The limit itself is not hot: 80 passes, 80.1 counts as hot. One hot reading is enough to
        // mark its whole group.
        const bool hot = reading.celsius > HOT_CELSIUS;
        if (is_processor_sensor(reading)) {
            processor.push_back(reading_text(reading));
            processor_hot = processor_hot || hot;
        } else {
            other.push_back(reading_text(reading));
            other_hot = other_hot || hot;
        }
    }
    if (processor.empty() && other.empty()) {
        // A failure to read temperatures is mentioned only here, when no reading is left to show;
        // with at least one usable reading it goes unmentioned.
        if (sensors.temperature_failure) {
            checks::say_not_checked({"CPU temperature (" + sensors.temperature_failure->reason + ")",
                                     sensors.temperature_failure->advice});
        } else {
            say("Could not read CPU temperature (no temperature sensor is listed in /sys/class/hwmon or "
                "/sys/class/thermal).");
        }
        return;
    }
    if (!processor.empty()) {
        say("CPU Temperature(s): " + probe::join(processor, ", "));
        say(processor_hot ? "Warning: High CPU temperature detected!" : "CPU temperature is normal.");
    }
    if (!other.empty()) {
        say("Other Temperature(s): " + probe::join(other, ", "));
        // When processor readings were shown, the second group speaks up only if it is hot:
        // processor 50 and other 45 add no line, other 85 adds the warning. Without processor
        // readings this is the only verdict, so the normal case is said too.
        if (other_hot || processor.empty())
            say(other_hot ? "Warning: High temperature detected!" : "Temperatures are normal.");
    }
}

}  // namespace pexlo::scenarios::linux_further_hardware

namespace pexlo::scenarios::linux_further {

namespace hardware_here = linux_further_hardware;

// Turns the verdict into one report item. The unchecked case has to be handled first, as its
// status is empty; a bad verdict puts the issues and the backup advice into one text.
ReportItem disk_health_item() {
    const std::string name = "Disk Health";
    const auto verdict = hardware_here::judge_disks(components::linux_drives_health());
    if (verdict.unchecked) return checks::not_checked_item(name, *verdict.unchecked);
    if (verdict.status == "OK") return {name, "OK", "All disks report OK status."};
    return {name, verdict.status, verdict.issues + " " + verdict.advice};
}

// Prints the temperatures, then a table of drives and the verdict on them.
void temperature_health() {
    platform::say("=== Hardware Temperature & Health ===");
    hardware_here::say_temperatures();
    platform::say("\nDisk Health:");
    // Read once and used for both the table and the verdict, so the two cannot disagree because a
    // drive's state changed between reads.
    const auto all = components::linux_drives_health();
    for (const auto& drive : all.drives)
        platform::say(fmt::format("{}  {}", drive.label, hardware_here::state_word(drive)));
    const auto verdict = hardware_here::judge_disks(all);
    if (verdict.unchecked) {
        checks::say_not_checked(
            {"disk health (" + verdict.unchecked->reason + ")", verdict.unchecked->advice});
    } else if (verdict.status == "OK") {
        platform::say("All disks report OK status.");
    } else {
        // Only the issues are printed here, without the verdict's backup advice, which
        // disk_health_item does include.
        platform::say("Warning: " + verdict.issues);
    }
    platform::say(
        "\nNote: For more detailed readings, run sensors (from lm-sensors) and sudo smartctl -a on each "
        "disk.");
}

}  // namespace pexlo::scenarios::linux_further
