// Power and heat on Linux: the adapters and batteries of /sys/class/power_supply, the hwmon sensors and
// the thermal zones, through the host's machine files.
#include "diagnostics/components/linux/linux_checks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/linux/power_supply.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/technical/sources.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::components::linux_power {

using platform::FileRead;

// --- Reading sysfs attributes ---------------------------------------------------------------------------

std::optional<double> number_in(std::string_view text) {
    text = probe::trim_view(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An attribute as a number; nullopt when absent or no number. A read that failed is kept in failure
// (the first one), so that a reading missing for that reason is "not checked", not absent.
std::optional<double> number_at(const std::string& path, std::optional<Unchecked>& failure) {
    const auto read = platform::read_machine_file(path);
    if (!read.ok()) {
        if (read.status != FileRead::Status::NotFound && !failure) failure = file_unreadable(read);
        return std::nullopt;
    }
    const auto value = number_in(read.text);
    if (!value && !failure) {
        failure = Unchecked{
            fmt::format("{} holds no number (\"{}\")", path, probe::trim(read.text)),
            "Run the check again; if it keeps failing, the kernel driver may not offer this reading"};
    }
    return value;
}

std::optional<double> number_at(const std::string& path) {
    std::optional<Unchecked> ignored;
    return number_at(path, ignored);
}

// "hwmon10" after "hwmon9", "temp10_input" after "temp2_input".
bool natural_less(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (probe::is_ascii_digit(a[i]) && probe::is_ascii_digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && probe::is_ascii_digit(a[ei])) ++ei;
            while (ej < b.size() && probe::is_ascii_digit(b[ej])) ++ej;
            // Without leading zeros, the longer run is the larger number.
            const auto na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> natural_order(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return natural_less(a, b); });
    return names;
}

// The number of "{prefix}{N}{suffix}", or nullopt for any other name ("temp3_input" -> 3).
std::optional<int> numbered(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix) ||
        name.size() <= prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

std::string whole_percent(double percent) {
    return fmt::format("{}", std::lround(percent));
}

// --- Power supplies --------------------------------------------------------------------------------------

std::optional<double> BatteryReading::health_percent() const {
    if (!full || !design || *design <= 0) return std::nullopt;
    // One decimal: the verdict judges the figure it shows.
    return std::round(*full / *design * 1000) / 10;
}

std::optional<long long> BatteryReading::seconds_left() const {
    if (!probe::iequals(status, "Discharging") || !now || !rate || *rate <= 0) return std::nullopt;
    return std::llround(*now / *rate * 3600);
}

std::optional<bool> PowerSupplies::plugged() const {
    bool told = false;
    for (const auto& adapter : adapters) {
        if (!adapter.online) continue;
        if (*adapter.online) return true;
        told = true;
    }
    if (told) return false;
    for (const auto& battery : batteries) {
        const auto status = probe::lower(battery.status);
        if (status == "charging" || status == "full" || status == "not charging") return true;
        if (status == "discharging") return false;
    }
    return std::nullopt;
}

Unchecked sysfs_unreadable() {
    return {"cannot read /sys (the kernel's device files are not available)",
            "Run the check on the machine itself, with /sys mounted (mount -t sysfs sysfs /sys)"};
}

BatteryReading read_battery(const std::string& folder, const std::string& name) {
    BatteryReading battery;
    battery.name = name;
    battery.status = platform::machine_text(folder + "/status");
    std::optional<Unchecked> failure;
    const auto at = [&](const char* attribute) {
        return number_at(platform::machine_path(folder, attribute), failure);
    };
    battery.now = at("energy_now");
    battery.full = at("energy_full");
    if (battery.now || battery.full) {
        battery.design = at("energy_full_design");
        battery.rate = at("power_now");
    } else {
        battery.charge_units = true;
        battery.now = at("charge_now");
        battery.full = at("charge_full");
        battery.design = at("charge_full_design");
        battery.rate = at("current_now");
    }
    // Some drivers report the draw while discharging as a negative figure.
    if (battery.rate) battery.rate = std::fabs(*battery.rate);
    if (const auto capacity = at("capacity")) {
        battery.percent = std::clamp(*capacity, 0.0, 100.0);
    } else if (battery.now && battery.full && *battery.full > 0) {
        // Worn cells may report a charge above their last full charge.
        battery.percent = std::clamp(*battery.now / *battery.full * 100, 0.0, 100.0);
    } else {
        battery.unreadable = failure;
    }
    if (const auto cycles = number_at(platform::machine_path(folder, "cycle_count"))) {
        battery.cycle_count = std::llround(*cycles);
    }
    battery.voltage_now = number_at(platform::machine_path(folder, "voltage_now"));
    battery.technology = platform::machine_text(folder + "/technology");
    battery.manufacturer = platform::machine_text(folder + "/manufacturer");
    battery.model = platform::machine_text(folder + "/model_name");
    return battery;
}

bool is_adapter_type(std::string_view type) {
    return type == "Mains" || type.starts_with("USB") || type == "Wireless";
}

PowerSupplies read_power_supplies() {
    PowerSupplies supplies;
    if (platform::machine_folder_names("/sys").empty()) {
        supplies.unchecked = sysfs_unreadable();
        return supplies;
    }
    const auto listing = platform::list_machine_folder(POWER_SUPPLY_FOLDER);
    // No class folder: the kernel knows no power supply.
    if (listing.status == platform::DirectoryListing::Status::NotFound) return supplies;
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        supplies.unchecked = folder_unreadable(POWER_SUPPLY_FOLDER, listing);
        return supplies;
    }
    supplies.names = natural_order(listing.names);
    for (const auto& name : supplies.names) {
        const auto folder = platform::machine_path(POWER_SUPPLY_FOLDER, name);
        const auto type = platform::machine_text(folder + "/type");
        if (type == "Battery") {
            // A mouse's or headset's battery has the scope "Device"; an empty battery bay is not present.
            if (platform::machine_text(folder + "/scope") == "Device") continue;
            if (platform::machine_text(folder + "/present") == "0") continue;
            supplies.batteries.push_back(read_battery(folder, name));
        } else if (is_adapter_type(type)) {
            Adapter adapter{name, type, std::nullopt};
            if (const auto online = number_at(folder + "/online")) adapter.online = *online != 0;
            supplies.adapters.push_back(std::move(adapter));
        }
    }
    return supplies;
}

