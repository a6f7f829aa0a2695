/*
 * Runs one component check per option and prints the findings as status lines with optional
 * details and advice. run_diagnostic makes sure start-up has happened, looks the option up in the
 * catalogue and turns whatever escapes a check into one printed error line. The checks read the
 * metrics facility, WMI, or the output of netsh and PowerShell. Because wmi_query throws while the
 * connection is not open, they ask WMI_AVAILABLE before using it. figure_text and
 * perf_thermal_zones also serve the quick checks, which keeps both outputs alike.
 */
#include "diagnostics/components/options.h"

#include <chrono>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/commands.h"
#include "diagnostics/components/component_checks.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/devices.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/display.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;

constexpr double GIB = 1073741824.0;

platform::Metrics& metrics() {
    return metrics_facility();
}

std::string field(const Json& record, std::string_view key) {
    return text_field(record, key);
}

std::optional<platform::Battery> battery() {
    return battery_record();
}

}  // namespace

// An empty record means no battery, so a machine on mains without one reports Not Detected. A
// record whose plug state is unset counts as unplugged and prints the battery level.
void check_power_adapter() {
    const auto record = battery();
    if (!record) {
        print_status("Power Adapter", "Not Detected", "No battery information available");
    } else if (record->power_plugged.value_or(false)) {
        print_status("Power Adapter", "OK", "Status: Plugged In");
    } else {
        print_status("Power Adapter", "On Battery", fmt::format("Battery Level: {}%", figure_text(record->percent)));
    }
}

void check_memory() {
    const auto read = metrics().virtual_memory();
    if (!read) throw std::runtime_error(read.reason());
    const auto& m = read.value();
    const double u = m.percent;
    // Each bound belongs to the higher level: 79.9 is OK, 80 is Warning and 90 is Critical. The
    // advice repeats the same bounds, as does quick_memory, so change them together.
    const auto status = u < 80 ? "OK" : u < 90 ? "Warning" : "Critical";
    const auto advice = u < 80 ? "" : u < 90 ? "Consider closing unnecessary applications" : "High memory usage detected";
    print_status("Memory", status,
                 fmt::format("Used: {:.1f}GB / {:.1f}GB ({}%)", static_cast<double>(m.used) / GIB,
                             static_cast<double>(m.total) / GIB, probe::float_text(u)),
                 advice);
    // The module list is an extra. Without WMI the summary above stands alone, while a query that
    // fails below throws after the summary has been printed.
    if (!WMI_AVAILABLE()) return;
    int n = 0;
    for (const auto& module : wmi_query("SELECT * FROM Win32_PhysicalMemory")) {
        ++n;
        // A capacity that yields no number is shown as 0GB; 8589934592 bytes are shown as 8GB.
        const double capacity = probe::number_of(module.value("Capacity", Json())).value_or(0) / GIB;
        const auto speed = field(module, "Speed");
        platform::say(fmt::format("   Module {}: {:.0f}GB @ {}MHz", n, capacity, speed.empty() ? "Unknown" : speed));
    }
}

void check_wifi() {
    try {
        const auto [code, out] = run_netsh({"wlan", "show", "interfaces"}, 10s);
        // Exit code 0 only says that netsh answered, so its output decides between Connected and
        // Disconnected. A nonzero code is reported as Not Available.
        if (code == 0 && wifi_connected(out)) {
            print_status("WiFi", "Connected");
            for (const auto& ssid : field_values(out, "SSID")) platform::say("   Network: " + ssid);
            for (const auto& signal : field_values(out, "Signal")) platform::say("   Signal: " + signal);
        } else if (code == 0) {
            print_status("WiFi", "Disconnected", "", "Connect to a wireless network");
        } else {
            print_status("WiFi", "Not Available", "", "Check WiFi adapter installation");
        }
    } catch (const std::exception&) {
        print_status("WiFi", "Error", "", "Unable to check WiFi status");
    }
}

void check_bluetooth() {
    if (!WMI_AVAILABLE()) {
        print_status("Bluetooth", "Unknown", "WMI unavailable");
        return;
    }
    int found = 0, working = 0;
    // A matching device counts as found, and also as working if its status is OK. One working
    // device is enough for OK: three found with one working prints a count of 1.
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(field(device, "Name"), "bluetooth")) continue;
        ++found;
        if (field(device, "Status") == "OK") ++working;
    }
    if (working > 0) {
        print_status("Bluetooth", "OK", fmt::format("Found {} device(s)", working));
    } else if (found > 0) {
        print_status("Bluetooth", "Error", "Bluetooth devices found but not working", "Check device drivers");
    } else {
        print_status("Bluetooth", "Not Found", "", "No Bluetooth hardware detected");
    }
}

