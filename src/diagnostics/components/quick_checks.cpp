#include "diagnostics/components/component_checks.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/commands.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "platform/host.h"
#include "probe/display.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"
#include "probe/units.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;

Verdict unchecked_verdict(const Unchecked& unchecked) {
    return {not_checked(unchecked.reason), unchecked.advice};
}

}  // namespace

Verdict quick_power_adapter() {
    const auto record = battery_record();
    if (!record) return {"Not Present", "No battery information available"};
    if (record->power_plugged.value_or(false)) return {"OK", "Plugged In"};
    return {"On Battery", fmt::format("Battery Level: {}%", figure_text(record->percent))};
}

Verdict quick_memory() {
    const auto m = metric_value(metrics_facility().virtual_memory(), "memory");
    return {m.percent < 80 ? "OK" : m.percent < 90 ? "Warning" : "Critical",
            fmt::format("Used: {:.1f}GB / {:.1f}GB ({}%)", static_cast<double>(m.used) / probe::BYTES_PER_GIB,
                        static_cast<double>(m.total) / probe::BYTES_PER_GIB, probe::float_text(m.percent))};
}

Verdict quick_wifi() {
    try {
        const auto [code, out] = run_netsh({"wlan", "show", "interfaces"}, 10s);
        if (code == 0 && wifi_connected(out)) {
            const auto ssids = field_values(out, "SSID");
            return {"Connected", "Network: " + (ssids.empty() ? std::string("Unknown") : ssids.front())};
        }
        if (code == 0) return {"Disconnected", "Not connected to any network"};
        return {"Not Available", "WiFi adapter not found"};
    } catch (const ProbeFailure& e) {
        return unchecked_verdict(e.unchecked());
    } catch (const std::exception&) {
        return {"Error", "Unable to check WiFi status"};
    }
}

Verdict quick_bluetooth() {
    int found = 0, working = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(text_field(device, "Name"), "bluetooth")) continue;
        ++found;
        if (text_field(device, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} device(s)", working)};
    if (found > 0) return {"Error", "Bluetooth devices found but not working"};
    return {"Not Found", "No Bluetooth hardware detected"};
}

Verdict quick_disk(std::string_view type) {
    const auto read = read_physical_disks();
    const auto& disks = read.disks;
    // Each drive by its own health; the verdict is the worst drive's, and names it.
    const PhysicalDisk* worst = nullptr;
    int worst_rank = -1;
    for (const auto& d : disks) {
        if (d.media_type != type) continue;
        const auto rank = disk_health_rank(d);
        if (rank > worst_rank) {
            worst = &d;
            worst_rank = rank;
        }
    }
    if (worst != nullptr) return {disk_health_status(*worst), fmt::format("{} - {:.0f}GB", worst->name, worst->size_gb)};
    if (read.unchecked) return unchecked_verdict(*read.unchecked);
    std::set<std::string> types;
    for (const auto& d : disks) {
        if (!d.media_type.empty()) types.insert(d.media_type);
    }
    if (!types.empty()) return {"Not Present", fmt::format("No {} installed (system uses {})", type, fmt::join(types, ", "))};
    return {"Not Found", fmt::format("No {} detected", type)};
}