// --- Power adapter and battery verdicts ------------------------------------------------------------------

struct Finding {
    std::string status, details, advice;
    std::string quick;  // the quick check's details
};

std::string joined_names(const std::vector<std::string>& names) {
    return probe::join(names, ", ");
}

Finding adapter_finding(const PowerSupplies& supplies) {
    const BatteryReading* battery = supplies.batteries.empty() ? nullptr : &supplies.batteries.front();
    const std::string level = battery != nullptr && battery->percent
                                  ? "Battery Level: " + whole_percent(*battery->percent) + "%"
                                  : std::string("Battery Level: Unknown");
    std::vector<std::string> online, offline;
    for (const auto& adapter : supplies.adapters) {
        if (adapter.online) (*adapter.online ? online : offline).push_back(adapter.name);
    }
    if (!online.empty()) {
        auto details = "Status: Plugged In (" + joined_names(online) + ")";
        if (battery != nullptr) details += "\n   " + level;
        return {"OK", details, "", "Plugged In"};
    }
    if (!offline.empty()) {
        const auto said =
            fmt::format("Adapter {} {} offline", joined_names(offline), offline.size() == 1 ? "is" : "are");
        if (battery != nullptr) return {"On Battery", level + "\n   " + said, "", level};
        return {"Unknown", said + ", and no battery is listed to run on",
                "Check the adapter and its cable; the kernel may misreport its state", ""};
    }
    if (battery == nullptr) {
        return {
            "Not Present",
            "No battery or power adapter listed in /sys/class/power_supply (a desktop runs on mains power)",
            "", "No battery information available"};
    }
    // No adapter is listed: the battery's own state tells whether mains power feeds it.
    const auto plugged = supplies.plugged();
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

const char* level_status(double p) {
    return p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical";
}

const char* level_advice(double p) {
    return p >= 50 ? "" : p >= 20 ? "Consider charging soon" : "Charge immediately";
}

std::string level_details(const BatteryReading& battery) {
    auto details = "Level: " + whole_percent(*battery.percent) + "%";
    for (const char* state : {"Charging", "Discharging", "Full", "Not charging"}) {
        if (probe::iequals(battery.status, state)) details += std::string(" (") + state + ")";
    }
    return details;
}

// Capacity against design: from 80 % a battery is as good as new; below half it runs out too soon to rely on.
const char* health_status(double health) {
    return health >= 80 ? "Good" : health >= 50 ? "Degraded" : "Worn Out";
}

const char* health_advice(double health) {
    return health >= 80   ? ""
           : health >= 50 ? "The battery holds less charge than when new; plan a replacement when its "
                            "running time no longer suffices"
                          : "Replace the battery: it holds less than half of its design capacity";
}

std::string capacity_figure(const BatteryReading& battery, double value) {
    return battery.charge_units ? fmt::format("{:.0f} mAh", value / 1e3)
                                : fmt::format("{:.1f} Wh", value / 1e6);
}

std::string capacity_details(const BatteryReading& battery, double health) {
    return fmt::format("Full charge {} of {} design ({}% of design capacity)",
                       capacity_figure(battery, *battery.full), capacity_figure(battery, *battery.design),
                       figure_text(health));
}

Unchecked level_unreported(const BatteryReading& battery) {
    if (battery.unreadable) return *battery.unreadable;
    return {battery.name + " reports no charge level (no capacity, energy_now or charge_now)",
            "Run the check again; if it keeps failing, the battery's driver does not offer its charge"};
}

Unchecked capacity_unreported(const BatteryReading& battery) {
    return {battery.name + " does not report its full and design capacities",
            "The firmware setup (BIOS/UEFI) may show the battery's health"};
}

// --- Temperatures and fans -------------------------------------------------------------------------------

inline constexpr const char* HWMON_FOLDER = "/sys/class/hwmon";
inline constexpr const char* THERMAL_FOLDER = "/sys/class/thermal";

struct TemperatureReading {
    std::string chip;    // "coretemp", or a thermal zone's type ("acpitz")
    std::string where;   // "hwmon2", "thermal_zone0"
    std::string label;   // "Package id 0"; "temp3" without a label; empty for a thermal zone
    double celsius = 0;  // to a tenth of a degree, as shown
    std::optional<double> high, critical;

    // Unconnected inputs read 0, -128 or 127 degrees.
    bool plausible() const { return celsius > 0 && celsius < 125; }
    std::string name() const {
        return label.empty() ? fmt::format("{} ({})", chip, where) : chip + " " + label;
    }
};

struct FanReading {
    std::string chip, where, label;
    long long rpm = 0;
    bool fault = false;
    std::string name() const { return chip + " " + label; }
};

struct CoolingDevice {
    std::string where, type;
    std::optional<long long> state, max_state;
};

struct Sensors {
    std::optional<Unchecked> unchecked;  // /sys could not be read
    // The first read that failed, for temperatures and for fans.
    std::optional<Unchecked> temperature_failure, fan_failure;
    std::vector<std::pair<std::string, std::string>> chips;  // (hwmonN, name)
    std::vector<TemperatureReading> temperatures;
    std::vector<FanReading> fans;
    std::vector<CoolingDevice> coolers;
};

double tenths(double millidegrees) {
    return std::round(millidegrees / 100) / 10;
}

std::optional<double> degrees_at(const std::string& path) {
    const auto value = number_at(path);
    return value ? std::optional<double>(tenths(*value)) : std::nullopt;
}

void note(std::optional<Unchecked>& first, const std::optional<Unchecked>& failure) {
    if (!first && failure) first = failure;
}

void read_hwmon_chip(Sensors& sensors, const std::string& where) {
    const auto chip_folder = platform::machine_path(HWMON_FOLDER, where);
    const auto chip = platform::machine_text(chip_folder + "/name");
    sensors.chips.emplace_back(where, chip);
    // Older drivers keep their attributes in the device's folder.
    for (const auto& folder : {chip_folder, chip_folder + "/device"}) {
        const auto names = natural_order(platform::machine_folder_names(folder));
        bool found = false;
        for (const auto& file : names) {
            if (const auto n = numbered(file, "temp", "_input")) {
                found = true;
                std::optional<Unchecked> failure;
                const auto value = number_at(platform::machine_path(folder, file), failure);
                note(sensors.temperature_failure, failure);
                if (!value) continue;
                const auto base = platform::machine_path(folder, fmt::format("temp{}", *n));
                TemperatureReading reading{chip,           where, platform::machine_text(base + "_label"),
                                           tenths(*value), {},    {}};
                if (reading.label.empty()) reading.label = fmt::format("temp{}", *n);
                reading.high = degrees_at(base + "_max");
                reading.critical = degrees_at(base + "_crit");
                sensors.temperatures.push_back(std::move(reading));
            } else if (const auto f = numbered(file, "fan", "_input")) {
                found = true;
                std::optional<Unchecked> failure;
                const auto value = number_at(platform::machine_path(folder, file), failure);
                note(sensors.fan_failure, failure);
                if (!value) continue;
                const auto base = platform::machine_path(folder, fmt::format("fan{}", *f));
                FanReading fan{chip, where, platform::machine_text(base + "_label"), std::llround(*value),
                               false};
                if (fan.label.empty()) fan.label = fmt::format("fan{}", *f);
                if (const auto fault = number_at(base + "_fault")) fan.fault = *fault != 0;
                sensors.fans.push_back(std::move(fan));
            }
        }
        if (found) break;
    }
}

void read_thermal_class(Sensors& sensors) {
    const auto listing = platform::list_machine_folder(THERMAL_FOLDER);
    if (listing.status == platform::DirectoryListing::Status::NotFound) return;
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        note(sensors.temperature_failure, folder_unreadable(THERMAL_FOLDER, listing));
        return;
    }
    for (const auto& where : natural_order(listing.names)) {
        const auto folder = platform::machine_path(THERMAL_FOLDER, where);
        const auto type = platform::machine_text(folder + "/type");
        if (where.starts_with("thermal_zone")) {
            // A zone of an hwmon chip's name is that chip seen a second time.
            const bool seen = std::any_of(sensors.chips.begin(), sensors.chips.end(),
                                          [&](const auto& chip) { return chip.second == type; });
            if (seen) continue;
            std::optional<Unchecked> failure;
            const auto value = number_at(folder + "/temp", failure);
            note(sensors.temperature_failure, failure);
            if (!value) continue;
            TemperatureReading reading{
                type.empty() ? std::string("thermal zone") : type, where, "", tenths(*value), {}, {}};
            for (const auto& file : platform::machine_folder_names(folder)) {
                const auto trip = numbered(file, "trip_point_", "_type");
                if (!trip || platform::machine_text(platform::machine_path(folder, file)) != "critical") {
                    continue;
                }
                reading.critical =
                    degrees_at(platform::machine_path(folder, fmt::format("trip_point_{}_temp", *trip)));
            }
            sensors.temperatures.push_back(std::move(reading));
        } else if (where.starts_with("cooling_device")) {
            CoolingDevice device{where, type, {}, {}};
            if (const auto state = number_at(folder + "/cur_state")) device.state = std::llround(*state);
            if (const auto most = number_at(folder + "/max_state")) device.max_state = std::llround(*most);
            sensors.coolers.push_back(std::move(device));
        }
    }
}

