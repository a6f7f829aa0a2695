/*
 * Runs one component diagnostic chosen by option and prints the findings as it goes; the checks
 * return nothing, so the printed lines are their whole result. run_diagnostic starts the runtime,
 * then dispatch hands the option to its catalogue row or to the full scan. The checks read WMI,
 * netsh, PowerShell or the metrics facility, and most of them ask WMI_AVAILABLE before querying
 * WMI. A ProbeFailure means the probe could not run, which is reported as not checked rather than
 * as a component error. Some checks catch it themselves to keep going or to name the part
 * affected; otherwise it travels up to the caller.
 */
#include "diagnostics/components/options.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <exception>

#include <fmt/format.h>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/commands.h"
#include "diagnostics/components/component_checks.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/devices.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/display.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"
#include "probe/units.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;

}  // namespace

// An unknown plugged state counts as running on battery, because value_or(false) turns it into
// false.
void check_power_adapter() {
    const auto record = battery_record();
    if (!record) {
        // Without a battery there is nothing to report about an adapter: a desktop runs on mains power.
        print_status("Power Adapter", "Not Present", "No battery information available");
    } else if (record->power_plugged.value_or(false)) {
        print_status("Power Adapter", "OK", "Status: Plugged In");
    } else {
        print_status("Power Adapter", "On Battery", fmt::format("Battery Level: {}%", figure_text(record->percent)));
    }
}

// The usage line is printed before the modules are queried, so a failed query costs only the
// module list. Without WMI that list is left out with no message.
void check_memory() {
    const auto m = metric_value(metrics_facility().virtual_memory(), "memory");
    const double u = m.percent;
    // Status and advice repeat the same limits and must be changed together. Each limit belongs to
    // the worse band: 79.9 is OK, 80 is Warning and 90 is Critical.
    const auto status = u < 80 ? "OK" : u < 90 ? "Warning" : "Critical";
    const auto advice = u < 80 ? "" : u < 90 ? "Consider closing unnecessary applications" : "High memory usage detected";
    print_status("Memory", status,
                 fmt::format("Used: {:.1f}GB / {:.1f}GB ({}%)", static_cast<double>(m.used) / probe::BYTES_PER_GIB,
                             static_cast<double>(m.total) / probe::BYTES_PER_GIB, probe::float_text(u)),
                 advice);
    if (!WMI_AVAILABLE()) return;
    std::vector<Json> modules;
    // Only the probe failure is handled here, under its own label, because the memory line above
    // is already a valid result. Other exceptions go on to the caller.
    try {
        modules = wmi_query("SELECT * FROM Win32_PhysicalMemory");
    } catch (const ProbeFailure& e) {
        print_not_checked("Memory Modules", e.unchecked());
        return;
    }
    int n = 0;
    for (const auto& module : modules) {
        ++n;
        // A missing or unreadable capacity becomes 0, so the module is still listed, as 0GB, and
        // the numbering has no gaps. A capacity of 17179869184 bytes prints as 16GB.
        const double capacity = probe::number_of(module.value("Capacity", Json())).value_or(0) / probe::BYTES_PER_GIB;
        const auto speed = text_field(module, "Speed");
        platform::say(fmt::format("   Module {}: {:.0f}GB @ {}MHz", n, capacity, speed.empty() ? "Unknown" : speed));
    }
}

// The netsh exit code separates the cases: zero means the interfaces could be listed and the text
// decides between connected and disconnected, while any other code is reported as no available
// adapter.
void check_wifi() {
    try {
        const auto [code, out] = run_netsh({"wlan", "show", "interfaces"}, 10s);
        if (code == 0 && wifi_connected(out)) {
            print_status("WiFi", "Connected");
            // Several interfaces can each give a value, so all networks are printed first and then
            // all signals; the two lists are not paired up.
            for (const auto& ssid : field_values(out, "SSID")) platform::say("   Network: " + ssid);
            for (const auto& signal : field_values(out, "Signal")) platform::say("   Signal: " + signal);
        } else if (code == 0) {
            print_status("WiFi", "Disconnected", "", "Connect to a wireless network");
        } else {
            print_status("WiFi", "Not Available", "", "Check WiFi adapter installation");
        }
    } catch (const ProbeFailure& e) {
        // This handler has to stay ahead of the general one, which would otherwise take the
        // failure and print an error instead of not checked.
        print_not_checked("WiFi", e.unchecked());
    } catch (const std::exception&) {
        print_status("WiFi", "Error", "", "Unable to check WiFi status");
    }
}

