// Battery and temperature sensors from sysfs.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/linux/linux_metrics.h"
#include "platform/text.h"

namespace pexlo::platform {
namespace {

namespace fs = std::filesystem;

std::string trimmed(MetricResult<std::string> text) {
    return text ? trim(text.figure) : std::string();
}

// A missing file is NotPresent; an unreadable one, or one without a number, Failed.
MetricResult<double> number_file(const fs::path& file) {
    auto content = read_kernel_file(file);
    if (!content) return content.missing();
    const auto text = trimmed(std::move(content));
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    return metric_failure(file.string() + " holds no number: \"" + text + "\"");
}

// The first failure of a list of reads, to tell why a figure is missing.
void note_failure(std::string& first, const MetricResult<double>& read) {
    if (first.empty() && read.failed()) first = read.error_text;
}


// Entries of a folder whose names start with prefix, in natural order. A folder that exists but cannot
// be listed sets failure to a text that says so; a missing one is simply empty.
std::vector<fs::path> entries(const fs::path& folder, const std::string& prefix,
                              std::string* failure = nullptr) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) == 0) found.push_back(it->path());
    }
    if (ec && failure != nullptr && failure->empty() && ec != std::errc::no_such_file_or_directory &&
        ec != std::errc::not_a_directory) {
        *failure = "cannot list " + folder.string() + ": " + ec.message();
    }
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return natural_less(a.filename().string(), b.filename().string());
    });
    return found;
}

using SensorGroups = std::vector<std::pair<std::string, std::vector<Temperature>>>;

void add_reading(SensorGroups& groups, const std::string& name, Temperature reading) {
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == name; });
    if (it == groups.end()) it = groups.insert(groups.end(), {name, {}});
    it->second.push_back(std::move(reading));
}

// The temp*_input files of one hwmon chip; some drivers keep them in a "device" subfolder.
void read_hwmon_chip(const fs::path& chip, SensorGroups& groups, std::string& failure) {
    const auto name = trimmed(read_kernel_file(chip / "name"));
    if (name.empty()) return;
    for (const auto& folder : {chip, chip / "device"}) {
        for (const auto& input : entries(folder, "temp")) {
            const auto file = input.filename().string();
            const auto underscore = file.find('_');
            if (underscore == std::string::npos || file.substr(underscore) != "_input") continue;
            const auto base = folder / file.substr(0, underscore);
            const auto current = number_file(input);
            note_failure(failure, current);
            if (!current) continue;
            Temperature reading;
            reading.label = trimmed(read_kernel_file(base.string() + "_label"));
            reading.current = *current / 1000.0;
            if (const auto high = number_file(base.string() + "_max")) reading.high = *high / 1000.0;
            if (const auto critical = number_file(base.string() + "_crit"))
                reading.critical = *critical / 1000.0;
            add_reading(groups, name, std::move(reading));
        }
    }
}

void read_thermal_zone(const fs::path& zone, SensorGroups& groups,
                       const std::vector<std::string>& hwmon_names, std::string& failure) {
    const auto type = trimmed(read_kernel_file(zone / "type"));
    const auto current = number_file(zone / "temp");
    note_failure(failure, current);
    // A zone of the same name as an hwmon chip is that chip seen a second time.
    if (type.empty() || !current ||
        std::find(hwmon_names.begin(), hwmon_names.end(), type) != hwmon_names.end()) {
        return;
    }
    Temperature reading;
    reading.current = *current / 1000.0;
    for (const auto& trip : entries(zone, "trip_point_")) {
        const auto file = trip.filename().string();
        const auto suffix = file.rfind("_type");
        if (suffix == std::string::npos || suffix + 5 != file.size()) continue;
        const auto kind = trimmed(read_kernel_file(trip));
        const auto temp = number_file(zone / (file.substr(0, suffix) + "_temp"));
        if (!temp) continue;
        if (kind == "critical") reading.critical = *temp / 1000.0;
        if (kind == "high" || kind == "hot") reading.high = reading.high.value_or(*temp / 1000.0);
    }
    add_reading(groups, type, std::move(reading));
}

}  // namespace

