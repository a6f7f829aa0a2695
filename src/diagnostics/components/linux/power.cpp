// Power and heat on Linux: the verdicts on what power_sources.h reads, as the Windows checks give them,
// and the technical details of the power supplies and the sensors.
#include "diagnostics/components/linux/linux_checks.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/linux/power_sources.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::components::linux_power {

// Rounds half away from zero for display only. The verdict functions compare the unrounded figure,
// so a level of 79.6 is shown as 80% while level_status() still calls it Good.
std::string whole_percent(double percent) {
    return fmt::format("{}", std::lround(percent));
}

// --- Power adapter and battery verdicts ------------------------------------------------------------------

struct Finding {
    // An empty advice means there is nothing to recommend. Further lines inside details carry
    // their own newline and three-space indent.
    std::string status, details, advice;
    std::string quick;  // the quick check's details
};

std::string joined_names(const std::vector<std::string>& names) {
    return probe::join(names, ", ");
}

// Decides in a fixed order: an online adapter, then an offline one, then the lack of a battery,
// and only last the state the battery itself reports. Only the first battery supplies the level
// text, however many are listed.
Finding adapter_finding(const PowerSupplies& supplies) {
    const BatteryReading* battery = supplies.batteries.empty() ? nullptr : &supplies.batteries.front();
    // Reads "Unknown" both without a battery and for a battery without a percentage. The branches
    // below print it only when there is a battery.
    const std::string level = battery != nullptr && battery->percent
                                  ? "Battery Level: " + whole_percent(*battery->percent) + "%"
                                  : std::string("Battery Level: Unknown");
    std::vector<std::string> online, offline;
    for (const auto& adapter : supplies.adapters) {
        // The online flag has three states. An adapter that does not report it goes into neither
        // list, so it cannot decide the verdict by itself.
        if (adapter.online) (*adapter.online ? online : offline).push_back(adapter.name);
    }
    // One online adapter is enough: with one port online and another offline the machine counts as
    // plugged in, and only the online names are shown.
    if (!online.empty()) {
        auto details = "Status: Plugged In (" + joined_names(online) + ")";
        if (battery != nullptr) details += "\n   " + level;
        return {"OK", details, "", "Plugged In"};
    }
    if (!offline.empty()) {
        const auto said =
            fmt::format("Adapter {} {} offline", joined_names(offline), offline.size() == 1 ? "is" : "are");
        // An offline adapter is a plain result when a battery can carry the machine. Without a
        // battery the running machine contradicts the adapter's report, so the verdict is Unknown.
        // That case leaves quick empty, and the quick check then shows the details instead.
        if (battery != nullptr) return {"On Battery", level + "\n   " + said, "", level};
        return {"Unknown", said + ", and no battery is listed to run on",
                "Check the adapter and its cable; the kernel may misreport its state", ""};
    }
    // From here on no adapter has reported a state. Once this branch has returned, battery is
    // known to be non-null, which the dereference of battery->status below depends on.
    if (battery == nullptr) {
        return {
            "Not Present",
            "No battery or power adapter listed in /sys/class/power_supply (a desktop runs on mains power)",
            "", "No battery information available"};
    }
    // No adapter is listed: the battery's own state tells whether mains power feeds it.
    const auto plugged = supplies.plugged();
    // plugged is an optional bool, so both the presence and the value are tested. The next branch
    // needs only the presence, since a true value has already returned here.
    if (plugged && *plugged) {
        return {"OK",
                fmt::format("Status: Plugged In (the battery reports \"{}\"; no adapter is listed)\n   {}",
                            battery->status, level),
                "", "Plugged In"};
    }
    if (plugged) {
        return {"On Battery", level + "\n   No power adapter is listed in /sys/class/power_supply", "",
                level};
    }
    return {"Unknown", level + "\n   No power adapter is listed and the battery's state is unknown",
            "Plug in the power adapter and run the check again", level};
}

// The lower bounds are inclusive: 80 is Excellent, 50 is Good, 20 is Low and 19.9 is Critical.
const char* level_status(double p) {
    return p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical";
}

// Shares the cutoffs 50 and 20 with level_status(), so that Low and Critical come with advice and
// the two better levels with none. A cutoff moved in one function has to move in the other.
const char* level_advice(double p) {
    return p >= 50 ? "" : p >= 20 ? "Consider charging soon" : "Charge immediately";
}

