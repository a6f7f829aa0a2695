#include "diagnostics/components/console_mode.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/commands.h"
#include "diagnostics/components/devices.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "probe/display.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;
using Verdict = std::pair<std::string, std::string>;

constexpr double GIB = 1073741824.0;

std::string field(const Json& record, std::string_view key) {
    return text_field(record, key);
}

platform::Metrics& metrics() {
    return metrics_facility();
}

std::optional<platform::Battery> battery() {
    return battery_record();
}

std::string heading(std::string_view color, std::string_view text) {
    if (!COLORS_ENABLED()) return std::string(text);
    return fmt::format("{}{}{}{}", colors().bold, color, text, colors().end);
}

Verdict power_adapter() {
    const auto record = battery();
    if (!record) return {"Not Detected", "No battery information available"};
    if (record->power_plugged.value_or(false)) return {"OK", "Plugged In"};
    return {"On Battery", fmt::format("Battery Level: {}%", figure_text(record->percent))};
}

Verdict memory() {
    const auto read = metrics().virtual_memory();
    if (!read) throw std::runtime_error(read.reason());
    const auto& m = read.value();
    return {m.percent < 80 ? "OK" : m.percent < 90 ? "Warning" : "Critical",
            fmt::format("Used: {:.1f}GB / {:.1f}GB ({}%)", static_cast<double>(m.used) / GIB,
                        static_cast<double>(m.total) / GIB, probe::float_text(m.percent))};
}

Verdict wifi() {
    try {
        const auto [code, out] = run_netsh({"wlan", "show", "interfaces"}, 10s);
        if (code == 0 && wifi_connected(out)) {
            const auto ssids = field_values(out, "SSID");
            return {"Connected", "Network: " + (ssids.empty() ? std::string("Unknown") : ssids.front())};
        }
        if (code == 0) return {"Disconnected", "Not connected to any network"};
        return {"Not Available", "WiFi adapter not found"};
    } catch (const std::exception&) {
        return {"Error", "Unable to check WiFi status"};
    }
}

Verdict bluetooth() {
    int found = 0, working = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(field(device, "Name"), "bluetooth")) continue;
        ++found;
        if (field(device, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} device(s)", working)};
    if (found > 0) return {"Error", "Bluetooth devices found but not working"};
    return {"Not Found", "No Bluetooth hardware detected"};
}

Verdict disk(std::string_view type) {
    const auto disks = get_physical_disks();
    for (const auto& d : disks) {
        if (d.media_type != type) continue;
        const auto health = probe::upper(d.health_status);
        const auto status = health == "HEALTHY"                           ? "Healthy"
                            : (health == "WARNING" || health == "DEGRADED") ? "Warning"
                                                                            : "Critical";
        return {status, fmt::format("{} - {:.0f}GB", d.name, d.size_gb)};
    }
    std::set<std::string> types;
    for (const auto& d : disks) {
        if (!d.media_type.empty()) types.insert(d.media_type);
    }
    if (!types.empty()) return {"Not Present", fmt::format("No {} installed (system uses {})", type, fmt::join(types, ", "))};
    return {"Not Found", fmt::format("No {} detected", type)};
}