MetricResult<Battery> LinuxMetrics::sensors_battery() {
    const auto supplies = path("sys/class/power_supply");
    std::optional<fs::path> battery;
    bool mains_seen = false;
    bool mains_online = false;
    std::string failure;
    const auto listed = entries(supplies, "", &failure);
    if (!failure.empty()) return metric_failure(failure);
    for (const auto& supply : listed) {
        const auto type = trimmed(read_kernel_file(supply / "type"));
        if (type == "Battery") {
            // Batteries of a mouse or headset have the scope "Device"; they do not power the machine.
            if (!battery && trimmed(read_kernel_file(supply / "scope")) != "Device") battery = supply;
        } else if (type == "Mains" || type == "USB" || type == "USB_C" || type == "USB_PD") {
            if (const auto online = number_file(supply / "online")) {
                mains_seen = true;
                mains_online = mains_online || *online == 1;
            }
        }
    }
    if (!battery) return not_present();
    const auto& root = *battery;

    // Energy (µWh, µW) or charge (µAh, µA), never mixed.
    auto now = number_file(root / "energy_now");
    auto full = number_file(root / "energy_full");
    auto rate = number_file(root / "power_now");
    if (!now || !full) {
        now = number_file(root / "charge_now");
        full = number_file(root / "charge_full");
        rate = number_file(root / "current_now");
    }
    Battery result;
    if (now && full) {
        result.percent = *full > 0 ? 100.0 * *now / *full : 0.0;
    } else if (const auto capacity = number_file(root / "capacity")) {
        result.percent = *capacity;
    } else {
        // A battery that does not tell its charge: say which read failed, if one did.
        for (const char* file : {"capacity", "energy_now", "energy_full", "charge_now", "charge_full"}) {
            note_failure(failure, number_file(root / file));
        }
        if (failure.empty())
            failure = root.string() + " tells no charge (no capacity, energy_now or charge_now)";
        return metric_failure(failure);
    }
    // Worn cells report a charge above their last full charge.
    result.percent = std::clamp(result.percent, 0.0, 100.0);

    const auto status = lower(trimmed(read_kernel_file(root / "status")));
    if (mains_seen) {
        result.power_plugged = mains_online;
    } else if (status == "discharging") {
        result.power_plugged = false;
    } else if (status == "charging" || status == "full") {
        result.power_plugged = true;
    }

    if (result.power_plugged.value_or(false)) {
        result.seconds_left = Battery::POWER_TIME_UNLIMITED;
    } else if (const auto minutes = number_file(root / "time_to_empty_now"); minutes && *minutes > 0) {
        result.seconds_left = static_cast<std::int64_t>(*minutes * 60);
    } else if (now && rate && *rate > 0) {
        result.seconds_left = static_cast<std::int64_t>(*now / *rate * 3600);
    } else {
        result.seconds_left = Battery::POWER_TIME_UNKNOWN;
    }
    return result;
}

MetricResult<SensorTemperatures> LinuxMetrics::sensors_temperatures() {
    SensorGroups groups;
    std::string failure;
    for (const auto& chip : entries(path("sys/class/hwmon"), "hwmon", &failure)) {
        read_hwmon_chip(chip, groups, failure);
    }
    std::vector<std::string> hwmon_names;
    for (const auto& group : groups) hwmon_names.push_back(group.first);
    for (const auto& zone : entries(path("sys/class/thermal"), "thermal_zone", &failure)) {
        read_thermal_zone(zone, groups, hwmon_names, failure);
    }
    // Some readings are an answer even when a sensor failed; none and a failure is the failure.
    if (!groups.empty()) return groups;
    if (!failure.empty()) return metric_failure(failure);
    return not_present();
}

}  // namespace pexlo::platform