// The percentage must be set, as it is dereferenced without a test; both callers check it first. A
// level of 57.4 with the status "Charging" gives "Level: 57% (Charging)".
std::string level_details(const BatteryReading& battery) {
    auto details = "Level: " + whole_percent(*battery.percent) + "%";
    // The state is printed in the spelling of this list, not in the battery's. A status outside
    // the list, or an empty one, leaves the level standing alone.
    for (const char* state : {"Charging", "Discharging", "Full", "Not charging"}) {
        if (probe::iequals(battery.status, state)) details += std::string(" (") + state + ")";
    }
    return details;
}

// Capacity against design: from 80 % a battery is as good as new; below half it runs out too soon to rely on.
const char* health_status(double health) {
    return health >= 80 ? "Good" : health >= 50 ? "Degraded" : "Worn Out";
}

// Uses the same cutoffs as health_status(), 80 and 50, so the advice fits the word printed beside
// it: 80 gives none, 79.9 suggests planning a replacement and 49.9 asks for one.
const char* health_advice(double health) {
    return health >= 80   ? ""
           : health >= 50 ? "The battery holds less charge than when new; plan a replacement when its "
                            "running time no longer suffices"
                          : "Replace the battery: it holds less than half of its design capacity";
}

// The kernel gives these figures in millionths, as charge or as energy depending on the battery. A
// charge of 4500000 µAh divided by 1e3 becomes "4500 mAh", and an energy of 50000000 µWh divided
// by 1e6 becomes "50.0 Wh".
std::string capacity_figure(const BatteryReading& battery, double value) {
    return battery.charge_units ? fmt::format("{:.0f} mAh", value / 1e3)
                                : fmt::format("{:.1f} Wh", value / 1e6);
}

// Dereferences both capacities without a test, so it may be called only once health_percent() has
// given a value, which is where the health argument comes from.
std::string capacity_details(const BatteryReading& battery, double health) {
    return fmt::format("Full charge {} of {} design ({}% of design capacity)",
                       capacity_figure(battery, *battery.full), capacity_figure(battery, *battery.design),
                       figure_text(health));
}

// A recorded read failure comes first because it names the actual cause. The general text is for a
// battery that was read but offers none of the attributes a level could come from.
Unchecked level_unreported(const BatteryReading& battery) {
    if (battery.unreadable) return *battery.unreadable;
    return {battery.name + " reports no charge level (no capacity, energy_now or charge_now)",
            "Run the check again; if it keeps failing, the battery's driver does not offer its charge"};
}

// Used when health_percent() has no value. The check prints the reason together with the advice,
// while the technical details take the reason alone.
Unchecked capacity_unreported(const BatteryReading& battery) {
    return {battery.name + " does not report its full and design capacities",
            "The firmware setup (BIOS/UEFI) may show the battery's health"};
}

// --- Temperature and cooling verdicts -------------------------------------------------------------------

std::string degrees(double celsius) {
    return fmt::format("{:.1f}\u00b0C", celsius);
}

// The upper bounds are exclusive: 69.9 is Normal, 70 is already Warm and 85 is Hot.
// temperature_advice() has the same cutoffs and must change with them.
const char* temperature_status(double t) {
    return t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot";
}

const char* temperature_advice(double t) {
    return t < 70 ? "" : t < 85 ? "Check ventilation" : "Clean fans/vents immediately";
}

// The result points into sensors.temperatures, so the Sensors object has to outlive it. It is null
// when the list is empty or holds only implausible readings. On equal temperatures the first one
// listed stays, because the comparison is strict.
const TemperatureReading* hottest(const Sensors& sensors) {
    const TemperatureReading* found = nullptr;
    for (const auto& reading : sensors.temperatures) {
        if (reading.plausible() && (found == nullptr || reading.celsius > found->celsius)) found = &reading;
    }
    return found;
}

