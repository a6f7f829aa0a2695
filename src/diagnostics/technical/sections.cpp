// The sections of the adapter, memory, Wi-Fi, Bluetooth, disk, battery, fan and system components.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "diagnostics/technical/sections.h"
#include "probe/text.h"

namespace pexlo::technical {

namespace {

// Copies the records that pass name_contains and keeps their order. That function lowers only the
// record's text, so the words must be given in lower case: "Wi-Fi 6 Adapter" matches "wi-fi", but
// the word "Wi-Fi" would match nothing. A record whose property is missing or not a string is
// dropped.
std::vector<Json> matching(const std::vector<Json>& records, std::string_view property,
                           std::initializer_list<std::string_view> words) {
    std::vector<Json> found;
    for (const auto& record : records) {
        if (name_contains(record, property, words)) found.push_back(record);
    }
    return found;
}

// Rounds to a whole number with std::lround, which takes halves away from zero: 79.5 prints as 80
// and 79.4 as 79. The caller adds the percent sign.
std::string battery_percent(const platform::Battery& battery) {
    return fmt::format("{}", static_cast<long long>(std::lround(battery.percent)));
}

// The plug state is an optional bool with three outcomes. The first test asks whether there is a
// value at all and the second reads it, so an unknown state prints "None" and is not mistaken for
// "False".
std::string plugged_text(const platform::Battery& battery) {
    if (!battery.power_plugged) return "None";
    return *battery.power_plugged ? "True" : "False";
}

// The metrics facility's battery section: its heading ("=== {name} {title} ==="), then percent, seconds
// left and plug state. Returns the battery, or nothing (after saying so) on a machine without one.
std::optional<platform::Battery> battery_section(Details& details, const std::string& name, const char* title) {
    details.add("=== " + name + " " + title + " ===");
    const auto battery = metrics().sensors_battery();
    // A failed reading and an empty one are different answers. Failure throws, and the caller's
    // group turns it into its error line; an empty answer means there is no battery and is
    // reported as ordinary text.
    if (battery.failed()) throw std::runtime_error(battery.error_text);
    if (!battery) {
        details.add("No battery information available via " + name);
        return std::nullopt;
    }
    details.add("Percent: " + battery_percent(*battery) + "%");
    details.add(fmt::format("Seconds Left: {}", battery->seconds_left));
    details.add("Power Plugged: " + plugged_text(*battery));
    return *battery;
}

// Get-WinEvent raises an error when no event matches the filter. SilentlyContinue suppresses it,
// so the output is empty and the caller's fallback line is printed instead.
const char* const BATTERY_EVENTS =
    "Get-WinEvent -FilterHashtable @{LogName=\"System\"; Id=104,105,506,507} -MaxEvents 10 "
    "-ErrorAction SilentlyContinue | Format-List *";
// The limit of ten applies before the level filter in the pipeline. If ten events match the ids
// and three of them are warnings or errors, three are listed; older events are not fetched to fill
// up the list.
const char* const THERMAL_EVENTS =
    "Get-WinEvent -FilterHashtable @{LogName=\"System\"; Id=6008,41,1074,1076} -MaxEvents 10 "
    "-ErrorAction SilentlyContinue | Where-Object {$_.LevelDisplayName -eq \"Warning\" -or "
    "$_.LevelDisplayName -eq \"Error\"} | Format-List *";

}  // namespace

// Unlike metrics(), this does not throw when the host has no facility but falls back to a plain
// word. Callers need that, because they build the error prefix outside the group that would catch
// an exception.
std::string metrics_name() {
    auto* facility = platform::host().metrics();
    return facility != nullptr ? facility->name() : std::string("metrics");
}

// Each group fails on its own: an exception ends the rest of that group's body and adds one line,
// the rows already added stay, and the next group still runs. The other *_details functions here
// are built the same way.
void hardware_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        // The constructor throws when WMI is unavailable. As it runs before the heading is added,
        // the group then leaves just one line, "WMI: Not checked: ...", with no empty heading
        // above it.
        const WmiConnection wmi;
        details.add("=== WMI Battery Information ===");
        // A field is a property name, an optional label and an optional suffix. The null label
        // makes add_records print the property name itself, so a charge of 87 comes out as
        // "EstimatedChargeRemaining: 87%".
        add_records(details, wmi.instances("Win32_Battery"),
                    {{"Name"}, {"Status"}, {"Availability"}, {"BatteryStatus"}, {"Chemistry"}, {"DesignCapacity"},
                     {"DesignVoltage"}, {"EstimatedChargeRemaining", nullptr, "%"}, {"EstimatedRunTime"},
                     {"FullChargeCapacity"}});
    });
    // The time limit is part of the section's behaviour: a command that runs longer throws NotRun,
    // and the report shows "PowerShell: Not checked: 'powershell' timed out after 10 seconds"
    // below the heading.
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Power Information ===",
                           "Get-CimInstance -ClassName Win32_Battery | Format-List *", 10s,
                           "No PowerShell output available");
    });
    // Read once so that the error prefix and the heading carry the same name.
    const auto name = metrics_name();
    // Only the rows are wanted here, so the returned battery is dropped; battery_details uses it
    // to add the remaining time.
    group(details, name + " Error: ", [&] { battery_section(details, name, "Power Information"); });
}

