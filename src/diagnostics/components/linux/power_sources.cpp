// The readers of power_sources.h: /sys/class/power_supply, /sys/class/hwmon and /sys/class/thermal through
// the host's machine files.
#include "diagnostics/components/linux/power_sources.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "platform/machine_files.h"
#include "platform/text.h"
#include "probe/text.h"

namespace pexlo::components::linux_power {

using platform::FileRead;

// --- Reading sysfs attributes ---------------------------------------------------------------------------

std::optional<double> number_in(std::string_view text) {
    // from_chars neither skips leading blanks nor tolerates trailing ones, so the text is trimmed
    // first; a line end left in place would fail the check for a fully used text below.
    text = probe::trim_view(text);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "42" passes, while "42 mV" stops early and gives nullopt,
    // as does an empty text.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An attribute as a number; nullopt when absent or no number. A read that failed is kept in failure
// (the first one), so that a reading missing for that reason is "not checked", not absent.
std::optional<double> number_at(const std::string& path, std::optional<Unchecked>& failure) {
    const auto read = platform::read_machine_file(path);
    if (!read.ok()) {
        // A missing attribute is normal, since drivers differ in what they offer, so it leaves
        // failure untouched. A failure kept from an earlier call is not overwritten, which lets a
        // caller pass the same variable through several reads.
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

// For attributes whose absence needs no explanation: a failed read and a missing file both end as
// nullopt.
std::optional<double> number_at(const std::string& path) {
    std::optional<Unchecked> ignored;
    return number_at(path, ignored);
}


// Takes its own copy to sort, so the caller's listing stays as it was. Numbers inside names count
// as numbers: hwmon2 comes before hwmon10.
std::vector<std::string> natural_order(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return platform::natural_less(a, b); });
    return names;
}

// The number of "{prefix}{N}{suffix}", or nullopt for any other name ("temp3_input" -> 3).
std::optional<int> numbered(std::string_view name, std::string_view prefix, std::string_view suffix) {
    // The size test refuses a name without digits, such as "temp_input" (4 + 6 characters, size
    // 10). It also keeps the length computed below from wrapping around when prefix and suffix
    // would overlap in a short name.
    if (!name.starts_with(prefix) || !name.ends_with(suffix) ||
        name.size() <= prefix.size() + suffix.size()) {
        return std::nullopt;
    }
    const auto digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Anything but a number between prefix and suffix, or one too large for int, means the name is
    // not of this pattern.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return n;
}

// --- Power supplies --------------------------------------------------------------------------------------

std::optional<double> BatteryReading::health_percent() const {
    // A design capacity of zero would divide by zero. The result is not capped, so a battery whose
    // full charge exceeds its design reads above 100. Example: 41,230,000 of 50,000,000 gives
    // 824.6, rounded to 825, so 82.5 percent.
    if (!full || !design || *design <= 0) return std::nullopt;
    // One decimal: the verdict judges the figure it shows.
    return std::round(*full / *design * 1000) / 10;
}

std::optional<long long> BatteryReading::seconds_left() const {
    // The rate must be positive, as it is the divisor; read_battery has already removed its sign.
    if (!probe::iequals(status, "Discharging") || !now || !rate || *rate <= 0) return std::nullopt;
    // Amount over rate gives hours whichever unit family was read, because both values come from
    // the same one. Example: 30,000,000 µWh at 12,000,000 µW is 2.5 hours, so 9000 seconds.
    return std::llround(*now / *rate * 3600);
}

// Adapters are asked before batteries. One adapter online settles it at once, while an offline one
// is only remembered, as a later adapter may be online.
std::optional<bool> PowerSupplies::plugged() const {
    bool told = false;
    for (const auto& adapter : adapters) {
        // An adapter whose state could not be read says neither yes nor no, so it must not count
        // as offline.
        if (!adapter.online) continue;
        if (*adapter.online) return true;
        told = true;
    }
    // At least one adapter reported offline and none online: this outranks whatever the batteries
    // say.
    if (told) return false;
    // The first battery with a telling status decides; "Unknown" or an empty status passes the
    // question to the next one.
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
    // The first failed read of the charge level's attributes, to tell why a level is missing.
    std::optional<Unchecked> failure;
    // Reads through level_at share one failure, which may end up in unreadable. The other lambda
    // drops its failures, so an unreadable cycle count or voltage is never given as the reason for
    // a missing charge level.
    const auto level_at = [&](const char* attribute) {
        return number_at(platform::machine_path(folder, attribute), failure);
    };
    const auto at = [&](const char* attribute) {
        return number_at(platform::machine_path(folder, attribute));
    };
    battery.now = level_at("energy_now");
    battery.full = level_at("energy_full");
    // One energy figure is enough to choose the energy family for all four values. Filling a gap
    // from the charge_* files would mix µWh with µAh and make the ratios in health_percent() and
    // seconds_left() meaningless.
    if (battery.now || battery.full) {
        battery.design = at("energy_full_design");
        battery.rate = at("power_now");
    } else {
        // Both now and full are empty here, so the charge reads replace nothing. The flag tells
        // users of the four values which units they hold.
        battery.charge_units = true;
        battery.now = level_at("charge_now");
        battery.full = level_at("charge_full");
        battery.design = at("charge_full_design");
        battery.rate = at("current_now");
    }
    // Some drivers report the draw while discharging as a negative figure.
    if (battery.rate) battery.rate = std::fabs(*battery.rate);
    // The kernel's own percentage is preferred; the ratio of now to full is the fallback. Example:
    // without capacity, 20,000,000 of 50,000,000 gives 40 percent.
    if (const auto capacity = level_at("capacity")) {
        battery.percent = std::clamp(*capacity, 0.0, 100.0);
    } else if (battery.now && battery.full && *battery.full > 0) {
        // Worn cells may report a charge above their last full charge.
        battery.percent = std::clamp(*battery.now / *battery.full * 100, 0.0, 100.0);
    } else {
        // Set only when no percentage could be obtained, so a failed read that the fallback made
        // up for is not reported. It stays empty when the attributes were merely absent.
        battery.unreadable = failure;
    }
    if (const auto cycles = at("cycle_count")) {
        battery.cycle_count = std::llround(*cycles);
    }
    battery.voltage_now = at("voltage_now");
    battery.technology = platform::machine_text(folder + "/technology");
    battery.manufacturer = platform::machine_text(folder + "/manufacturer");
    battery.model = platform::machine_text(folder + "/model_name");
    return battery;
}

// The prefix test also accepts the kernel's longer USB types, such as "USB_C" and "USB_PD".
bool is_adapter_type(std::string_view type) {
    return type == "Mains" || type.starts_with("USB") || type == "Wireless";
}

PowerSupplies read_power_supplies() {
    PowerSupplies supplies;
    // Tested before the class folder, because without /sys that folder would be missing too and
    // the machine would wrongly seem to have no power supplies.
    if (platform::machine_folder_names("/sys").empty()) {
        supplies.unchecked = sysfs_unreadable();
        return supplies;
    }
    const auto listing = platform::list_machine_folder(POWER_SUPPLY_FOLDER);
    // No class folder: the kernel knows no power supply.
    if (listing.status == platform::DirectoryListing::Status::NotFound) return supplies;
    // The folder is there but could not be listed, which is "not checked" rather than an empty
    // result.
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        supplies.unchecked = folder_unreadable(POWER_SUPPLY_FOLDER, listing);
        return supplies;
    }
    // Names are stored before any filtering, so supplies skipped below, or of a type that is
    // neither battery nor adapter, still appear here.
    supplies.names = natural_order(listing.names);
    for (const auto& name : supplies.names) {
        const auto folder = platform::machine_path(POWER_SUPPLY_FOLDER, name);
        const auto type = platform::machine_text(folder + "/type");
        if (type == "Battery") {
            // A mouse's or headset's battery has the scope "Device"; an empty battery bay is not present.
            if (platform::machine_text(folder + "/scope") == "Device") continue;
            // Only an explicit "0" drops the battery; a driver without this attribute keeps it.
            if (platform::machine_text(folder + "/present") == "0") continue;
            supplies.batteries.push_back(read_battery(folder, name));
        } else if (is_adapter_type(type)) {
            Adapter adapter{name, type, std::nullopt};
            // Without a readable number online stays empty, which plugged() treats as unknown. Any
            // nonzero value counts as online.
            if (const auto online = number_at(folder + "/online")) adapter.online = *online != 0;
            supplies.adapters.push_back(std::move(adapter));
        }
    }
    return supplies;
}

// --- Temperatures and fans -------------------------------------------------------------------------------

double tenths(double millidegrees) {
    // Example: 45,678 millidegrees become 456.78, rounded to 457, so 45.7 degrees.
    return std::round(millidegrees / 100) / 10;
}

// Used for limits, which are optional: a failed read leaves the limit empty and is not noted.
std::optional<double> degrees_at(const std::string& path) {
    const auto value = number_at(path);
    return value ? std::optional<double>(tenths(*value)) : std::nullopt;
}

// Each reading has its own failure variable; this folds it into the one kept for the whole run,
// where the first failure stays.
void note(std::optional<Unchecked>& first, const std::optional<Unchecked>& failure) {
    if (!first && failure) first = failure;
}

void read_hwmon_chip(Sensors& sensors, const std::string& where) {
    const auto chip_folder = platform::machine_path(HWMON_FOLDER, where);
    const auto chip = platform::machine_text(chip_folder + "/name");
    // Recorded even if the chip yields no readings, since read_thermal_class compares zone types
    // with these names.
    sensors.chips.emplace_back(where, chip);
    // Older drivers keep their attributes in the device's folder.
    for (const auto& folder : {chip_folder, chip_folder + "/device"}) {
        const auto names = natural_order(platform::machine_folder_names(folder));
        bool found = false;
        for (const auto& file : names) {
            if (const auto n = numbered(file, "temp", "_input")) {
                // Set before the read, so an input that exists but cannot be read still marks this
                // folder as the one holding the attributes.
                found = true;
                std::optional<Unchecked> failure;
                const auto value = number_at(platform::machine_path(folder, file), failure);
                note(sensors.temperature_failure, failure);
                if (!value) continue;
                // The sibling files share the number: "temp3_input" leads to "temp3_label",
                // "temp3_max" and "temp3_crit".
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
                // fault stays false when the driver offers no such file.
                if (const auto fault = number_at(base + "_fault")) fan.fault = *fault != 0;
                sensors.fans.push_back(std::move(fan));
            }
        }
        // Inputs found in the chip's folder end the search, so the device's folder cannot add the
        // same chip's readings again.
        if (found) break;
    }
}

// Must run after the hwmon chips are read, as it relies on sensors.chips to recognise zones
// already covered.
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
            // The label is left empty on purpose: name() then shows the folder, as in "acpitz
            // (thermal_zone0)", which tells zones of the same type apart.
            TemperatureReading reading{
                type.empty() ? std::string("thermal zone") : type, where, "", tenths(*value), {}, {}};
            for (const auto& file : platform::machine_folder_names(folder)) {
                // A trip point's type and temperature are separate files joined by number:
                // "critical" in trip_point_2_type makes trip_point_2_temp the critical limit.
                const auto trip = numbered(file, "trip_point_", "_type");
                if (!trip || platform::machine_text(platform::machine_path(folder, file)) != "critical") {
                    continue;
                }
                reading.critical =
                    degrees_at(platform::machine_path(folder, fmt::format("trip_point_{}_temp", *trip)));
            }
            sensors.temperatures.push_back(std::move(reading));
        } else if (where.starts_with("cooling_device")) {
            // A device is listed even when its states cannot be read; they then stay empty rather
            // than zero.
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
        // The folder holds both kinds of reading, so its failure explains missing temperatures and
        // missing fans alike. The thermal zones are still tried afterwards.
        const auto unreadable = folder_unreadable(HWMON_FOLDER, listing);
        note(sensors.temperature_failure, unreadable);
        note(sensors.fan_failure, unreadable);
    }
    read_thermal_class(sensors);
    return sensors;
}

}  // namespace pexlo::components::linux_power