// nullopt: nothing was read, for the reason of sensors.temperature_failure.
std::optional<Finding> temperature_finding(const Sensors& sensors) {
    const auto* top = hottest(sensors);
    if (top == nullptr) {
        // A failure matters only when no plausible reading was found; with one, the verdict rests
        // on what could be read. The failure is tested before the two remaining cases so that
        // sensors that could not be read are not reported as absent or unconnected.
        if (sensors.temperature_failure) return std::nullopt;
        if (!sensors.temperatures.empty()) {
            return Finding{"Unknown", "The sensors report only implausible readings (unconnected inputs)", "",
                           "No plausible temperature reading"};
        }
        return Finding{
            "Not Present", "No temperature sensor is listed in /sys/class/hwmon or /sys/class/thermal",
            "Check that the sensor drivers are loaded (lsmod, dmesg); a virtual machine usually has none",
            "No temperature sensors reported"};
    }
    auto details = fmt::format("Hottest: {} ({})", degrees(top->celsius), top->name());
    // The list repeats the hottest reading and keeps the implausible ones, marked as ignored.
    // Without the mark, a line with a higher figure than the "Hottest" one would look like a
    // contradiction.
    for (const auto& reading : sensors.temperatures) {
        details += fmt::format("\n   {}: {}", reading.name(), degrees(reading.celsius));
        if (!reading.plausible()) {
            // The critical limit is shown for information only. The verdict comes from the fixed
            // cutoffs in temperature_status(), whatever limit the sensor states.
            details += " (ignored: implausible reading)";
        } else if (reading.critical) {
            details += " (critical " + degrees(*reading.critical) + ")";
        }
    }
    return Finding{temperature_status(top->celsius), details, temperature_advice(top->celsius),
                   "Temperature: " + degrees(top->celsius)};
}

// The fault is tested before the speed, so a faulty fan at 0 RPM is reported as a fault and not as
// stopped. linux_fan_details() cuts the chip name off the front of this line, so the line has to
// go on starting with fan.name().
std::string fan_line(const FanReading& fan) {
    if (fan.fault) return fmt::format("{}: fault reported ({} RPM)", fan.name(), fan.rpm);
    if (fan.rpm == 0) return fan.name() + ": 0 RPM (stopped or not connected)";
    return fmt::format("{}: {} RPM", fan.name(), fan.rpm);
}

// Returns nullopt only when sensors.fan_failure is set, and the caller dereferences that failure
// on this promise. Speed sensors are preferred; ACPI fans among the cooling devices are used only
// when no speed sensor was read.
std::optional<Finding> cooling_finding(const Sensors& sensors) {
    if (sensors.fans.empty()) {
        std::vector<const CoolingDevice*> fans;
        for (const auto& device : sensors.coolers) {
            // The type is compared exactly, so cooling devices of other types do not count as fans
            // here, although linux_fan_details() lists them.
            if (device.type == "Fan") fans.push_back(&device);
        }
        // A listed ACPI fan outranks a failure to read the speed sensors. It gives a state and no
        // speed, so the verdict is OK even at state 0.
        if (!fans.empty()) {
            auto details = fmt::format("Found {} cooling device(s)", fans.size());
            for (const auto* fan : fans) {
                details +=
                    fmt::format("\n   ACPI fan ({}): state {} of {}", fan->where,
                                fan->state ? std::to_string(*fan->state) : std::string("unknown"),
                                fan->max_state ? std::to_string(*fan->max_state) : std::string("unknown"));
            }
            return Finding{"OK", details, "", ""};
        }
        if (sensors.fan_failure) return std::nullopt;
        return Finding{"Not Present",
                       "No fan speed sensor is listed in /sys/class/hwmon; the firmware may run the fans "
                       "without reporting them",
                       "", ""};
    }
    // A fan with a fault is not counted as spinning even if it reports a speed.
    long long spinning = 0;
    bool fault = false;
    for (const auto& fan : sensors.fans) {
        if (fan.fault) {
            fault = true;
        } else if (fan.rpm > 0) {
            ++spinning;
        }
    }
    std::string lines;
    for (const auto& fan : sensors.fans) lines += "\n   " + fan_line(fan);
    // One faulty fan decides the verdict, however many others spin. The lines of all the fans
    // follow, so the faulty one can be told by its name.
    if (fault) {
        return Finding{"Warning", "A fan reports a fault" + lines,
                       "Check that the fan spins freely and is connected", ""};
    }
    // Only a warning, because 0 RPM has harmless causes too. One spinning fan is enough to avoid
    // it.
    if (spinning == 0) {
        return Finding{
            "Warning", fmt::format("Found {} fan(s), none is spinning", sensors.fans.size()) + lines,
            "Check that the fans spin: they may stop while the machine is cool, or no fan is connected", ""};
    }
    // The count is of spinning fans, while the lines below cover all of them: with two fans
    // turning and one at 0 RPM it says 2 above three lines.
    return Finding{"OK", fmt::format("Found {} cooling device(s)", spinning) + lines, "", ""};
}

}  // namespace pexlo::components::linux_power