Verdict battery_level() {
    const auto record = battery();
    if (!record) return {"Not Detected", "Desktop system or no battery"};
    const double p = record->percent;
    auto details = fmt::format("Level: {}%", figure_text(p));
    if (record->power_plugged.value_or(false)) details += " (Charging)";
    return {p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical", details};
}

Verdict temperature() {
    std::optional<double> reading;
    bool denied = false;
    try {
        const auto done = run_powershell(std::string(ACPI_TEMPERATURE_SCRIPT), 15s);
        if (done.exit_code == 0 && !probe::trim(done.out).empty()) {
            const auto parsed = Json::parse(done.out);
            const Json* first = parsed.is_array() ? (parsed.empty() ? nullptr : &parsed[0]) : &parsed;
            if (first != nullptr && first->is_object()) {
                const auto t = probe::number_of(first->value("TemperatureC", Json()));
                if (t && *t > 0 && *t < 120) reading = t;
            }
        }
        if (!probe::trim(done.err).empty() && probe::icontains(done.err, "denied")) denied = true;
    } catch (const std::exception& e) {
        if (probe::icontains(e.what(), "denied")) denied = true;
    }
    if (!reading && WMI_AVAILABLE()) {
        try {
            const auto zones = perf_thermal_zones();
            if (!zones.empty()) reading = zones.front().second;
        } catch (const std::exception&) {
            // no reading from the counter either
        }
    }
    if (reading) {
        const double t = *reading;
        return {t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot", fmt::format("Temperature: {:.1f}\u00b0C", t)};
    }
    if (denied && !is_admin()) return {"Admin Required", "Run as Administrator to read temperature sensors"};
    if (denied) return {"Restricted", "Temperature access blocked"};
    return {"Not Available", "Temperature sensors not accessible"};
}

Verdict cpu_usage() {
    const auto read = metrics().cpu_percent(100ms);
    if (!read) throw std::runtime_error(read.reason());
    const double c = *read;
    return {c < 70 ? "Normal" : c < 90 ? "High" : "Critical", "CPU Usage: " + probe::float_text(c) + "%"};
}

Verdict input(std::string_view word, std::initializer_list<std::string_view> classes) {
    int found = 0, working = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(field(device, "Name"), word)) continue;
        const auto pnp_class = field(device, "PNPClass");
        if (std::find(classes.begin(), classes.end(), pnp_class) == classes.end()) continue;
        ++found;
        if (field(device, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} device(s)", working)};
    if (found > 0) return {"Error", "Devices found but not working"};
    return {"Not Found", "No devices detected"};
}

Verdict display() {
    for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
        if (field(adapter, "Status") != "OK") continue;
        const auto h = field(adapter, "CurrentHorizontalResolution");
        const auto v = field(adapter, "CurrentVerticalResolution");
        const auto name = field(adapter, "Name");
        if (h.empty() || v.empty()) return {"OK", name + " - Unknown resolution"};
        return {"OK", fmt::format("{} - {}x{}", name, h, v)};
    }
    return {"Error", "Display issues detected"};
}

Verdict usb() {
    int working = 0;
    for (const auto& hub : wmi_query("SELECT * FROM Win32_USBHub")) {
        if (field(hub, "Status") == "OK") ++working;
    }
    if (working > 0) return {"OK", fmt::format("Found {} working USB hub(s)", working)};
    return {"Warning", "USB hubs detected but may have issues"};
}

Verdict network() {
    try {
        const auto adapters = get_ethernet_adapters();
        if (adapters.empty()) return {"Not Present", "No wired Ethernet adapter present"};
        const auto any = [&](std::string_view status) {
            return std::any_of(adapters.begin(), adapters.end(), [&](const auto& a) { return a.status == status; });
        };
        if (any("Up")) return {"Connected", "Ethernet connection active"};
        if (any("Disconnected")) return {"Disconnected", "Cable unplugged"};
        if (any("Disabled")) return {"Disabled", "Ethernet adapter disabled"};
        std::vector<std::string> statuses;
        for (const auto& a : adapters) statuses.push_back(a.status);
        return {"Warning", fmt::format("Ethernet status: {}", fmt::join(statuses, ", "))};
    } catch (const std::exception&) {
        return {"Error", "Network check failed"};
    }
}

Verdict audio() {
    try {
        const auto done = run({"sc", "query", "AudioSrv"}, 5s);
        if (done.exit_code == 0 && probe::contains(done.out, "RUNNING")) {
            int working = 0;
            for (const auto& device : wmi_query("SELECT * FROM Win32_SoundDevice")) {
                if (field(device, "Status") == "OK") ++working;
            }
            if (working > 0) return {"OK", fmt::format("Found {} working audio device(s)", working)};
            return {"Warning", "Audio service running but no devices found"};
        }
        if (done.exit_code == 0) return {"Warning", "Windows Audio Service not running"};
        return {"Error", "Unable to check audio service"};
    } catch (const std::exception&) {
        return {"Error", "Audio check failed"};
    }
}

Verdict camera() {
    try {
        int working = 0;
        const auto done = run_powershell(std::string(CAMERA_CLASS_SCRIPT), 15s);
        if (done.exit_code == 0 && !probe::trim(done.out).empty()) {
            for (const auto& item : json_records(done.out)) {
                if (!is_virtual_camera(field(item, "FriendlyName")) && field(item, "Status") == "OK") ++working;
            }
        } else {
            for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
                const auto name = field(device, "Name");
                if (name.empty() || field(device, "Status") != "OK" || is_virtual_camera(name)) continue;
                if (probe::icontains(name, "camera") || probe::icontains(name, "webcam")) ++working;
            }
        }
        if (working > 0) return {"OK", fmt::format("Found {} working physical camera(s)", working)};
        return {"Not Found", "No physical cameras detected"};
    } catch (const std::exception&) {
        return {"Error", "Camera check failed"};
    }
}

Verdict gpu() {
    try {
        std::vector<std::string> names;
        for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
            const auto name = field(adapter, "Name");
            if (!name.empty() && field(adapter, "Status") == "OK") names.push_back(name);
        }
        if (names.empty()) return {"Error", "No working graphics devices found"};
        std::vector<std::string> brands;
        for (std::size_t i = 0; i < names.size() && i < 2; ++i) {
            const auto words = probe::split_words(names[i]);
            const std::string brand = words.empty() ? std::string() : std::string(words.front());
            if (std::find(brands.begin(), brands.end(), brand) == brands.end()) brands.push_back(brand);
        }
        return {"OK", fmt::format("Found {} GPU(s): {}", names.size(), fmt::join(brands, ", "))};
    } catch (const std::exception&) {
        return {"Error", "GPU check failed"};
    }
}