// Memory is reported from three independent sources, so the same quantity can appear more than
// once. WMI values are printed as delivered, without conversion to a common unit.
void performance_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Physical Memory Information ===");
        add_records(details, wmi.instances("Win32_PhysicalMemory"),
                    {{"BankLabel"}, {"Capacity"}, {"DeviceLocator"}, {"FormFactor"}, {"Manufacturer"},
                     {"MemoryType"}, {"PartNumber"}, {"SerialNumber"}, {"Speed"}, {"Tag"}, {"TypeDetail"}});
        details.add("=== WMI Operating System Memory ===");
        // These four properties are in kilobytes, while Capacity above and TotalPhysicalMemory
        // below are in bytes. A total of 16777216 here and one of 17179869184 there are the same
        // 16 GB.
        add_records(details, wmi.instances("Win32_OperatingSystem"),
                    {{"TotalVisibleMemorySize"}, {"FreePhysicalMemory"}, {"TotalVirtualMemorySize"},
                     {"FreeVirtualMemory"}});
        details.add("=== WMI Computer System Memory ===");
        add_records(details, wmi.instances("Win32_ComputerSystem"), {{"TotalPhysicalMemory"}});
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Memory Information ===",
                           "Get-CimInstance -ClassName Win32_PhysicalMemory | Format-List *", 15s,
                           "No PowerShell memory output available");
        powershell_section(details, "=== PowerShell Memory Usage ===",
                           "Get-Counter \"\\Memory\\Available Bytes\",\"\\Memory\\Committed Bytes\" | Format-List *",
                           10s);
    });
    group(details, metrics_name() + " Error: ", [&] { memory_metrics_section(details); });
}

// Opens no group of its own, so an exception passes to the caller, which must wrap the call as
// performance_details does. Sizes go out as raw byte counts, whereas system_metrics_sections sends
// the same fields through gigabytes().
void memory_metrics_section(Details& details) {
    details.add("=== " + metrics_name() + " Memory Information ===");
    const auto memory = required(metrics().virtual_memory());
    details.add(fmt::format("Total: {}", memory.total));
    details.add(fmt::format("Available: {}", memory.available));
    details.add("Percent Used: " + fixed(memory.percent, 1) + "%");
    details.add(fmt::format("Used: {}", memory.used));
    details.add(fmt::format("Free: {}", memory.free));
    details.blank();
    details.add("=== Swap Memory ===");
    // Swap is read after the physical memory rows are written, so a failure here still leaves
    // those rows in the report.
    const auto swap = required(metrics().swap_memory());
    details.add(fmt::format("Total: {}", swap.total));
    details.add(fmt::format("Used: {}", swap.used));
    details.add(fmt::format("Free: {}", swap.free));
    details.add("Percent Used: " + fixed(swap.percent, 1) + "%");
    details.add(fmt::format("Sin (swapped in): {}", swap.sin));
    details.add(fmt::format("Sout (swapped out): {}", swap.sout));
}