namespace pexlo::components {

void linux_check_power_adapter() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
    // The unchecked reason has to be handled before the lists are looked at. Otherwise a folder
    // that could not be read would pass for a machine without adapters or batteries.
    if (supplies.unchecked) {
        print_not_checked("Power Adapter", *supplies.unchecked);
        return;
    }
    const auto finding = adapter_finding(supplies);
    print_status("Power Adapter", finding.status, finding.details, finding.advice);
}

void linux_check_battery() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
    if (supplies.unchecked) {
        print_not_checked("Battery", *supplies.unchecked);
        return;
    }
    if (supplies.batteries.empty()) {
        print_status("Battery", "Not Present",
                     "No battery listed in /sys/class/power_supply (desktop system or no battery)");
        return;
    }
    bool first = true;
    for (const auto& battery : supplies.batteries) {
        // The first battery keeps the plain component names, so a machine with one battery prints
        // just "Battery" and "Battery Health". A second one named BAT1 prints "Battery (BAT1)" and
        // "Battery Health (BAT1)".
        const auto suffix = first ? std::string() : " (" + battery.name + ")";
        first = false;
        // Level and health are judged independently: a battery that gives no charge level can
        // still get a health verdict, and the other way round.
        if (battery.percent) {
            print_status("Battery" + suffix, level_status(*battery.percent), level_details(battery),
                         level_advice(*battery.percent));
        } else {
            print_not_checked("Battery" + suffix, level_unreported(battery));
        }
        if (const auto health = battery.health_percent()) {
            print_status("Battery Health" + suffix, health_status(*health),
                         capacity_details(battery, *health), health_advice(*health));
        } else {
            print_not_checked("Battery Health" + suffix, capacity_unreported(battery));
        }
        platform::say(battery.cycle_count ? fmt::format("   Cycle count: {}", *battery.cycle_count)
                                          : std::string("   Cycle count: not reported by the battery"));
        if (!battery.technology.empty()) platform::say("   Technology: " + battery.technology);
        // Either part may be empty. The trim removes the joining space that is then left over, and
        // with both empty nothing remains and the line is dropped.
        const auto maker = probe::trim(battery.manufacturer + " " + battery.model);
        if (!maker.empty()) platform::say("   Model: " + maker);
    }
}

void linux_check_temperature_and_cooling() {
    using namespace linux_power;
    const auto sensors = read_sensors();
    // One reason stands for both components, as neither temperatures nor fans were obtained.
    // Further down each has its own failure, so one can be reported while the other is not
    // checked.
    if (sensors.unchecked) {
        print_not_checked("Temperature", *sensors.unchecked);
        print_not_checked("Cooling System", *sensors.unchecked);
        return;
    }
    if (const auto temperature = temperature_finding(sensors)) {
        print_status("Temperature", temperature->status, temperature->details, temperature->advice);
    } else {
        // Reached only when temperature_finding() returned nullopt, which it does only with this
        // failure set. The cooling branch below relies on the same rule for fan_failure.
        print_not_checked("Temperature", *sensors.temperature_failure);
    }
    if (const auto cooling = cooling_finding(sensors)) {
        print_status("Cooling System", cooling->status, cooling->details, cooling->advice);
    } else {
        print_not_checked("Cooling System", *sensors.fan_failure);
    }
}

Verdict linux_quick_power_adapter() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
    if (supplies.unchecked) return {not_checked(supplies.unchecked->reason), supplies.unchecked->advice};
    const auto finding = adapter_finding(supplies);
    // Falls back to the details for the findings that have no shorter text, such as an offline
    // adapter on a machine without a battery.
    return {finding.status, finding.quick.empty() ? finding.details : finding.quick};
}