// Bluetooth devices are picked out of all plug and play entities by name, ignoring case. One
// working device is enough for OK, and only working ones are counted: five found with three OK
// prints 3. A failing query is left to the caller.
void check_bluetooth() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("Bluetooth", wmi_unavailable());
        return;
    }
    int found = 0, working = 0;
    for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
        if (!probe::icontains(text_field(device, "Name"), "bluetooth")) continue;
        ++found;
        if (text_field(device, "Status") == "OK") ++working;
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
    const auto record = battery_record();
    if (!record) {
        print_status("Battery", "Not Present", "Desktop system or no battery");
        return;
    }
    const double p = record->percent;
    // Status has four bands but advice only three, since Excellent and Good both need none. A
    // level of 50 is Good without advice, 49 is Low with a hint to charge, and 19 is Critical.
    const auto status = p >= 80 ? "Excellent" : p >= 50 ? "Good" : p >= 20 ? "Low" : "Critical";
    const auto advice = p >= 50 ? "" : p >= 20 ? "Consider charging soon" : "Charge immediately";
    auto details = fmt::format("Level: {}%", figure_text(p));
    if (record->power_plugged.value_or(false)) details += " (Charging)";
    print_status("Battery", status, details, advice);
}

namespace {

// Takes degrees Celsius. The details arrive already formatted, so each source keeps its own number
// of decimals. The limits belong to the hotter band: 70 is Warm and 85 is Hot.
void print_temperature(const std::string& label, double t, const std::string& details) {
    const auto status = t < 70 ? "Normal" : t < 85 ? "Warm" : "Hot";
    const auto advice = t < 70 ? "" : t < 85 ? "Check ventilation" : "Clean fans/vents immediately";
    print_status(label, status, details, advice);
}

}  // namespace