// The sources run from netsh through WMI to PowerShell. Within a group the commands run one after
// another, so a timeout in the first netsh call also leaves out the profile and driver sections,
// but not the WMI group.
void wifi_details(Details& details) {
    group(details, "netsh Error: ", [&] {
        details.add("=== netsh Wi-Fi Interface Information ===");
        add_command_output(details, netsh({"wlan", "show", "interfaces"}), "No netsh interface output available");
        details.add("=== netsh Wi-Fi Profile Information ===");
        add_command_output(details, netsh({"wlan", "show", "profiles"}));
        details.add("=== netsh Wi-Fi Drivers ===");
        add_command_output(details, netsh({"wlan", "show", "drivers"}));
    });
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Network Adapter Information ===");
        // The adapter list is narrowed here in code and not in the query. One matching word is
        // enough, and wired adapters whose names hold none of the three are left out.
        add_records(details, matching(wmi.instances("Win32_NetworkAdapter"), "Name", {"wi-fi", "wireless", "802.11"}),
                    {{"Name"}, {"AdapterType"}, {"DeviceID"}, {"MACAddress"}, {"Manufacturer"},
                     {"NetConnectionStatus"}, {"Speed"}, {"ServiceName"}});
        details.add("=== WMI Network Configuration ===");
        std::vector<Json> configurations;
        // A configuration must pass two tests: IPEnabled is the boolean true, and the description
        // names a wireless adapter. The type is checked before get<bool>(), so a null or text
        // value skips the record instead of raising a type error that would end the group.
        for (const auto& record : wmi.instances("Win32_NetworkAdapterConfiguration")) {
            const auto enabled = record.find("IPEnabled");
            if (enabled == record.end() || !enabled->is_boolean() || !enabled->get<bool>()) continue;
            if (name_contains(record, "Description", {"wi-fi", "wireless"})) configurations.push_back(record);
        }
        // Where a second string is given, it replaces the property name in the output, so IPSubnet
        // is printed as "SubnetMask". Properties holding several values are arrays, which
        // wmi_value writes in brackets, such as ('a', 'b').
        add_records(details, configurations,
                    {{"Description"}, {"IPAddress"}, {"IPSubnet", "SubnetMask"},
                     {"DefaultIPGateway", "DefaultGateway"}, {"DNSServerSearchOrder"}, {"DHCPEnabled"},
                     {"MACAddress"}});
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Wi-Fi Information ===",
                           "Get-NetAdapter | Where-Object {$_.Name -like \"*Wi-Fi*\" -or $_.Name -like "
                           "\"*Wireless*\"} | Format-List *",
                           15s, "No PowerShell Wi-Fi output available");
        powershell_section(details, "=== PowerShell IP Configuration ===",
                           "Get-NetIPConfiguration | Where-Object {$_.InterfaceAlias -like \"*Wi-Fi*\"} | Format-List *",
                           10s);
    });
}

// Four groups with different error prefixes, so the report shows which source failed. The registry
// and USB checks do not depend on the device query having found anything.
void bluetooth_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Bluetooth PnP Devices ===");
        const auto devices = matching(wmi.instances("Win32_PnPEntity"), "Name", {"bluetooth"});
        // add_records prints nothing for an empty list, so without this message the section would
        // be a bare heading. The call after it is then harmless and needs no else branch.
        if (devices.empty()) {
            details.add("No Bluetooth devices found in PnP enumeration");
            details.blank();
        }
        add_records(details, devices,
                    {{"Name"}, {"DeviceID"}, {"Status"}, {"Manufacturer"}, {"Service"}, {"ConfigManagerErrorCode"},
                     {"HardwareID"}});
        details.add("=== WMI Bluetooth Radios ===");
        // A failure in the driver query is reported with a fixed sentence and goes no further, so
        // the group does not add its own error line. The query finishes before add_records starts,
        // so a failed query leaves no half-written rows.
        try {
            add_records(details, matching(wmi.instances("Win32_SystemDriver"), "Name", {"bluetooth"}),
                        {{"Name"}, {"State"}, {"Status"}, {"PathName"}});
        } catch (const std::exception&) {
            details.add("Unable to enumerate Bluetooth system drivers");
            details.blank();
        }
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Bluetooth Information ===",
                           "Get-PnpDevice | Where-Object {$_.FriendlyName -like \"*Bluetooth*\"} | Format-List *", 15s,
                           "No PowerShell Bluetooth device output available");
        powershell_section(details, "=== PowerShell Bluetooth Services ===",
                           "Get-Service | Where-Object {$_.Name -like \"*Bluetooth*\" -or $_.DisplayName -like "
                           "\"*Bluetooth*\"} | Format-List *",
                           10s, "No Bluetooth services found");
    });
    group(details, "Registry Query Error: ", [&] {
        details.add("=== Registry Bluetooth Information ===");
        // The line goes to the command shell as it stands, which is why the key path carries its
        // own quotes. /s searches the subkeys and /k limits the match to key names. The result is
        // judged by the printed text, not by the exit code.
        const auto result = shell_command(
            "reg query \"HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\" /f bluetooth /s /k", 10s);
        if (probe::trim(result.out).empty()) {
            details.add("No Bluetooth registry keys found");
        } else {
            details.add("Bluetooth-related registry keys found:");
            details.add(result.out);
        }
    });
    // The separate prefix tells this failure from that of the first WMI group: it reads "USB
    // Controller WMI: Not checked: ...".
    group(details, "USB Controller WMI Error: ", [&] {
        details.add("=== WMI USB Controllers (Bluetooth may be USB) ===");
        // Created after the heading, unlike in the first group, so the heading appears even when
        // WMI is unavailable. The earlier connection was local to its own group and cannot be used
        // here.
        const WmiConnection wmi;
        add_records(details, matching(wmi.instances("Win32_USBController"), "Name", {"bluetooth", "bt"}),
                    {{"Name"}, {"DeviceID"}, {"Status"}, {"Manufacturer"}});
    });
}