void check_battery() {
    const auto record = battery();
    if (!record) {
        print_status("Battery", "Not Detected", "Desktop system or no battery");
        return;
    }
    const double p = record->percent;
    // Each bound belongs to the better level: 50 is Good and gets no advice, 49 and 20 are Low, 19
    // is Critical.
    const auto status = p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical";
    const auto advice = p >= 50 ? "" : p >= 20 ? "Consider charging soon" : "Charge immediately";
    auto details = fmt::format("Level: {}%", figure_text(p));
    if (record->power_plugged.value_or(false)) details += " (Charging)";
    print_status("Battery", status, details, advice);
}

namespace {

// Callers pass the details ready-made because their sources differ in decimals. The levels change
// at 70 and 85: 69.9 is Normal, 70 is Warm, 85 is Hot.
void print_temperature(const std::string& label, double t, const std::string& details) {
    const auto status = t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot";
    const auto advice = t < 70 ? "" : t < 85 ? "Check ventilation" : "Clean fans/vents immediately";
    print_status(label, status, details, advice);
}

}  // namespace

// Three temperature sources are tried in turn, a later one only while found is still false. Only
// the PowerShell step can set denied, which chooses the message when no source delivers. The
// cooling part follows whatever the temperature result and prints its own line.
void check_temperature_and_cooling() {
    bool found = false;
    bool denied = false;

    if (WMI_AVAILABLE()) {
        try {
            for (const auto& probe : wmi_query("SELECT * FROM Win32_TemperatureProbe")) {
                // The loop variable shares its name with the probe namespace. A name before :: is
                // looked up among namespaces and types only, so this call still reaches the
                // namespace.
                const auto reading = probe::number_of(probe.value("CurrentReading", Json()));
                if (!reading || *reading == 0) continue;
                // The reading is taken as tenths of a kelvin: 3232 becomes 323.2 K, about 50
                // degrees. The first value strictly between 0 and 150 is printed and ends the
                // search.
                const double t = *reading / 10 - 273.15;
                if (t > 0 && t < 150) {
                    print_temperature("Temperature", t, fmt::format("{:.1f}\u00b0C", t));
                    found = true;
                    break;
                }
            }
        } catch (const std::exception&) {
            // the next probe is tried
        }
    }

    if (!found) {
        try {
            const auto done = run_powershell(std::string(ACPI_TEMPERATURE_SCRIPT), 15s);
            if (done.exit_code == 0 && !probe::trim(done.out).empty()) {
                for (const auto& zone : json_records(done.out)) {
                    const auto t = probe::number_of(zone.value("TemperatureC", Json()));
                    // Unlike the other two sources, this one prints a line for each plausible
                    // zone. The limits are exclusive, so exactly 120 is dropped.
                    if (!t || *t == 0 || *t <= 0 || *t >= 120) continue;
                    print_temperature("Temperature (" + probe::record_text_or(zone, "InstanceName", "Unknown") + ")", *t,
                                      fmt::format("{:.2f}\u00b0C", *t));
                    found = true;
                }
            } else if (probe::icontains(done.err, "denied")) {
                denied = true;
            }
        } catch (const std::exception& e) {
            // json_records throws on text that is not JSON, and the message can carry the denial,
            // so the exception text is searched too.
            if (probe::icontains(e.what(), "denied")) denied = true;
        }
    }

    if (!found && WMI_AVAILABLE()) {
        try {
            const auto zones = perf_thermal_zones();
            if (!zones.empty()) {
                print_temperature("Temperature", zones.front().second, fmt::format("{:.1f}\u00b0C", zones.front().second));
                found = true;
            }
        } catch (const std::exception&) {
            // nothing more to try
        }
    }

    if (!found) {
        // is_admin also answers false when the rights cannot be read, so a denial then leads to
        // the advice to elevate.
        if (denied && !is_admin()) {
            print_status("Temperature", "Admin Required", "Temperature sensors need administrator rights",
                         "Right-click and 'Run as Administrator' to access temperatures");
        } else if (denied) {
            print_status("Temperature", "Restricted", "Temperature access blocked by system policy");
        } else {
            print_status("Temperature", "Not Available", "Temperature sensors not accessible",
                         "Try running as Administrator or use HWiNFO64");
        }
    }

    bool cooling = false;
    if (WMI_AVAILABLE()) {
        try {
            std::vector<std::string> working;
            int devices = 0;
            for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
                const auto name = field(device, "Name");
                if (!probe::icontains(name, "fan") && !probe::icontains(name, "cooling")) continue;
                ++devices;
                if (field(device, "Status") == "OK") working.push_back(name);
            }
            if (devices > 0) {
                if (!working.empty()) {
                    print_status("Cooling System", "OK", fmt::format("Found {} cooling device(s)", working.size()));
                    for (std::size_t i = 0; i < working.size() && i < 2; ++i) platform::say("   " + working[i]);
                } else {
                    print_status("Cooling System", "Warning", "Cooling devices detected but may have issues");
                }
                // Set for faulty devices too, so that the Not Present line does not follow the
                // warning.
                cooling = true;
            }
        } catch (const std::exception&) {
            // treated as no cooling device
        }
    }
    if (!cooling) print_status("Cooling System", "Not Present", "Modern systems use embedded cooling control");
}