Verdict linux_quick_battery() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
    if (supplies.unchecked) return {not_checked(supplies.unchecked->reason), supplies.unchecked->advice};
    if (supplies.batteries.empty()) return {"Not Present", "Desktop system or no battery"};
    // Only the first battery is judged here; linux_check_battery() goes through all of them.
    const auto& battery = supplies.batteries.front();
    if (!battery.percent) {
        const auto unreported = level_unreported(battery);
        return {not_checked(unreported.reason), unreported.advice};
    }
    // The charge level is the verdict unless the health ranks strictly higher in status_level();
    // on equal ranks the level stays. At 90% charge and 45% health the words compared are
    // Excellent and Worn Out, and if health wins, the details give both figures: "Level: 90%,
    // capacity 45% of design".
    const auto level = level_status(*battery.percent);
    // A worn battery outweighs a good charge level.
    if (const auto health = battery.health_percent();
        health && status_level(health_status(*health)) > status_level(level)) {
        return {health_status(*health), fmt::format("Level: {}%, capacity {}% of design",
                                                    whole_percent(*battery.percent), figure_text(*health))};
    }
    return {level, level_details(battery)};
}

Verdict linux_quick_temperature() {
    using namespace linux_power;
    const auto sensors = read_sensors();
    if (sensors.unchecked) return {not_checked(sensors.unchecked->reason), sensors.unchecked->advice};
    const auto finding = temperature_finding(sensors);
    if (!finding)
        return {not_checked(sensors.temperature_failure->reason), sensors.temperature_failure->advice};
    // Needs no fallback to the details, because each finding made by temperature_finding() fills
    // in quick.
    return {finding->status, finding->quick};
}

}  // namespace pexlo::components