// Physical disks, partitions and volumes come first, then WMI, drive health, counters and free
// space. Health data and counters have groups of their own, so a machine that refuses them still
// gets the other sections.
void disk_details(Details& details) {
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Physical Disk Information ===", "Get-PhysicalDisk | Format-List *",
                           20s, "No PowerShell physical disk output available");
        powershell_section(details, "=== PowerShell Disk Partition Information ===",
                           "Get-Disk | Get-Partition | Format-List *", 15s);
        powershell_section(details, "=== PowerShell Volume Information ===", "Get-Volume | Format-List *", 10s);
    });
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Disk Drive Information ===");
        add_records(details, wmi.instances("Win32_DiskDrive"),
                    {{"Model"}, {"Size"}, {"Status"}, {"MediaType"}, {"InterfaceType"}, {"Partitions"},
                     {"BytesPerSector"}, {"SectorsPerTrack"}, {"TracksPerCylinder"}, {"TotalCylinders"},
                     {"TotalHeads"}, {"TotalSectors"}, {"TotalTracks"}});
        details.add("=== WMI Logical Disk Information ===");
        add_records(details, wmi.instances("Win32_LogicalDisk"),
                    {{"DeviceID"}, {"DriveType"}, {"FileSystem"}, {"Size"}, {"FreeSpace"}, {"VolumeName"},
                     {"VolumeSerialNumber"}});
    });
    // This variant of group also translates ordinary exceptions with wmi_error_text. The prefix
    // does not end in "Error", so it stays whole: "SMART status: Not checked: not supported by
    // this device's driver".
    wmi_reason_group(details, "SMART status: ", [&] {
        details.add("=== WMI SMART Data ===");
        const WmiConnection wmi("root\\wmi");
        // Both classes are read through the same root\wmi connection, and neither is in the
        // default list of the group above. If the first query throws, the second is not tried and
        // the group's line stands for both.
        add_records(details, wmi.instances("MSStorageDriver_FailurePredictData"),
                    {{"InstanceName"}, {"VendorSpecific"}});
        add_records(details, wmi.instances("MSStorageDriver_FailurePredictStatus"),
                    {{"InstanceName"}, {"PredictFailure"}, {"Reason"}});
    });
    group(details, "Performance Counter Error: ", [&] {
        powershell_section(details, "=== PowerShell Disk Performance ===",
                           "Get-Counter \"\\PhysicalDisk(_Total)\\*\" | Format-List *", 10s,
                           "No disk performance counters available");
    });
    const auto name = metrics_name();
    group(details, name + " Disk Error: ", [&] {
        details.add("=== Disk Space Analysis ===");
        auto& facility = metrics();
        for (const auto& partition : required(facility.disk_partitions(false))) {
            const auto usage = facility.disk_usage(partition.mountpoint);
            // A failed query ends the whole analysis, though partitions already printed stay. An
            // empty answer concerns this one drive, so the branch below reports it and goes on.
            if (usage.failed()) throw std::runtime_error(usage.error_text);
            if (!usage) {
                // A drive without a medium refuses the usage query; the list goes on.
                details.add("Device: " + partition.device + " - Permission denied");
                details.blank();
                continue;
            }
            partition_usage_rows(details, partition, *usage);
        }
    });
}

// Needs a usage reading that exists, so the caller deals with failed and empty answers first.
// Sizes are raw byte counts, and the closing blank line keeps one partition's rows apart from the
// next.
void partition_usage_rows(Details& details, const platform::Partition& partition, const platform::DiskUsage& usage) {
    details.add("Device: " + partition.device);
    details.add("Mountpoint: " + partition.mountpoint);
    details.add("File System: " + partition.fstype);
    details.add(fmt::format("Total: {}", usage.total));
    details.add(fmt::format("Used: {}", usage.used));
    details.add(fmt::format("Free: {}", usage.free));
    details.add("Percentage: " + fixed(usage.percent, 1) + "%");
    details.blank();
}