// Tries up to three temperature sources in order, each only if nothing was found before: the WMI
// probe, the ACPI zones through PowerShell, then the performance counter. The cooling check
// follows whatever the outcome, so the temperature part must not return early.
void check_temperature_and_cooling() {
    bool found = false;
    bool denied = false;
    // The first probe that could not run; when nothing was read, the temperature is not checked.
    std::optional<Unchecked> unchecked;
    // Keeps the first failure only, so a later source that fails too does not replace the reason
    // shown.
    const auto note = [&](const ProbeFailure& e) {
        if (!unchecked) unchecked = e.unchecked();
    };

    if (WMI_AVAILABLE()) {
        try {
            // The loop variable shares its name with the probe namespace. Calls such as
            // probe::number_of still reach the namespace, because a name before :: is looked up
            // without regard to variables.
            for (const auto& probe : wmi_query("SELECT * FROM Win32_TemperatureProbe")) {
                const auto reading = probe::number_of(probe.value("CurrentReading", Json()));
                if (!reading || *reading == 0) continue;
                const double t = *reading / 10 - 273.15;
                // The first reading inside the range is reported and ends the loop; one outside it
                // is passed over in favour of the next.
                if (t > 0 && t < 150) {
                    print_temperature("Temperature", t, fmt::format("{:.1f}\u00b0C", t));
                    found = true;
                    break;
                }
            }
        } catch (const ProbeFailure& e) {
            note(e);  // the next probe is tried
        } catch (const std::exception&) {
            // the next probe is tried
        }
    }

    if (!found) {
        try {
            const auto done = run_powershell(std::string(ACPI_TEMPERATURE_SCRIPT), 15s);
            // A successful run with blank output counts as no reading, and its error text is then
            // searched for a refusal just as after a failed run.
            if (done.exit_code == 0 && !probe::trim(done.out).empty()) {
                for (const auto& zone : json_records(done.out)) {
                    const auto t = probe::number_of(zone.value("TemperatureC", Json()));
                    // The script has already converted to Celsius, so only the range is tested.
                    // Unlike the other two sources, this one prints every zone that passes.
                    if (!t || *t == 0 || *t <= 0 || *t >= 120) continue;
                    print_temperature("Temperature (" + probe::record_text_or(zone, "InstanceName", "Unknown") + ")", *t,
                                      fmt::format("{:.2f}\u00b0C", *t));
                    found = true;
                }
            } else if (probe::icontains(done.err, "denied")) {
                denied = true;
            }
        } catch (const std::exception& e) {
            // A refusal can also arrive as an exception, recognised by its text. It sets the flag
            // instead of being noted, because the final report has its own advice for it. Other
            // exceptions are kept only when they are probe failures.
            if (probe::icontains(e.what(), "denied")) denied = true;
            else if (const auto* failure = dynamic_cast<const ProbeFailure*>(&e)) note(*failure);
        }
    }

    // Without WMI two of the three sources were skipped, so its absence becomes the reason unless
    // PowerShell already gave a more direct one.
    if (!found && !WMI_AVAILABLE() && !unchecked) unchecked = wmi_unavailable();
    if (!found && WMI_AVAILABLE()) {
        try {
            const auto zones = perf_thermal_zones();
            if (!zones.empty()) {
                // The empty test above is what makes this dereference valid, since hottest_zone
                // returns nullptr for no zones.
                const double hottest = hottest_zone(zones)->second;
                print_temperature("Temperature", hottest, fmt::format("{:.1f}\u00b0C", hottest));
                found = true;
            }
        } catch (const ProbeFailure& e) {
            note(e);  // nothing more to try
        } catch (const std::exception&) {
            // nothing more to try
        }
    }

    // A refusal outranks a noted failure: if the WMI probe failed and PowerShell was then denied,
    // a user without administrator rights is told to elevate. Only with neither is the temperature
    // reported as not available.
    if (!found) {
        // A refused sensor is not checked, with how to let it be read.
        if (denied && !is_admin()) {
            print_not_checked("Temperature", {"temperature sensors need administrator rights",
                                              "Right-click and 'Run as Administrator' to access temperatures"});
        } else if (denied) {
            print_not_checked("Temperature", {"temperature access blocked by system policy",
                                              "Ask the administrator of this computer to allow reading the temperature sensors"});
        } else if (unchecked) {
            print_not_checked("Temperature", *unchecked);
        } else {
            print_status("Temperature", "Not Available", "Temperature sensors not accessible",
                         "Try running as Administrator or use HWiNFO64");
        }
    }

    bool cooling = false;
    if (!WMI_AVAILABLE()) {
        print_not_checked("Cooling System", wmi_unavailable());
        return;
    }
    {
        try {
            std::vector<std::string> working;
            int devices = 0;
            for (const auto& device : wmi_query("SELECT * FROM Win32_PnPEntity")) {
                const auto name = text_field(device, "Name");
                if (!probe::icontains(name, "fan") && !probe::icontains(name, "cooling")) continue;
                ++devices;
                if (text_field(device, "Status") == "OK") working.push_back(name);
            }
            if (devices > 0) {
                if (!working.empty()) {
                    print_status("Cooling System", "OK", fmt::format("Found {} cooling device(s)", working.size()));
                    // At most two names are listed although the count covers all: four working
                    // devices print 4 and two names.
                    for (std::size_t i = 0; i < working.size() && i < 2; ++i) platform::say("   " + working[i]);
                } else {
                    print_status("Cooling System", "Warning", "Cooling devices detected but may have issues");
                }
                // Set even when no device works, so that the closing line does not add Not Present
                // after the warning.
                cooling = true;
            }
        } catch (const ProbeFailure& e) {
            print_not_checked("Cooling System", e.unchecked());
            // Leaving here keeps the closing line from claiming Not Present for something that was
            // not checked.
            return;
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
        // An empty result prints the label with no value; the test is needed because front() on an
        // empty vector is undefined.
        platform::say("OS: " + (systems.empty() ? std::string() : text_field(systems.front(), "Caption")));
        const auto bios = wmi_query("SELECT * FROM Win32_BIOS");
        platform::say("BIOS: " + (bios.empty() ? std::string() : text_field(bios.front(), "SMBIOSBIOSVersion")));
    } else {
        platform::say(fmt::format("OS: {} {}", identity.system, identity.release));
    }
    platform::say("Processor: " + platform::host().processor_name());

    auto& facility = metrics_facility();
    const auto physical = facility.cpu_count(false);
    const auto logical = facility.cpu_count(true);
    const double c = metric_value(facility.cpu_percent(1000ms), "processor load");
    // The counts are optional, and each falls back to Unknown on its own.
    platform::say(fmt::format("CPU: {} cores, {} threads", physical ? std::to_string(*physical) : "Unknown",
                              logical ? std::to_string(*logical) : "Unknown"));
    const auto status = c < 70 ? "Normal" : c < 90 ? "High" : "Critical";
    const auto advice = c < 70 ? "" : c < 90 ? "Check running processes" : "System may be overloaded";
    print_status("CPU Usage", status, probe::float_text(c) + "%", advice);
}

void check_display() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("Display", wmi_unavailable());
        return;
    }
    int i = 0;
    for (const auto& adapter : wmi_query("SELECT * FROM Win32_VideoController")) {
        // Adapters in error are counted too, so the number is the position in the query result.
        ++i;
        const auto name = text_field(adapter, "Name");
        if (text_field(adapter, "Status") == "OK") {
            const auto h = probe::integer_of(adapter.value("CurrentHorizontalResolution", Json()));
            const auto v = probe::integer_of(adapter.value("CurrentVerticalResolution", Json()));
            // Both dimensions must be present and nonzero, as with 1920x1080; otherwise the
            // resolution is Unknown while the adapter stays OK.
            const auto resolution = (h && v && *h != 0 && *v != 0) ? fmt::format("{}x{}", *h, *v) : "Unknown";
            print_status(fmt::format("Display {}", i), "OK", name + " - " + resolution);
        } else {
            print_status(fmt::format("Display {}", i), "Error", name, "Check display drivers");
        }
    }
}