bool needs_wmi(std::string_view option) {
    static const std::set<std::string_view> WMI_OPTIONS = {"4", "10", "11", "12", "13", "14", "17", "18", "19"};
    return WMI_OPTIONS.contains(option);
}

Verdict quick_check(std::string_view option) {
    if (needs_wmi(option) && !WMI_AVAILABLE()) return {"Unknown", "WMI unavailable"};
    if (option == "1") return power_adapter();
    if (option == "2") return memory();
    if (option == "3") return wifi();
    if (option == "4") return bluetooth();
    if (option == "5") return disk("HDD");
    if (option == "6") return disk("SSD");
    if (option == "7") return battery_level();
    if (option == "8") return temperature();
    if (option == "9") return cpu_usage();
    if (option == "10") return input("keyboard", {"Keyboard", "HIDClass"});
    if (option == "11") return input("touchpad", {"HIDClass", "Mouse"});
    if (option == "12") return input("mouse", {"Mouse", "HIDClass"});
    if (option == "13") return display();
    if (option == "14") return usb();
    if (option == "16") return network();
    if (option == "17") return audio();
    if (option == "18") return camera();
    if (option == "19") return gpu();
    return {"Error", "Invalid option"};
}

std::string now_text() {
    return platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
}

}  // namespace

std::pair<std::string, std::string> run_diagnostic_silent(std::string_view option, std::string_view /*component_name*/) {
    try {
        return quick_check(option);
    } catch (...) {
        return {"Error", "Unexpected error: " + probe::describe_failure(std::current_exception(), {"unknown error", true})};
    }
}

void run_scan_all() {
    const auto& c = colors();
    const auto start = std::chrono::steady_clock::now();
    const int n = static_cast<int>(SCAN_ITEMS.size());
    platform::say(heading(c.blue, "\n=== COMPREHENSIVE HARDWARE SCAN ==="));
    platform::say(fmt::format("Scanning {} hardware components...\n", n));

    print_progress_bar(0, n, "Initializing scan");
    std::this_thread::sleep_for(300ms);
    struct Record {
        std::string_view label;
        std::string status, details;
    };
    std::vector<Record> records;
    for (int i = 1; i <= n; ++i) {
        const auto& item = SCAN_ITEMS[static_cast<std::size_t>(i - 1)];
        print_progress_bar(i, n, fmt::format("Scanning {}", item.label));
        std::this_thread::sleep_for(100ms);
        try {
            auto [status, details] = run_diagnostic_silent(item.option, item.label);
            records.push_back({item.label, std::move(status), std::move(details)});
        } catch (const std::exception& e) {
            records.push_back({item.label, "Error", std::string("Scan failed: ") + e.what()});
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    platform::say("");
    platform::say(heading(c.green, "\n=== SCAN COMPLETE ==="));
    platform::say(fmt::format("Scanned {} components in {:.1f} seconds", n, seconds));
    platform::say("Scan completed at: " + now_text());

    platform::say(heading("", "\n=== HARDWARE STATUS SUMMARY ==="));
    for (const auto& record : records) {
        const auto level = status_level(record.status);
        // Output is UTF-8 throughout, so the symbol markers can always be written.
        platform::say(fmt::format("{} {}: {}", level_marker(level), colored(c.bold, fmt::format("{:<20}", record.label)),
                                  colored(level_color(level), record.status)));
        if (!record.details.empty()) platform::say("   " + record.details);
    }

    platform::say("\nRecommendations:");
    platform::say("\u2022 Review any components marked with \u26a0 (Warning) or \u2717 (Error)");
    platform::say("\u2022 For temperature issues, try running as Administrator");
    platform::say("\u2022 Keep system drivers updated for optimal performance");
    platform::say("\u2022 Regular maintenance helps prevent hardware issues");
}

int components_menu(std::istream& in) {
    const auto& c = colors();
    if (!is_windows()) {
        platform::say("This diagnostic tool is designed for Windows systems.");
        return 0;
    }
    platform::say(heading(c.blue, "\n=== PEXLO ==="));
    platform::say("Select component to diagnose:\n");
    for (const auto entry : MENU_ENTRIES) platform::say(entry);
    std::string line;
    while (true) {
        platform::say_raw(colored(c.bold, "\nEnter choice: "));
        platform::flush_output();
        // The end of the input (a closed pipe, end of file) ends the program as "0" would, quietly.
        if (!std::getline(in, line)) {
            platform::say("");
            platform::flush_output();
            return 0;
        }
        const auto choice = probe::trim(line);
        if (choice == "0") {
            platform::say(colored(c.green, "Diagnostic complete."));
            platform::flush_output();
            return 0;
        }
        platform::say("");
        run_diagnostic(choice);
        platform::say("");
        platform::flush_output();
    }
}

}  // namespace pexlo::components