// Covers more than the battery part of hardware_details: it adds two WMI properties, power
// settings, the battery report, the remaining time and recent events.
void battery_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Battery Information ===");
        add_records(details, wmi.instances("Win32_Battery"),
                    {{"Name"}, {"Status"}, {"Availability"}, {"BatteryStatus"}, {"Chemistry"}, {"DesignCapacity"},
                     {"DesignVoltage"}, {"EstimatedChargeRemaining", nullptr, "%"}, {"EstimatedRunTime"},
                     {"FullChargeCapacity"}, {"MaxRechargeTime"}, {"ExpectedLife"}});
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Battery Information ===",
                           "Get-CimInstance -ClassName Win32_Battery | Format-List *", 15s,
                           "No PowerShell battery output available");
        powershell_section(details, "=== PowerShell Power Settings ===",
                           "powercfg /query | Select-String -Pattern \"Power Scheme|Subgroup|Setting\"", 10s);
        // powercfg writes its report to a file, not to the console, so the command saves it in the
        // temp folder, picks out the matching lines and then deletes it. Out-Null keeps powercfg's
        // own message out of the section, and Test-Path skips the reading when no report was
        // written.
        powershell_section(details, "=== PowerShell Battery Report ===",
                           "$f = Join-Path $env:TEMP \"vorquil_battery_report.html\"; powercfg /batteryreport "
                           "/output $f | Out-Null; if(Test-Path $f){Get-Content $f | Select-String -Pattern "
                           "\"BATTERY|Capacity|Cycle\"; Remove-Item $f}",
                           15s);
    });
    const auto name = metrics_name();
    group(details, name + " Error: ", [&] {
        const auto battery = battery_section(details, name, "Battery Information");
        // Leaves only this lambda. battery_section has already reported that there is no battery,
        // so a remaining time would make no sense; the event group below still runs.
        if (!battery) return;
        // Zero and above is a real duration: 5400 seconds give "1h 30m", and 0 gives "0h 0m".
        // Negative values are markers, so they must not reach hours_minutes; one of them means
        // unlimited and the rest print as unknown.
        if (battery->seconds_left >= 0) {
            details.add("Time Remaining: " + hours_minutes(battery->seconds_left));
        } else if (battery->seconds_left == platform::Battery::POWER_TIME_UNLIMITED) {
            details.add("Time Remaining: Unlimited (charging)");
        } else {
            details.add("Time Remaining: Unknown");
        }
    });
    group(details, "Event Log Error: ", [&] {
        powershell_section(details, "=== Recent Battery Events ===", BATTERY_EVENTS, 10s,
                           "No recent battery events found");
    });
}