Sensors read_sensors() {
    Sensors sensors;
    if (platform::machine_folder_names("/sys").empty()) {
        sensors.unchecked = sysfs_unreadable();
        return sensors;
    }
    const auto listing = platform::list_machine_folder(HWMON_FOLDER);
    if (listing.status == platform::DirectoryListing::Status::Listed) {
        for (const auto& where : natural_order(listing.names)) read_hwmon_chip(sensors, where);
    } else if (listing.status != platform::DirectoryListing::Status::NotFound) {
        const auto unreadable = folder_unreadable(HWMON_FOLDER, listing);
        note(sensors.temperature_failure, unreadable);
        note(sensors.fan_failure, unreadable);
    }
    read_thermal_class(sensors);
    return sensors;
}

std::string degrees(double celsius) {
    return fmt::format("{:.1f}\u00b0C", celsius);
}

const char* temperature_status(double t) {
    return t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot";
}

const char* temperature_advice(double t) {
    return t < 70 ? "" : t < 85 ? "Check ventilation" : "Clean fans/vents immediately";
}

const TemperatureReading* hottest(const Sensors& sensors) {
    const TemperatureReading* found = nullptr;
    for (const auto& reading : sensors.temperatures) {
        if (reading.plausible() && (found == nullptr || reading.celsius > found->celsius)) found = &reading;
    }
    return found;
}