Verdict quick_battery() {
    const auto record = battery_record();
    if (!record) return {"Not Present", "Desktop system or no battery"};
    const double p = record->percent;
    auto details = fmt::format("Level: {}%", figure_text(p));
    if (record->power_plugged.value_or(false)) details += " (Charging)";
    return {p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical", details};
}

Verdict quick_temperature() {
    // The hottest zone decides: a cool first zone must not hide a hot processor.
    std::optional<double> reading;
    bool denied = false;
    std::optional<Unchecked> unchecked;
    try {
        const auto done = run_powershell(std::string(ACPI_TEMPERATURE_SCRIPT), 15s);
        if (done.exit_code == 0 && !probe::trim(done.out).empty()) {
            for (const auto& zone : json_records(done.out)) {
                const auto t = probe::number_of(zone.value("TemperatureC", Json()));
                if (t && *t > 0 && *t < 120 && (!reading || *t > *reading)) reading = t;
            }
        }
        if (!probe::trim(done.err).empty() && probe::icontains(done.err, "denied")) denied = true;
    } catch (const std::exception& e) {
        if (probe::icontains(e.what(), "denied")) denied = true;
        else if (const auto* failure = dynamic_cast<const ProbeFailure*>(&e)) unchecked = failure->unchecked();
    }
    if (!reading && WMI_AVAILABLE()) {
        try {
            const auto zones = perf_thermal_zones();
            if (const auto* hottest = hottest_zone(zones)) reading = hottest->second;
        } catch (const ProbeFailure& e) {
            if (!unchecked) unchecked = e.unchecked();
        } catch (const std::exception&) {
            // no reading from the counter either
        }
    } else if (!reading && !unchecked) {
        unchecked = wmi_unavailable();
    }
    if (reading) {
        const double t = *reading;
        return {t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot", fmt::format("Temperature: {:.1f}\u00b0C", t)};
    }
    if (denied && !is_admin()) {
        return {not_checked("temperature sensors need administrator rights"), "Run as Administrator to read temperature sensors"};
    }
    if (denied) {
        return {not_checked("temperature access blocked by system policy"),
                "Ask the administrator of this computer to allow reading the temperature sensors"};
    }
    if (unchecked) return unchecked_verdict(*unchecked);
    return {"Not Available", "Temperature sensors not accessible"};
}

Verdict quick_cpu_usage() {
    const double c = metric_value(metrics_facility().cpu_percent(100ms), "processor load");
    return {c < 70 ? "Normal" : c < 90 ? "High" : "Critical", "CPU Usage: " + probe::float_text(c) + "%"};
}

Verdict quick_input(std::string_view word, std::initializer_list<std::string_view> classes) {
    int found = 0, working = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(text_field(device, "Name"), word)) continue;
        const auto pnp_class = text_field(device, "PNPClass");
        if (std::find(classes.begin(), classes.end(), pnp_class) == classes.end()) continue;
        ++found;
        if (text_field(device, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} device(s)", working)};
    if (found > 0) return {"Error", "Devices found but not working"};
    return {"Not Found", "No devices detected"};
}

Verdict quick_display() {
    for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
        if (text_field(adapter, "Status") != "OK") continue;
        const auto h = text_field(adapter, "CurrentHorizontalResolution");
        const auto v = text_field(adapter, "CurrentVerticalResolution");
        const auto name = text_field(adapter, "Name");
        if (h.empty() || v.empty()) return {"OK", name + " - Unknown resolution"};
        return {"OK", fmt::format("{} - {}x{}", name, h, v)};
    }
    return {"Error", "Display issues detected"};
}

Verdict quick_usb() {
    int working = 0;
    for (const auto& hub : wmi_query("SELECT * FROM Win32_USBHub")) {
        if (text_field(hub, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} working USB hub(s)", working)};
    return {"Warning", "USB hubs detected but may have issues"};
}

Verdict quick_network() {
    try {
        const auto adapters = get_ethernet_adapters();
        if (adapters.empty()) return {"Not Present", "No wired Ethernet adapter present"};
        const auto any = [&](std::string_view status) {
            return std::any_of(adapters.begin(), adapters.end(), [&](const auto& a) { return a.status == status; });
        };
        if (any("Up")) return {"Connected", "Ethernet connection active"};
        if (any("Disconnected") && wifi_link_up()) return {"Not In Use", "Cable unplugged; Wi-Fi is connected"};
        if (any("Disconnected")) return {"Disconnected", "Cable unplugged"};
        if (any("Disabled")) return {"Disabled", "Ethernet adapter disabled"};
        std::vector<std::string> statuses;
        for (const auto& a : adapters) statuses.push_back(a.status);
        return {"Warning", fmt::format("Ethernet status: {}", fmt::join(statuses, ", "))};
    } catch (const ProbeFailure& e) {
        return unchecked_verdict(e.unchecked());
    } catch (const std::exception&) {
        return {"Error", "Network check failed"};
    }
}

Verdict quick_audio() {
    try {
        const auto done = run({"sc", "query", "AudioSrv"}, 5s);
        if (done.exit_code == 0 && probe::contains(done.out, "RUNNING")) {
            int working = 0;
            for (const auto& device : wmi_query("SELECT * FROM Win32_SoundDevice")) {
                if (text_field(device, "Status") == "OK") ++working;
            }
            if (working > 0) return {"OK", fmt::format("Found {} working audio device(s)", working)};
            return {"Warning", "Audio service running but no devices found"};
        }
        if (done.exit_code == 0) return {"Warning", "Windows Audio Service not running"};
        return {"Error", "Unable to check audio service"};
    } catch (const ProbeFailure& e) {
        return unchecked_verdict(e.unchecked());
    } catch (const std::exception&) {
        return {"Error", "Audio check failed"};
    }
}

Verdict quick_camera() {
    try {
        int working = 0;
        std::optional<Completed> done;
        try {
            done = run_powershell(std::string(CAMERA_CLASS_SCRIPT), 15s);
        } catch (const ProbeFailure&) {
            // WMI is asked instead
        }
        if (done && done->exit_code == 0 && !probe::trim(done->out).empty()) {
            for (const auto& item : json_records(done->out)) {
                const bool real = !is_virtual_camera(text_field(item, "FriendlyName"));
                if (real && text_field(item, "Status") == "OK") ++working;
            }
        } else {
            for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
                const auto name = text_field(device, "Name");
                if (name.empty() || text_field(device, "Status") != "OK" || is_virtual_camera(name)) continue;
                if (probe::icontains(name, "camera") || probe::icontains(name, "webcam")) ++working;
            }
        }
        if (working > 0) return {"OK", fmt::format("Found {} working physical camera(s)", working)};
        return {"Not Found", "No physical cameras detected"};
    } catch (const ProbeFailure& e) {
        return unchecked_verdict(e.unchecked());
    } catch (const std::exception&) {
        return {"Error", "Camera check failed"};
    }
}

Verdict quick_gpu() {
    try {
        std::vector<std::string> names;
        for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
            const auto name = text_field(adapter, "Name");
            if (!name.empty() && text_field(adapter, "Status") == "OK") names.push_back(name);
        }
        if (names.empty()) return {"Error", "No working graphics devices found"};
        std::vector<std::string> brands;
        for (std::size_t i = 0; i < names.size() && i < 2; ++i) {
            const auto words = probe::split_words(names[i]);
            const std::string brand = words.empty() ? std::string() : std::string(words.front());
            if (std::find(brands.begin(), brands.end(), brand) == brands.end()) brands.push_back(brand);
        }
        return {"OK", fmt::format("Found {} GPU(s): {}", names.size(), fmt::join(brands, ", "))};
    } catch (const ProbeFailure& e) {
        return unchecked_verdict(e.unchecked());
    } catch (const std::exception&) {
        return {"Error", "GPU check failed"};
    }
}

}  // namespace pexlo::components