// Temperature and cooling data come from several sources, and a machine often answers just some of
// them. Empty lists therefore get a message, and the thermal zone query has a handler of its own.
void fan_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Temperature Probes ===");
        const auto probes = wmi.instances("Win32_TemperatureProbe");
        if (probes.empty()) details.add("No temperature probes found via WMI");
        add_records(details, probes,
                    {{"Description"}, {"CurrentReading"}, {"Status"}, {"MaxReadable"}, {"MinReadable"}});
        details.add("=== WMI Thermal Zone Information ===");
        // Without this inner handler a failed thermal zone query would end the whole group, and
        // the cooling devices below would be missing from the report.
        try {
            for (const auto& zone : wmi.instances("Win32_PerfRawData_Counters_ThermalZoneInformation")) {
                details.add("Name: " + wmi_property(zone, "Name"));
                // The row is left out when the property is absent. Calling wmi_property without
                // the test would print "Temperature: None".
                if (zone.contains("Temperature")) details.add("Temperature: " + wmi_property(zone, "Temperature"));
                details.blank();
            }
        } catch (const std::exception& e) {
            details.add(std::string("Thermal zone error: ") + e.what());
        }
        details.add("=== WMI Cooling Devices ===");
        // Filters all PnP entities by name. The PowerShell section further down also accepts
        // "thermal", so the two device lists can differ on the same machine.
        const auto coolers = matching(wmi.instances("Win32_PnPEntity"), "Name", {"fan", "cooling"});
        if (coolers.empty()) details.add("No cooling devices found via WMI");
        add_records(details, coolers, {{"Name"}, {"Status"}, {"DeviceID"}, {"Manufacturer"}});
    });
    group(details, "PowerShell Error: ", [&] {
        // The class reports tenths of a kelvin, so the expression divides by 10 and subtracts
        // 273.15: a raw 3032 is 303.2 K, or 30.05 degrees Celsius. The last group reads the same
        // class through WMI and does the same sum.
        powershell_section(details, "=== PowerShell Temperature Information ===",
                           "Get-CimInstance -Namespace root/WMI -ClassName MSAcpi_ThermalZoneTemperature | "
                           "Select-Object InstanceName, @{Name=\"TemperatureC\";Expression={[math]::Round((($_."
                           "CurrentTemperature / 10) - 273.15), 2)}} | Format-List *",
                           15s, "No PowerShell temperature output available");
        powershell_section(details, "=== PowerShell Cooling Devices ===",
                           "Get-PnpDevice | Where-Object {$_.FriendlyName -like \"*fan*\" -or $_.FriendlyName -like "
                           "\"*cooling*\" -or $_.FriendlyName -like \"*thermal*\"} | Format-List *",
                           10s, "No cooling devices found via PowerShell");
        powershell_section(details, "=== PowerShell Thermal Performance ===",
                           "Get-Counter \"\\Thermal Zone Information(*)\\*\" -ErrorAction SilentlyContinue | "
                           "Format-List *",
                           10s, "No thermal performance counters available");
    });
    // Goes through wmi_reason_group because this class is often refused without elevated rights;
    // the report then gives that reason in words and not as an error code.
    wmi_reason_group(details, "ACPI thermal zone temperature: ", [&] {
        details.add("=== WMI Advanced Temperature (root/wmi) ===");
        const WmiConnection wmi("root\\wmi");
        for (const auto& zone : wmi.instances("MSAcpi_ThermalZoneTemperature")) {
            const auto reading = zone.find("CurrentTemperature");
            // A zone without a numeric reading stops the loop, and the exception text becomes the
            // group's line. Zones printed earlier stay, and nothing is written for this one
            // because the check comes before its rows.
            if (reading == zone.end() || !reading->is_number()) {
                throw std::runtime_error("CurrentTemperature is missing");
            }
            // Tenths of a kelvin become kelvin: a raw 3010 gives 301.0 K, and 301.0 - 273.15
            // prints as 27.85 in Celsius.
            const double kelvin = reading->get<double>() / 10.0;
            details.add("Instance: " + wmi_property(zone, "InstanceName"));
            details.add("Temperature (K): " + fixed(kelvin, 1));
            details.add("Temperature (C): " + fixed(kelvin - 273.15, 2));
            details.blank();
        }
    });
    group(details, "Event Log Error: ", [&] {
        powershell_section(details, "=== Recent Thermal Events ===", THERMAL_EVENTS, 10s,
                           "No recent thermal events found");
    });
}