Finding temperature_finding(const Sensors& sensors) {
    const auto* top = hottest(sensors);
    if (top == nullptr) {
        if (sensors.temperature_failure) return {NOT_CHECKED.data(), "", "", ""};
        if (!sensors.temperatures.empty()) {
            return {"Unknown", "The sensors report only implausible readings (unconnected inputs)", "",
                    "No plausible temperature reading"};
        }
        return {"Not Present", "No temperature sensor is listed in /sys/class/hwmon or /sys/class/thermal",
                "Check that the sensor drivers are loaded (lsmod, dmesg); a virtual machine usually has none",
                "No temperature sensors reported"};
    }
    auto details = fmt::format("Hottest: {} ({})", degrees(top->celsius), top->name());
    for (const auto& reading : sensors.temperatures) {
        details += fmt::format("\n   {}: {}", reading.name(), degrees(reading.celsius));
        if (!reading.plausible()) {
            details += " (ignored: implausible reading)";
        } else if (reading.critical) {
            details += " (critical " + degrees(*reading.critical) + ")";
        }
    }
    return {temperature_status(top->celsius), details, temperature_advice(top->celsius),
            "Temperature: " + degrees(top->celsius)};
}

std::string fan_line(const FanReading& fan) {
    if (fan.fault) return fmt::format("{}: fault reported ({} RPM)", fan.name(), fan.rpm);
    if (fan.rpm == 0) return fan.name() + ": 0 RPM (stopped or not connected)";
    return fmt::format("{}: {} RPM", fan.name(), fan.rpm);
}

