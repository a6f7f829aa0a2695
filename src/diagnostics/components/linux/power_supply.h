// The power supplies Linux lists in /sys/class/power_supply (adapters and batteries), read through the
// host's machine files. The power checks judge them; the system-wide dump reports the battery.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

// "/sys cannot be listed": a machine whose kernel files cannot be read at all.
Unchecked sysfs_unreadable();

}  // namespace pexlo::components::linux_power