// One long run without a group of its own, so the first exception ends all sections after it;
// system_details catches it and the finished rows stay. The order matters in one place: the memory
// total read for the memory section is used again for each process's share.
void system_metrics_sections(Details& details) {
    auto& facility = metrics();
    const auto values = platform_values();
    details.add("=== System Information ===");
    details.add("Platform: " + values.platform);
    details.add("System: " + values.system);
    details.add("Release: " + values.release);
    details.add("Version: " + values.version);
    details.add("Machine: " + values.machine);
    details.add("Processor: " + values.processor);
    // Written as a quoted pair, for example ('64bit', 'WindowsPE'). The first part is the pointer
    // width of this program, not of the operating system.
    details.add("Architecture: ('" + values.bits + "', '" + values.executable_format + "')");
    details.blank();

    details.add("=== CPU Information ===");
    details.add(fmt::format("Physical cores: {}", required(facility.cpu_count(false))));
    details.add(fmt::format("Total cores: {}", required(facility.cpu_count(true))));
    // Frequency is optional: without a value the three rows are left out and the section goes on
    // to the cores, with no error raised.
    if (const auto frequency = facility.cpu_frequency(); frequency.has_value()) {
        details.add("Max Frequency: " + fixed(frequency->max_mhz, 2) + "MHz");
        details.add("Min Frequency: " + fixed(frequency->min_mhz, 2) + "MHz");
        details.add("Current Frequency: " + fixed(frequency->current_mhz, 2) + "MHz");
    }
    const auto cores = required(facility.cpu_percent_per_core(1000ms));
    // Cores are numbered from 0 in the order the facility returns them, so eight entries print as
    // Core 0 to Core 7.
    for (std::size_t i = 0; i < cores.size(); ++i) details.add(fmt::format("Core {}: {}%", i, fixed(cores[i], 1)));
    details.blank();

    details.add("=== Memory Information ===");
    // Both readings are taken before any row is written, so a failed swap reading leaves only the
    // heading of this section. The physical total is needed again in the process section.
    const auto memory = required(facility.virtual_memory());
    const auto swap = required(facility.swap_memory());
    details.add("Total: " + gigabytes(memory.total) + " GB");
    details.add("Available: " + gigabytes(memory.available) + " GB");
    details.add("Used: " + gigabytes(memory.used) + " GB");
    details.add("Percentage: " + fixed(memory.percent, 1) + "%");
    details.add("Swap Total: " + gigabytes(swap.total) + " GB");
    details.add("Swap Used: " + gigabytes(swap.used) + " GB");
    details.add("Swap Percentage: " + fixed(swap.percent, 1) + "%");
    details.blank();

    details.add("=== Disk Information ===");
    for (const auto& partition : required(facility.disk_partitions(false))) {
        // These rows are written before the usage query, so a drive that gives no usage still
        // shows its mount point and file system. disk_details prints a single line for such a
        // drive.
        details.add("Device: " + partition.device);
        details.add("Mountpoint: " + partition.mountpoint);
        details.add("File system: " + partition.fstype);
        const auto usage = facility.disk_usage(partition.mountpoint);
        if (usage.failed()) throw std::runtime_error(usage.error_text);
        if (usage) {
            details.add("  Total Size: " + gigabytes(usage->total) + " GB");
            details.add("  Used: " + gigabytes(usage->used) + " GB");
            details.add("  Free: " + gigabytes(usage->free) + " GB");
            details.add("  Percentage: " + fixed(usage->percent, 1) + "%");
        } else {
            details.add("  Permission Denied");
        }
        details.blank();
    }

    details.add("=== Network Information ===");
    for (const auto& [name, addresses] : required(facility.net_if_addrs())) {
        details.add("Interface: " + name);
        for (const auto& address : addresses) {
            const auto family = family_name(address.family);
            // family_name returns an empty string for a family it does not know, and the plain
            // word "Address" takes its place. An IPv4 entry prints with the label AF_INET.
            details.add(family.empty() ? "  Address: " + address.address : "  " + family + ": " + address.address);
            if (!address.netmask.empty()) details.add("    Netmask: " + address.netmask);
            if (!address.broadcast.empty()) details.add("    Broadcast: " + address.broadcast);
        }
        details.blank();
    }

    details.add("=== Process Information ===");
    // This count comes from a separate call, so it can differ from the list read below: processes
    // may start or end in between, and those without a CPU reading are skipped there.
    details.add(fmt::format("Process count: {}", required(facility.processes(0ms)).size()));
    // Holds a pointer into the process list and not a copy, so sorting moves only small rows. The
    // list must outlive every Row and must not be changed while they exist.
    struct Row {
        const platform::ProcessInfo* process;
        double cpu;
        double memory_mb;
        double memory_percent;
    };
    // Has to be a named variable: the rows below point at its elements, and those pointers are
    // used until the last line of the memory ranking.
    const auto processes = required(facility.processes(1000ms));
    std::vector<Row> rows;
    for (const auto& process : processes) {
        // The skip applies to both rankings, so a process without a CPU reading is missing from
        // the memory list too, even if its memory use is known.
        if (!process.cpu_percent) continue;  // ended meanwhile or refused the reading
        // Bytes become megabytes of 1048576: 157286400 gives 150.0. Against a total of 8589934592
        // that is a share of about 1.8 percent. A process without a memory figure counts as 0, and
        // the check on the total prevents a division by zero.
        const double mb = process.rss ? static_cast<double>(*process.rss) / 1048576.0 : 0.0;
        const double percent = process.rss && memory.total > 0
                                   ? static_cast<double>(*process.rss) / static_cast<double>(memory.total) * 100.0
                                   : 0.0;
        rows.push_back({&process, *process.cpu_percent, mb, percent});
    }
    const auto name_of = [](const platform::ProcessInfo& process) {
        return process.name.empty() ? std::string("None") : process.name;
    };
    auto by_cpu = rows;
    // Stable, so processes with equal load, often many at 0.0, keep the facility's order. The
    // comparison must stay strict, as the standard sorts require, and it uses the unrounded
    // values: 1.04 ranks above 1.01 although both print as 1.0.
    std::stable_sort(by_cpu.begin(), by_cpu.end(), [](const Row& a, const Row& b) { return a.cpu > b.cpu; });
    details.add("Top 50 processes by CPU usage:");
    // Both bounds are needed, since there may be fewer than 50 rows.
    for (std::size_t i = 0; i < by_cpu.size() && i < 50; ++i) {
        const Row& row = by_cpu[i];
        details.add(fmt::format("  PID {}: {} - CPU: {}% | RAM: {}MB", row.process->pid, name_of(*row.process),
                                fixed(row.cpu, 1), fixed(row.memory_mb, 1)));
    }
    details.blank();
    // Starts again from the unsorted rows, so ties fall back to the facility's order and not to
    // CPU rank. If the memory total is 0, every share is 0 and the order stays as read.
    auto by_memory = rows;
    std::stable_sort(by_memory.begin(), by_memory.end(),
                     [](const Row& a, const Row& b) { return a.memory_percent > b.memory_percent; });
    details.add("Top 25 processes by Memory usage:");
    for (std::size_t i = 0; i < by_memory.size() && i < 25; ++i) {
        const Row& row = by_memory[i];
        details.add(fmt::format("  PID {}: {} - RAM: {}MB ({}%)", row.process->pid, name_of(*row.process),
                                fixed(row.memory_mb, 1), fixed(row.memory_percent, 1)));
    }
    details.blank();
}