std::optional<Finding> cooling_finding(const Sensors& sensors) {
    if (sensors.fans.empty()) {
        std::vector<const CoolingDevice*> fans;
        for (const auto& device : sensors.coolers) {
            if (device.type == "Fan") fans.push_back(&device);
        }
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
    if (fault) {
        return Finding{"Warning", "A fan reports a fault" + lines,
                       "Check that the fan spins freely and is connected", ""};
    }
    if (spinning == 0) {
        return Finding{
            "Warning", fmt::format("Found {} fan(s), none is spinning", sensors.fans.size()) + lines,
            "Check that the fans spin: they may stop while the machine is cool, or no fan is connected", ""};
    }
    return Finding{"OK", fmt::format("Found {} cooling device(s)", spinning) + lines, "", ""};
}

}  // namespace pexlo::components::linux_power

namespace pexlo::components {

void linux_check_power_adapter() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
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
        const auto suffix = first ? std::string() : " (" + battery.name + ")";
        first = false;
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
        const auto maker = probe::trim(battery.manufacturer + " " + battery.model);
        if (!maker.empty()) platform::say("   Model: " + maker);
    }
}

void linux_check_temperature_and_cooling() {
    using namespace linux_power;
    const auto sensors = read_sensors();
    if (sensors.unchecked) {
        print_not_checked("Temperature", *sensors.unchecked);
        print_not_checked("Cooling System", *sensors.unchecked);
        return;
    }
    const auto temperature = temperature_finding(sensors);
    if (temperature.status == NOT_CHECKED) {
        print_not_checked("Temperature", *sensors.temperature_failure);
    } else {
        print_status("Temperature", temperature.status, temperature.details, temperature.advice);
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
    return {finding.status, finding.quick.empty() ? finding.details : finding.quick};
}

Verdict linux_quick_battery() {
    using namespace linux_power;
    const auto supplies = read_power_supplies();
    if (supplies.unchecked) return {not_checked(supplies.unchecked->reason), supplies.unchecked->advice};
    if (supplies.batteries.empty()) return {"Not Present", "Desktop system or no battery"};
    const auto& battery = supplies.batteries.front();
    if (!battery.percent) {
        const auto unreported = level_unreported(battery);
        return {not_checked(unreported.reason), unreported.advice};
    }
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
    if (finding.status == NOT_CHECKED) {
        return {not_checked(sensors.temperature_failure->reason), sensors.temperature_failure->advice};
    }
    return {finding.status, finding.quick};
}

}  // namespace pexlo::components