namespace pexlo::technical::linux_power_sections {

using namespace components::linux_power;

struct Attribute {
    const char* name;
    // The unit is appended directly to the value, so it brings its own leading space. Attributes
    // that hold words or plain counts leave it empty.
    const char* unit = "";
};

// The attributes of the kernel's power-supply class that tell the supply's state (serial numbers left out).
constexpr Attribute SUPPLY_ATTRIBUTES[] = {
    {"type"},
    {"online"},
    {"status"},
    {"present"},
    {"scope"},
    {"technology"},
    {"manufacturer"},
    {"model_name"},
    {"capacity", " %"},
    {"capacity_level"},
    {"energy_now", " \u00b5Wh"},
    {"energy_full", " \u00b5Wh"},
    {"energy_full_design", " \u00b5Wh"},
    {"charge_now", " \u00b5Ah"},
    {"charge_full", " \u00b5Ah"},
    {"charge_full_design", " \u00b5Ah"},
    {"power_now", " \u00b5W"},
    {"current_now", " \u00b5A"},
    {"voltage_now", " \u00b5V"},
    {"voltage_min_design", " \u00b5V"},
    {"cycle_count"},
    {"time_to_empty_now", " s"},
};

// Prints the attributes as the kernel gives them, unscaled, so they can be compared with the
// converted figures elsewhere. A capacity file holding 57 becomes "  capacity: 57 %".
void add_supply(Details& details, const std::string& name) {
    const auto folder = platform::machine_path(POWER_SUPPLY_FOLDER, name);
    details.add("Supply: " + name + " (" + folder + ")");
    for (const auto& attribute : SUPPLY_ATTRIBUTES) {
        const auto read = platform::read_machine_file(platform::machine_path(folder, attribute.name));
        if (read.ok()) {
            details.add(fmt::format("  {}: {}{}", attribute.name, probe::trim(read.text), attribute.unit));
        } else if (read.status != platform::FileRead::Status::NotFound) {
            // A missing attribute is skipped silently, since a supply offers only those that apply
            // to it. Other failures get a line, so that an unreadable value is not taken for an
            // absent one.
            details.add(fmt::format("  {}: Not checked: {}", attribute.name, read.error_text));
        }
    }
    details.blank();
}

// The supplies, or the not-checked line; nullopt after that line.
std::optional<PowerSupplies> supplies_or_line(Details& details) {
    auto supplies = read_power_supplies();
    if (supplies.unchecked) {
        details.add("Power supplies: Not checked: " + supplies.unchecked->reason);
        return std::nullopt;
    }
    return supplies;
}

// An estimate from the battery comes first, even on mains power. Without one, only a definite
// "plugged in" gives "Unlimited"; an unknown power state counts as not plugged in and ends as
// "Unknown".
std::string time_remaining(const PowerSupplies& supplies, const BatteryReading& battery) {
    if (const auto seconds = battery.seconds_left()) return hours_minutes(*seconds);
    if (supplies.plugged().value_or(false)) return "Unlimited (on mains power)";
    return "Unknown";
}

// Keeps a state that was not reported apart from a "No".
std::string yes_no(std::optional<bool> value) {
    if (!value) return "Unknown";
    return *value ? "Yes" : "No";
}

// Divides by the scale to get from the kernel's unit to the printed one: a voltage of 12345678 µV
// with a scale of 1e6 and the unit "V" gives "12.35 V".
std::string value_or_unknown(const std::optional<double>& value, double scale, const char* format_unit) {
    return value ? fmt::format("{:.2f} {}", *value / scale, format_unit) : std::string("not reported");
}

void add_health(Details& details, const PowerSupplies& supplies, const BatteryReading& battery) {
    details.add("=== Battery Health (" + battery.name + ") ===");
    details.add("Design capacity: " +
                (battery.design ? capacity_figure(battery, *battery.design) : "not reported"));
    details.add("Full charge capacity: " +
                (battery.full ? capacity_figure(battery, *battery.full) : "not reported"));
    if (const auto health = battery.health_percent()) {
        // figure_text needs its qualifier here: the using directive above brings in the names of
        // linux_power, not those of the components namespace around it.
        details.add(fmt::format("Health: {}% of design capacity ({})", components::figure_text(*health),
                                health_status(*health)));
    } else {
        details.add("Health: Not checked: " + capacity_unreported(battery).reason);
    }
    details.add(battery.cycle_count ? fmt::format("Cycle count: {}", *battery.cycle_count)
                                    : std::string("Cycle count: not reported by the battery"));
    details.add("Voltage: " + value_or_unknown(battery.voltage_now, 1e6, "V"));
    // charge_units tells what the rate measures: a current in µA for a battery that counts charge,
    // a power in µW for one that counts energy. Label and unit have to follow it together.
    details.add(battery.charge_units ? "Present current: " + value_or_unknown(battery.rate, 1e6, "A")
                                     : "Present draw: " + value_or_unknown(battery.rate, 1e6, "W"));
    details.add("Time Remaining: " + time_remaining(supplies, battery));
    details.blank();
}

}  // namespace pexlo::technical::linux_power_sections