void check_system_information() {
    platform::say(colored(colors().bold, "=== System Information ==="));
    const auto identity = platform::host().platform_identity();
    if (WMI_AVAILABLE()) {
        const auto systems = wmi_query("SELECT * FROM Win32_OperatingSystem");
        platform::say("OS: " + (systems.empty() ? std::string() : field(systems.front(), "Caption")));
        const auto bios = wmi_query("SELECT * FROM Win32_BIOS");
        platform::say("BIOS: " + (bios.empty() ? std::string() : field(bios.front(), "SMBIOSBIOSVersion")));
    } else {
        platform::say(fmt::format("OS: {} {}", identity.system, identity.release));
    }
    platform::say("Processor: " + platform::host().processor_name());

    auto& facility = metrics();
    const auto physical = facility.cpu_count(false);
    const auto logical = facility.cpu_count(true);
    const auto usage = facility.cpu_percent(1000ms);
    // The lines above are already printed when this throws; run_diagnostic adds its error line
    // below them.
    if (!usage) throw std::runtime_error(usage.reason());
    platform::say(fmt::format("CPU: {} cores, {} threads", physical ? std::to_string(*physical) : "Unknown",
                              logical ? std::to_string(*logical) : "Unknown"));
    const double c = *usage;
    const auto status = c < 70 ? "Normal" : c < 90 ? "High" : "Critical";
    const auto advice = c < 70 ? "" : c < 90 ? "Check running processes" : "System may be overloaded";
    print_status("CPU Usage", status, probe::float_text(c) + "%", advice);
}

void check_display() {
    if (!WMI_AVAILABLE()) {
        print_status("Display", "Unknown", "WMI unavailable");
        return;
    }
    int i = 0;
    for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
        // Faulty adapters are numbered too, so the numbers follow query order: if the first
        // adapter has an error, the next one is still Display 2.
        ++i;
        const auto name = field(adapter, "Name");
        if (field(adapter, "Status") == "OK") {
            const auto h = probe::integer_of(adapter.value("CurrentHorizontalResolution", Json()));
            const auto v = probe::integer_of(adapter.value("CurrentVerticalResolution", Json()));
            const auto resolution = (h && v && *h != 0 && *v != 0) ? fmt::format("{}x{}", *h, *v) : "Unknown";
            print_status(fmt::format("Display {}", i), "OK", name + " - " + resolution);
        } else {
            print_status(fmt::format("Display {}", i), "Error", name, "Check display drivers");
        }
    }
}

void check_usb() {
    if (!WMI_AVAILABLE()) {
        print_status("USB", "Unknown", "WMI unavailable");
        return;
    }
    int working = 0;
    for (const auto& hub : wmi_query("SELECT * FROM Win32_USBHub")) {
        if (field(hub, "Status") == "OK") ++working;
    }
    if (working > 0) {
        print_status("USB", "OK", fmt::format("Found {} working USB hub(s)", working));
    } else {
        print_status("USB", "Warning", "USB hubs detected but may have issues");
    }
}

namespace {

// Catalogue rows are tried first, then the scan option, which has its own function. An unknown
// option is a printed message, not an exception.
void dispatch(std::string_view option) {
    if (const auto* row = find_component(option)) row->check();
    else if (option == SCAN_ALL_OPTION) run_scan_all();
    else platform::say(colored(colors().red, "Invalid option."));
}

}  // namespace

std::string figure_text(double value) {
    // 85.0 becomes "85", while 45.2, infinities and NaN go to float_text. Below 1e15 a double
    // holds whole numbers exactly, so printing without decimals loses nothing; larger values also
    // go to float_text.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return fmt::format("{:.0f}", value);
    }
    return probe::float_text(value);
}

std::vector<std::pair<std::string, double>> perf_thermal_zones() {
    std::vector<std::pair<std::string, double>> zones;
    for (const auto& zone : wmi_query("SELECT * FROM Win32_PerfRawData_Counters_ThermalZoneInformation")) {
        const auto kelvin = probe::number_of(zone.value("Temperature", Json()));
        if (!kelvin || *kelvin == 0) continue;
        // this counter is in whole kelvins
        const double t = *kelvin - 273.15;
        // A counter value of 323 gives 49.85 and is kept; 273 gives -0.15 and 394 gives 120.85, so
        // both are dropped. Callers take the first entry, so the query order matters.
        if (t > 0 && t < 120) zones.emplace_back(probe::record_text_or(zone, "Name", "Thermal zone"), t);
    }
    return zones;
}

void run_diagnostic(std::string_view option) {
    try {
        // Start-up sits inside the try because it throws when the metrics facility is missing, and
        // that failure must be printed as well.
        ensure_started();
        dispatch(option);
    } catch (...) {
        print_status("Diagnostic", "Error",
                     "Unexpected error: " + probe::describe_failure(std::current_exception(), {"unknown error", true}));
    }
}

}  // namespace pexlo::components