namespace pexlo::technical::linux_power_sections {

using namespace components::linux_power;

struct Attribute {
    const char* name;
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

void add_supply(Details& details, const std::string& name) {
    const auto folder = platform::machine_path(POWER_SUPPLY_FOLDER, name);
    details.add("Supply: " + name + " (" + folder + ")");
    for (const auto& attribute : SUPPLY_ATTRIBUTES) {
        const auto read = platform::read_machine_file(platform::machine_path(folder, attribute.name));
        if (read.ok()) {
            details.add(fmt::format("  {}: {}{}", attribute.name, probe::trim(read.text), attribute.unit));
        } else if (read.status != platform::FileRead::Status::NotFound) {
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

std::string time_remaining(const PowerSupplies& supplies, const BatteryReading& battery) {
    if (const auto seconds = battery.seconds_left()) return hours_minutes(*seconds);
    if (supplies.plugged().value_or(false)) return "Unlimited (on mains power)";
    return "Unknown";
}

std::string yes_no(std::optional<bool> value) {
    if (!value) return "Unknown";
    return *value ? "Yes" : "No";
}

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
        details.add(fmt::format("Health: {}% of design capacity ({})", components::figure_text(*health),
                                health_status(*health)));
    } else {
        details.add("Health: Not checked: " + capacity_unreported(battery).reason);
    }
    details.add(battery.cycle_count ? fmt::format("Cycle count: {}", *battery.cycle_count)
                                    : std::string("Cycle count: not reported by the battery"));
    details.add("Voltage: " + value_or_unknown(battery.voltage_now, 1e6, "V"));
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
            if (fan.where == where) details.add("  " + fan_line(fan).substr(fan.chip.size() + 1));
        }
    }
    if (sensors.temperature_failure) {
        details.add("Temperatures: Not checked: " + sensors.temperature_failure->reason);
    }
    if (sensors.fan_failure) details.add("Fans: Not checked: " + sensors.fan_failure->reason);
    details.blank();
    details.add("=== Thermal Zones (/sys/class/thermal) ===");
    bool zones = false;
    for (const auto& reading : sensors.temperatures) {
        if (!reading.where.starts_with("thermal_zone")) continue;
        zones = true;
        auto line = reading.where + ": " + reading.chip + " " + degrees(reading.celsius);
        if (reading.critical) line += ", critical " + degrees(*reading.critical);
        details.add(line);
    }
    if (!zones) {
        details.add(sensors.chips.empty() ? "No thermal zone listed"
                                          : "No thermal zone besides the hwmon sensors");
    }
    details.blank();
    details.add("=== Cooling Devices (/sys/class/thermal) ===");
    if (sensors.coolers.empty()) details.add("No cooling device listed");
    for (const auto& device : sensors.coolers) {
        details.add(fmt::format(
            "{}: {} (state {} of {})", device.where, device.type.empty() ? "(no type)" : device.type,
            device.state ? std::to_string(*device.state) : std::string("unknown"),
            device.max_state ? std::to_string(*device.max_state) : std::string("unknown")));
    }
    details.blank();
    details.add("=== Verdict ===");
    const auto* top = hottest(sensors);
    details.add(top != nullptr ? fmt::format("Hottest: {} ({}): {}", degrees(top->celsius), top->name(),
                                             temperature_status(top->celsius))
                               : std::string("Hottest: no plausible temperature reading"));
}

}  // namespace pexlo::technical