void check_usb() {
    if (!WMI_AVAILABLE()) {
        print_not_checked("USB", wmi_unavailable());
        return;
    }
    int working = 0;
    for (const auto& hub : wmi_query("SELECT * FROM Win32_USBHub")) {
        // One hub with status OK is enough for the OK line, and the others are left out of the
        // count.
        if (text_field(hub, "Status") == "OK") ++working;
    }
    if (working > 0) {
        print_status("USB", "OK", fmt::format("Found {} working USB hub(s)", working));
    } else {
        print_status("USB", "Warning", "USB hubs detected but may have issues");
    }
}

namespace {

// The catalogue is asked first, so the full scan is reached only by an option that has no row.
void dispatch(std::string_view option) {
    if (const auto* row = find_component(option)) run_check(*row);
    else if (option == SCAN_ALL_OPTION) run_scan_all();
    else platform::say(colored(colors().red, "Invalid option."));
}

}  // namespace

std::string figure_text(double value) {
    // The finite test is needed because infinity equals its own floor. Below 1e15 a double holds
    // every whole number exactly, so 85.0 prints as 85 without loss; 45.2 and larger values go to
    // float_text.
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
        // A counter value of 323 gives 49.85 and is kept, while 273 gives -0.15 and 394 gives
        // 120.85, and both are dropped.
        if (t > 0 && t < 120) zones.emplace_back(probe::record_text_or(zone, "Name", "Thermal zone"), t);
    }
    return zones;
}

// The pointer refers into the caller's vector, so it is valid only while that vector lives and is
// not modified. On a tie the first zone wins.
const std::pair<std::string, double>* hottest_zone(const std::vector<std::pair<std::string, double>>& zones) {
    const auto hottest =
        std::max_element(zones.begin(), zones.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return hottest == zones.end() ? nullptr : &*hottest;
}

void run_diagnostic(std::string_view option) {
    try {
        // Startup sits inside the try so that its failure is printed like that of a check.
        ensure_started();
        dispatch(option);
    } catch (const ProbeFailure& e) {
        // A probe that could not run is no fault of the component: it is named and not checked.
        const auto* row = find_component(option);
        // The row is looked up again because dispatch does not pass it out; an option without one
        // is labelled Diagnostic.
        print_not_checked(row != nullptr ? row->scan_label : std::string_view("Diagnostic"), e.unchecked());
    } catch (...) {
        // The catch-all also takes exceptions not derived from std::exception, which is why the
        // text is built from current_exception.
        print_status("Diagnostic", "Error",
                     "Unexpected error: " + probe::describe_failure(std::current_exception(), {"unknown error", true}));
    }
}

}  // namespace pexlo::components