// The metrics part comes first and has its own group, so WMI and PowerShell still report when the
// facility is missing.
void system_details(Details& details) {
    group(details, metrics_name() + " Error: ", [&] { system_metrics_sections(details); });
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Operating System ===");
        // Written out by hand because the service pack row joins two properties, which a field
        // list cannot do: major 1 and minor 0 print as "1.0".
        for (const auto& os : wmi.instances("Win32_OperatingSystem")) {
            details.add("Name: " + wmi_property(os, "Name"));
            details.add("Version: " + wmi_property(os, "Version"));
            details.add("Build Number: " + wmi_property(os, "BuildNumber"));
            details.add("Service Pack: " + wmi_property(os, "ServicePackMajorVersion") + "." +
                        wmi_property(os, "ServicePackMinorVersion"));
            details.add("Install Date: " + wmi_property(os, "InstallDate"));
            details.add("Last Boot Up Time: " + wmi_property(os, "LastBootUpTime"));
            details.blank();
        }
        details.add("=== WMI Computer System ===");
        add_records(details, wmi.instances("Win32_ComputerSystem"),
                    {{"Name"}, {"Manufacturer"}, {"Model"}, {"SystemType", "System Type"},
                     {"TotalPhysicalMemory", "Total Physical Memory"}, {"Domain"}});
        details.add("=== WMI BIOS Information ===");
        add_records(details, wmi.instances("Win32_BIOS"),
                    {{"Name"}, {"Version"}, {"ReleaseDate", "Release Date"}, {"Manufacturer"},
                     {"SerialNumber", "Serial Number"}});
        details.add("=== WMI Processor Information ===");
        // The third string is a suffix placed directly after the value, so it brings its own
        // space: 2400 prints as "Max Clock Speed: 2400 MHz".
        add_records(details, wmi.instances("Win32_Processor"),
                    {{"Name"}, {"Manufacturer"}, {"MaxClockSpeed", "Max Clock Speed", " MHz"},
                     {"CurrentClockSpeed", "Current Clock Speed", " MHz"}, {"NumberOfCores", "Number of Cores"},
                     {"NumberOfLogicalProcessors", "Number of Logical Processors"}});
    });
    group(details, "PowerShell Error: ", [&] {
        details.add("=== PowerShell System Information ===");
        // Calls powershell directly and not powershell_section, because the output has to be
        // shortened before it is added. It also gets the longest time limit used in these
        // sections.
        const auto result = powershell("Get-ComputerInfo | Format-List *", 30s);
        if (probe::trim(result.out).empty()) {
            details.add("No PowerShell system info available");
            return;
        }
        // The first 100 pieces between line feeds.
        std::size_t cut = 0;
        // Each pass moves cut to the next line feed; the first starts at 0, the later ones just
        // behind the previous find. After 100 passes cut is the position of the 100th line feed,
        // or npos if the text has fewer. Testing npos in the loop matters, because npos + 1 wraps
        // to 0 and would start the search over.
        for (int piece = 0; piece < 100 && cut != std::string::npos; ++piece) {
            cut = result.out.find('\n', piece == 0 ? 0 : cut + 1);
        }
        // With 99 line feeds or fewer the output goes in whole. With 100 or more, the text before
        // the 100th is kept and the extra line tells the reader that it was cut.
        if (cut == std::string::npos) {
            details.add(result.out);
        } else {
            details.add(result.out.substr(0, cut));
            details.add("... (output truncated)");
        }
    });
}

}  // namespace pexlo::technical
