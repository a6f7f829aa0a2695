// What Linux tells about power and heat: the adapters and batteries of /sys/class/power_supply, the
// temperature and fan readings of /sys/class/hwmon and /sys/class/thermal, read through the host's machine
// files. The power checks judge them; the system-wide dump reports the battery.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/unchecked.h"

namespace pexlo::components::linux_power {

inline constexpr const char* POWER_SUPPLY_FOLDER = "/sys/class/power_supply";

struct Adapter {
    std::string name;  // "AC", "ADP1", "ucsi-source-psy-USBC000:001"
    std::string type;  // "Mains", "USB", ...
    std::optional<bool> online;
};

struct BatteryReading {
    std::string name;    // "BAT0"
    std::string status;  // the kernel's word: "Charging", "Discharging", "Full", "Not charging", "Unknown"
    std::optional<double> percent;
    // Energy in µWh and power in µW (energy_*, power_now), or charge in µAh and current in µA (charge_*,
    // current_now); never mixed.
    bool charge_units = false;
    std::optional<double> now, full, design, rate;
    std::optional<long long> cycle_count;
    std::optional<double> voltage_now;  // µV
    std::string technology, manufacturer, model;
    // Why the charge level is missing, when a read of it failed.
    std::optional<Unchecked> unreadable;

    // The last full charge against the design capacity, in percent; nullopt when either is not reported.
    std::optional<double> health_percent() const;
    // While discharging, from the remaining charge and the present draw; nullopt when they do not tell.
    std::optional<long long> seconds_left() const;
};

struct PowerSupplies {
    // Set when /sys or the folder could not be read: nothing below was checked.
    std::optional<Unchecked> unchecked;
    std::vector<std::string> names;  // every supply listed, in the kernel's numbering order
    std::vector<Adapter> adapters;
    std::vector<BatteryReading> batteries;  // the batteries that power the machine (not a mouse's)

    // Whether mains power feeds the machine: an adapter online, else what the battery's state says;
    // nullopt when nothing tells.
    std::optional<bool> plugged() const;
};

PowerSupplies read_power_supplies();

// --- Temperatures and fans -----------------------------------------------------------------------------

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

// The hwmon chips in the kernel's numbering order, then the thermal zones that are no hwmon chip seen a
// second time, and the thermal cooling devices.
Sensors read_sensors();

// "/sys cannot be listed": a machine whose kernel files cannot be read at all.
Unchecked sysfs_unreadable();

}  // namespace pexlo::components::linux_power