namespace pexlo::technical {

void linux_hardware_details(Details& details) {
    using namespace linux_power_sections;
    using namespace components::linux_power;
    details.add("=== Power Supplies (/sys/class/power_supply) ===");
    const auto supplies = supplies_or_line(details);
    // supplies_or_line() has already written the reason, so leaving here still tells the reader
    // why the section is empty.
    if (!supplies) return;
    if (supplies->names.empty()) details.add("No power supply listed (desktop system on mains power)");
    for (const auto& name : supplies->names) add_supply(details, name);
    details.add("=== Power State ===");
    details.add("Mains Power: " + yes_no(supplies->plugged()));
    for (const auto& adapter : supplies->adapters) {
        details.add(
            fmt::format("Adapter {} ({}): {}", adapter.name, adapter.type,
                        adapter.online ? (*adapter.online ? "online" : "offline") : "state not reported"));
    }
    if (supplies->batteries.empty()) {
        details.add("Battery: Not Present");
        return;
    }
    for (const auto& battery : supplies->batteries) {
        details.add(fmt::format(
            "Battery {}: {} ({})", battery.name,
            battery.percent ? whole_percent(*battery.percent) + "%" : std::string("level not reported"),
            battery.status.empty() ? std::string("status not reported") : battery.status));
        details.add("Time Remaining: " + time_remaining(*supplies, battery));
    }
}

void linux_battery_details(Details& details) {
    using namespace linux_power_sections;
    using namespace components::linux_power;
    details.add("=== Batteries (/sys/class/power_supply) ===");
    const auto supplies = supplies_or_line(details);
    if (!supplies) return;
    if (supplies->batteries.empty()) {
        details.add("No battery listed (desktop system or no battery)");
        return;
    }
    // add_supply() reads the attribute files again, while add_health() works on the supplies read
    // above. Figures that change quickly, such as the current, may therefore differ slightly
    // between the two parts.
    for (const auto& battery : supplies->batteries) add_supply(details, battery.name);
    for (const auto& battery : supplies->batteries) add_health(details, *supplies, battery);
}

void linux_fan_details(Details& details) {
    using namespace linux_power_sections;
    using namespace components::linux_power;
    const auto sensors = read_sensors();
    if (sensors.unchecked) {
        details.add("=== Sensors ===");
        details.add("Sensors: Not checked: " + sensors.unchecked->reason);
        return;
    }
    details.add("=== hwmon Sensors (/sys/class/hwmon) ===");
    if (sensors.chips.empty()) details.add("No hwmon sensor chip listed");
    // Temperatures and fans are kept in flat lists, so each chip picks out its own by the sensor
    // folder in where. The chip name would not do as the key, since two chips can share one.
    for (const auto& [where, chip] : sensors.chips) {
        details.add(where + ": " + (chip.empty() ? std::string("(no name)") : chip));
        for (const auto& reading : sensors.temperatures) {
            if (reading.where != where) continue;
            auto line = "  " + reading.label + ": " + degrees(reading.celsius);
            if (reading.high) line += ", high " + degrees(*reading.high);
            if (reading.critical) line += ", critical " + degrees(*reading.critical);
            if (!reading.plausible()) line += " (implausible)";
            details.add(line);
        }
        for (const auto& fan : sensors.fans) {
            // The chip already heads this group, so its name and one separator character are cut
            // off the fan line. This counts on fan.name() starting with exactly that: for the chip
            // "nct6775", a line "nct6775 fan1: 900 RPM" becomes "fan1: 900 RPM".
            if (fan.where == where) details.add("  " + fan_line(fan).substr(fan.chip.size() + 1));
        }
    }
    // A failure can stand beside readings that did succeed, so it is reported in addition to the
    // lines above and not in place of them.
    if (sensors.temperature_failure) {
        details.add("Temperatures: Not checked: " + sensors.temperature_failure->reason);
    }
    if (sensors.fan_failure) details.add("Fans: Not checked: " + sensors.fan_failure->reason);
    details.blank();
    details.add("=== Thermal Zones (/sys/class/thermal) ===");
    bool zones = false;
    for (const auto& reading : sensors.temperatures) {
        // Thermal zones share the temperatures list with the hwmon sensors and are told apart only
        // by this prefix of where.
        if (!reading.where.starts_with("thermal_zone")) continue;
        zones = true;
        auto line = reading.where + ": " + reading.chip + " " + degrees(reading.celsius);
        if (reading.critical) line += ", critical " + degrees(*reading.critical);
        details.add(line);
    }
    if (!zones) {
        // The wording depends on whether hwmon chips were listed, so that the line does not
        // suggest there are no temperature sources at all.
        details.add(sensors.chips.empty() ? "No thermal zone listed"
                                          : "No thermal zone besides the hwmon sensors");
    }
    details.blank();
    details.add("=== Cooling Devices (/sys/class/thermal) ===");
    if (sensors.coolers.empty()) details.add("No cooling device listed");
    // Lists cooling devices of all types, while the cooling verdict considers only those of type
    // "Fan".
    for (const auto& device : sensors.coolers) {
        details.add(fmt::format(
            "{}: {} (state {} of {})", device.where, device.type.empty() ? "(no type)" : device.type,
            device.state ? std::to_string(*device.state) : std::string("unknown"),
            device.max_state ? std::to_string(*device.max_state) : std::string("unknown")));
    }
    details.blank();
    details.add("=== Verdict ===");
    // Goes through the same hottest() and temperature_status() as the temperature check, so equal
    // readings give the same verdict in both places.
    const auto* top = hottest(sensors);
    details.add(top != nullptr ? fmt::format("Hottest: {} ({}): {}", degrees(top->celsius), top->name(),
                                             temperature_status(top->celsius))
                               : std::string("Hottest: no plausible temperature reading"));
}

}  // namespace pexlo::technical
