// The sections of the keyboard, touchpad, display, USB, network adapter, audio and webcam components.
#include <fmt/format.h>

#include "diagnostics/technical/sections.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::technical {

namespace {

// Sections that need exit code 0: the trimmed output, else the fallback.
void checked_section(Details& details, const CommandOutput& result, std::string_view fallback) {
    // Only the presence of a value is tested, not its length: a value that holds an empty string
    // would be added as it is, without the fallback.
    if (auto trimmed = result.trimmed_if_ok()) {
        details.add(std::move(*trimmed));
    } else {
        details.add(std::string(fallback));
    }
}

// True when the record's class equals one of the given names. The comparison is exact and
// case-sensitive, unlike a search for a part of the name, and an empty list accepts nothing.
bool pnp_class_is(const Json& record, std::initializer_list<std::string_view> classes) {
    const auto value = probe::record_text(record, "PNPClass");
    for (const auto wanted : classes) {
        if (value == wanted) return true;
    }
    return false;
}

// The PnP devices the filter accepts, each with name, status, class, identifier, maker and service;
// false when there was none.
bool add_pnp_devices(Details& details, const std::vector<Json>& pnp, const std::function<bool(const Json&)>& wanted) {
    // Tells the caller whether to print its own "none found" line; this function adds no such line
    // itself, because the wording differs by component.
    bool any = false;
    for (const auto& device : pnp) {
        if (!wanted(device)) continue;
        any = true;
        details.add("Name: " + wmi_property(device, "Name"));
        details.add("Status: " + wmi_property(device, "Status"));
        details.add("PNP Class: " + wmi_property(device, "PNPClass"));
        details.add("Device ID: " + wmi_property(device, "DeviceID"));
        details.add("Manufacturer: " + wmi_property(device, "Manufacturer"));
        details.add("Service: " + wmi_property(device, "Service"));
        details.blank();
    }
    return any;
}

// "  {label}: {value}" when the property carries something.
void add_if_present(Details& details, const Json& record, std::string_view name, std::string_view label) {
    // A property that is not present leaves no line at all, where a direct wmi_property call would
    // still produce a labelled line.
    if (present(record, name)) details.add(fmt::format("  {}: {}", label, wmi_property(record, name)));
}

// The first `limit` registry values of a key as value lines, stopping at the first that cannot be read.
void add_registry_values(Details& details, const std::string& key, const std::vector<std::string>& names,
                         std::size_t limit) {
    // Both bounds are needed: the limit may exceed the number of names, and the callers print the
    // full count themselves, so fewer lines than that count can follow.
    for (std::size_t i = 0; i < names.size() && i < limit; ++i) {
        const auto value = registry_value(key, names[i]);
        // Ends the listing instead of skipping one value. With four names and an unreadable second
        // one, just the first is listed.
        if (!value) break;
        details.add("  " + names[i] + ": " + registry_data(*value));
    }
}

// A key's subkeys, or throws with the reason it cannot be opened.
std::vector<std::string> subkeys_of(const std::string& key) {
    // The missing list is turned into an exception so that callers can use the result without a
    // check. Inside registry_read the exception text becomes the tail of the fallback line.
    auto names = registry_subkeys(key);
    if (!names) throw std::runtime_error(key_error(key));
    return std::move(*names);
}

// The counterpart of subkeys_of for the values of a key, with the same contract: a list that
// cannot be had is an exception, never an empty vector.
std::vector<std::string> value_names_of(const std::string& key) {
    auto names = registry_value_names(key);
    if (!names) throw std::runtime_error(key_error(key));
    return std::move(*names);
}

// Runs a registry read with its own fallback line; a registry that is not there at all ends the group.
void registry_read(Details& details, std::string_view fallback_prefix, const std::function<void()>& read) {
    // Stays outside the try block: a throw from here has to leave this function and stop the
    // surrounding group, while a failure inside read() costs one line and lets the next read run.
    require_registry();
    try {
        read();
    } catch (const std::exception& e) {
        // Lines that read() added before it threw stay in the details, so the fallback can follow
        // a partial listing.
        details.add(std::string(fallback_prefix) + e.what());
    }
}

// The first n code points of a UTF-8 text, or nothing when the text is not longer.
std::optional<std::string> cut_to_characters(const std::string& text, std::size_t n) {
    // Counts the code points that have begun so far. The cut is made where the next one would
    // begin, so a multi-byte character is never split.
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and belong to the character already
        // counted. For "aéb", which is four bytes, and n = 2, the bytes at 0 and 1 raise the count
        // to 2, the byte at 2 is skipped, and the byte at 3 triggers the cut, giving the three
        // bytes of "aé". With n = 3 the loop runs out and nothing is returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count == n) return text.substr(0, i);
        ++count;
    }
    return std::nullopt;
}

// Indexed directly by the numeric connection status, so the order is part of the meaning: 0 is
// "Disconnected", 2 is "Connected" and 12, the last, is "Credentials required". A new text can
// only go at the end.
const char* const NETWORK_STATUS[] = {
    "Disconnected",          "Connecting",        "Connected",            "Disconnecting",
    "Hardware not present",  "Hardware disabled", "Hardware malfunction", "Media disconnected",
    "Authenticating",        "Authentication succeeded", "Authentication failed", "Invalid address",
    "Credentials required",
};

}  // namespace

// Turns a NetConnectionStatus value into its text. A value that is not an integer, or a number
// outside the table, is still reported, in its raw form inside "Unknown (...)".
std::string connection_status_text(const Json& value) {
    if (value.is_number_integer()) {
        const auto code = value.get<long long>();
        // The lower bound is tested first because a negative code would index before the table.
        // The size is cast to the signed type of the code so that both sides compare as signed
        // numbers: 12 is accepted, 13 and -1 fall through.
        if (code >= 0 && code < static_cast<long long>(std::size(NETWORK_STATUS))) return NETWORK_STATUS[code];
    }
    return "Unknown (" + wmi_value(value) + ")";
}

// Collects the keyboard sections in four groups, each with its own error prefix. Within a group
// the sections run in order, so an exception that is not caught inside drops the sections after it
// in that group, while lines already added remain.
void keyboard_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        // Queried once and used by two sections, the keyboards below and the HID list further
        // down. It runs before the first heading, so if it throws, no heading is left without
        // content.
        const auto pnp = wmi.instances("Win32_PnPEntity");
        details.add("=== WMI Keyboard Devices (PnP) ===");
        // Name and class must both fit: a HID device without "keyboard" in its name is left out,
        // and so is a device with a fitting name but another class.
        const bool any = add_pnp_devices(details, pnp, [](const Json& device) {
            return name_contains(device, "Name", {"keyboard"}) && pnp_class_is(device, {"Keyboard", "HIDClass"});
        });
        if (!any) details.add("No keyboard devices found via WMI PnP");

        details.add("=== WMI Keyboard Devices (Win32_Keyboard) ===");
        const auto keyboards = wmi.instances("Win32_Keyboard");
        if (keyboards.empty()) details.add("No keyboard devices found via Win32_Keyboard");
        // Each entry names a property; a second string gives the label to print for it. An empty
        // list needs no guard here, as the "none found" line has been added already.
        add_records(details, keyboards,
                    {{"Name"}, {"Description"}, {"Status"}, {"Layout"},
                     {"NumberOfFunctionKeys", "Number of Function Keys"}});

        details.add("=== WMI HID Devices ===");
        std::size_t listed = 0;
        for (const auto& device : pnp) {
            // The name words are alternatives, but the class is required. A HIDClass device with
            // "keyboard" in its name therefore appears here as well as in the first section.
            if (!pnp_class_is(device, {"HIDClass"}) || !name_contains(device, "Name", {"keyboard", "hid"})) continue;
            // The counter is compared before it is raised, so ten devices are printed and the
            // eleventh match ends the loop. It then stands at 11, which does no harm because the
            // check after the loop asks only whether it is zero.
            if (listed++ == 10) break;
            details.add("Name: " + wmi_property(device, "Name"));
            details.add("Status: " + wmi_property(device, "Status"));
            details.add("Device ID: " + wmi_property(device, "DeviceID"));
            details.blank();
        }
        if (listed == 0) details.add("No HID keyboard devices found");
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Keyboard Information ===",
                           "Get-PnpDevice | Where-Object {$_.Class -eq \"Keyboard\" -or ($_.FriendlyName -like "
                           "\"*keyboard*\")} | Format-List *",
                           15s, "No PowerShell keyboard device output available");
        powershell_section(details, "=== PowerShell HID Devices ===",
                           "Get-PnpDevice | Where-Object {$_.Class -eq \"HIDClass\" -and $_.FriendlyName -like "
                           "\"*keyboard*\"} | Format-List *",
                           10s, "No HID keyboard devices found via PowerShell");
        // No fallback text is passed, unlike in the two sections above, so what an empty result
        // prints is decided inside powershell_section.
        powershell_section(details, "=== PowerShell Keyboard Layout ===", "Get-WinUserLanguageList | Format-List *",
                           10s);
    });
    group(details, "Registry Error: ", [&] {
        details.add("=== Registry Keyboard Information ===");
        // The layouts and the preloads are separate reads with separate prefixes, so a layouts key
        // that cannot be opened does not keep the user's preloads from being listed.
        registry_read(details, "Registry keyboard layouts error: ", [&] {
            const auto layouts = subkeys_of("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Keyboard Layouts");
            details.add(fmt::format("Installed keyboard layouts: {}", layouts.size()));
            for (std::size_t i = 0; i < layouts.size() && i < 5; ++i) details.add("  Layout: " + layouts[i]);
            // The test also keeps the unsigned subtraction from wrapping. With 12 layouts, five
            // names are followed by "... and 7 more layouts"; with exactly five this line is
            // absent.
            if (layouts.size() > 5) details.add(fmt::format("  ... and {} more layouts", layouts.size() - 5));
        });
        registry_read(details, "Registry keyboard preload error: ", [&] {
            const std::string key = "HKCU\\Keyboard Layout\\Preload";
            const auto names = value_names_of(key);
            details.add(fmt::format("User keyboard preloads: {}", names.size()));
            // Passing the full count as the limit means no cap, though the listing still ends at
            // the first value that cannot be read.
            add_registry_values(details, key, names, names.size());
        });
    });
    group(details, "Driver Information Error: ", [&] {
        powershell_section(details, "=== Keyboard Driver Information ===",
                           "Get-WindowsDriver -Online | Where-Object {$_.ClassName -eq \"Keyboard\"} | Format-List *",
                           15s, "No keyboard driver information available");
    });
}

// Covers mice and touchpads together, because the pointing device query does not separate them;
// the sections after it narrow the PnP list by name and class. The groups and their error prefixes
// work as in keyboard_details.
void touchpad_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Mouse Devices (Win32_PointingDevice) ===");
        const auto pointing = wmi.instances("Win32_PointingDevice");
        if (pointing.empty()) details.add("No pointing devices found via Win32_PointingDevice");
        add_records(details, pointing,
                    {{"Name"}, {"Description"}, {"Status"}, {"DeviceInterface", "Device Interface"},
                     {"NumberOfButtons", "Number of Buttons"}, {"HardwareType", "Hardware Type"}});

        // One device list feeds both sections below, which filter it in different ways.
        const auto pnp = wmi.instances("Win32_PnPEntity");
        details.add("=== WMI Touchpad Devices (PnP) ===");
        bool any = add_pnp_devices(details, pnp, [](const Json& device) {
            return name_contains(device, "Name", {"touchpad"}) && pnp_class_is(device, {"HIDClass", "Mouse"});
        });
        if (!any) details.add("No touchpad devices found via WMI PnP");

        details.add("=== WMI HID Input Devices ===");
        // Has to be cleared: a touchpad found in the section above would otherwise suppress the
        // "No HID input devices found" line here.
        any = false;
        for (const auto& device : pnp) {
            // The class is limited to HIDClass here, so a touchpad with class "Mouse" is listed
            // above but not in this section, while one with class "HIDClass" can be in both. Any
            // one of the name words is enough.
            if (!pnp_class_is(device, {"HIDClass"}) ||
                !name_contains(device, "Name", {"mouse", "touchpad", "synaptics", "elan", "alps", "pointing"}))
                continue;
            any = true;
            details.add("Name: " + wmi_property(device, "Name"));
            details.add("Status: " + wmi_property(device, "Status"));
            details.add("Device ID: " + wmi_property(device, "DeviceID"));
            details.add("Hardware ID: " + wmi_property(device, "HardwareID"));
            details.blank();
        }
        if (!any) details.add("No HID input devices found");
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Mouse & Touchpad Information ===",
                           "Get-PnpDevice | Where-Object {$_.Class -eq \"Mouse\" -or $_.FriendlyName -like \"*mouse*\" "
                           "-or $_.FriendlyName -like \"*touchpad*\" -or $_.FriendlyName -like \"*synaptics*\" -or "
                           "$_.FriendlyName -like \"*elan*\" -or $_.FriendlyName -like \"*pointing*\"} | Format-List *",
                           15s, "No PowerShell mouse/touchpad device output available");
        // SilentlyContinue hides the error PowerShell would raise for a missing settings key, so a
        // machine without a precision touchpad gives empty output instead of an error text.
        powershell_section(details, "=== PowerShell Touchpad Settings ===",
                           "Get-ItemProperty -Path \"HKCU:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\"
                           "PrecisionTouchPad\" -ErrorAction SilentlyContinue | Format-List *",
                           10s, "No precision touchpad settings found");
    });
    group(details, "Registry Error: ", [&] {
        details.add("=== Registry Touchpad Information ===");
        // Each vendor key is read on its own. A machine usually has one of them at most, and the
        // missing one shows up as a single line with the reason.
        registry_read(details, "No Precision TouchPad registry settings: ", [&] {
            const std::string key = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\PrecisionTouchPad";
            const auto names = value_names_of(key);
            details.add(fmt::format("Precision TouchPad settings: {} values", names.size()));
            // The line above gives the full number while the listing is capped: 14 values are
            // announced as 14, and at most 10 of them follow.
            add_registry_values(details, key, names, 10);
        });
        registry_read(details, "No Synaptics registry settings: ", [&] {
            const std::string key = "HKCU\\SOFTWARE\\Synaptics\\SynTP";
            const auto names = value_names_of(key);
            details.add(fmt::format("Synaptics TouchPad settings: {} values", names.size()));
            add_registry_values(details, key, names, 5);
        });
    });
    group(details, "Driver Information Error: ", [&] {
        powershell_section(details, "=== Touchpad Driver Information ===",
                           "Get-WindowsDriver -Online | Where-Object {$_.ClassName -eq \"Mouse\" -or $_.ProviderName "
                           "-like \"*Synaptics*\" -or $_.ProviderName -like \"*Elan*\"} | Format-List *",
                           15s, "No touchpad driver information available");
    });
}

// Collects graphics adapters, monitors and display configuration from WMI, then PowerShell's view
// of the same subjects, then the driver entries in the registry. The sources are not merged or
// compared, so one adapter can appear several times.
void display_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Video Controllers (Graphics) ===");
        const auto controllers = wmi.instances("Win32_VideoController");
        if (controllers.empty()) details.add("No video controllers found");
        // Written out by hand because the resolution line joins two properties, such as 1920 and
        // 1080 into "1920x1080"; the field lists used below pair one property with one label. With
        // no controllers the loop adds nothing after the "none found" line.
        for (const auto& controller : controllers) {
            details.add("Name: " + wmi_property(controller, "Name"));
            details.add("Status: " + wmi_property(controller, "Status"));
            details.add("Driver Version: " + wmi_property(controller, "DriverVersion"));
            details.add("Driver Date: " + wmi_property(controller, "DriverDate"));
            // Passed on as WMI reports it; no conversion to megabytes or gigabytes is made here.
            details.add("Video Memory: " + wmi_property(controller, "AdapterRAM"));
            details.add("Current Resolution: " + wmi_property(controller, "CurrentHorizontalResolution") + "x" +
                        wmi_property(controller, "CurrentVerticalResolution"));
            details.add("Max Refresh Rate: " + wmi_property(controller, "MaxRefreshRate"));
            details.add("Min Refresh Rate: " + wmi_property(controller, "MinRefreshRate"));
            details.add("Video Architecture: " + wmi_property(controller, "VideoArchitecture"));
            details.add("Video Processor: " + wmi_property(controller, "VideoProcessor"));
            details.blank();
        }
        details.add("=== WMI Monitor Information ===");
        const auto monitors = wmi.instances("Win32_DesktopMonitor");
        if (monitors.empty()) details.add("No monitor information available via WMI");
        add_records(details, monitors,
                    {{"Name"}, {"Description"}, {"MonitorType", "Monitor Type"},
                     {"MonitorManufacturer", "Manufacturer"}, {"ScreenHeight", "Screen Height"},
                     {"ScreenWidth", "Screen Width"}});
        details.add("=== WMI Display Configuration ===");
        const auto configurations = wmi.instances("Win32_DisplayConfiguration");
        if (configurations.empty()) details.add("No display configuration available");
        add_records(details, configurations,
                    {{"DeviceName", "Device Name"}, {"BitsPerPel", "Bits Per Pixel"},
                     {"DisplayFrequency", "Display Frequency"}, {"PelsHeight", "Pels Height"},
                     {"PelsWidth", "Pels Width"}});
    });
    group(details, "PowerShell Error: ", [&] {
        powershell_section(details, "=== PowerShell Display Information ===",
                           "Get-WmiObject -Class Win32_VideoController | Format-List *", 15s,
                           "No PowerShell video controller output available");
        powershell_section(details, "=== PowerShell Monitor Information ===",
                           "Get-WmiObject -Class Win32_DesktopMonitor | Format-List *", 10s,
                           "No PowerShell monitor output available");
        powershell_section(details, "=== PowerShell Display Settings ===",
                           "Get-DisplayResolution | Format-List *; Get-WmiObject -Class Win32_DisplayConfiguration | "
                           "Format-List *",
                           10s, "No PowerShell display settings available");
    });
    group(details, "Registry Error: ", [&] {
        details.add("=== Registry Display Information ===");
        registry_read(details, "No graphics drivers registry info: ", [&] {
            const std::string key =
                "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";
            // A class key that cannot be opened throws here and becomes the fallback line. Past
            // this point a problem with a single driver entry is skipped instead.
            const auto drivers = subkeys_of(key);
            details.add(fmt::format("Graphics driver entries: {}", drivers.size()));
            // The cap applies to positions, not to printed drivers: an entry that is skipped still
            // uses up one of the three places, so fewer than three may be shown.
            for (std::size_t i = 0; i < drivers.size() && i < 3; ++i) {
                const auto subkey = key + "\\" + drivers[i];
                // Asks the host directly instead of going through value_names_of, whose exception
                // would end the whole listing over a single entry.
                if (!platform::host().registry_value_names(subkey)) continue;  // cannot be opened
                // The number is the position in the subkey list. If the first entry cannot be
                // opened, the listing starts with "Driver 2".
                if (const auto name = registry_value(subkey, "DriverDesc"))
                    details.add(fmt::format("  Driver {}: {}", i + 1, registry_data(*name)));
                // Looked up independently of the description, so a version line can appear without
                // a driver line before it.
                if (const auto version = registry_value(subkey, "DriverVersion"))
                    details.add("  Version: " + registry_data(*version));
            }
        });
    });
}

// Collects USB controllers, hubs and devices. The device lists can be long, so they are shortened:
// ten devices from WMI, 5000 characters of PowerShell output and five registry names.
void usb_details(Details& details) {
    group(details, "WMI Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI USB Controllers ===");
        const auto controllers = wmi.instances("Win32_USBController");
        if (controllers.empty()) details.add("No USB controllers found");
        add_records(details, controllers,
                    {{"Name"}, {"Description"}, {"Status"}, {"DeviceID", "Device ID"}, {"Manufacturer"}});
        details.add("=== WMI USB Hubs ===");
        const auto hubs = wmi.instances("Win32_USBHub");
        if (hubs.empty()) details.add("No USB hubs found");
        add_records(details, hubs, {{"Name"}, {"Description"}, {"Status"}, {"DeviceID", "Device ID"}});
        details.add("=== WMI USB Devices (PnP) ===");
        // The matches are gathered before printing because the closing line needs their total
        // number.
        std::vector<Json> usb_devices;
        for (const auto& device : wmi.instances("Win32_PnPEntity")) {
            // Upper-casing the identifier makes the search independent of case. It accepts "USB"
            // at any position, so identifiers that begin with "USBSTOR" count as well.
            if (probe::upper(probe::record_text(device, "DeviceID")).find("USB") != std::string::npos) usb_devices.push_back(device);
        }
        if (usb_devices.empty()) details.add("No USB devices found via PnP");
        for (std::size_t i = 0; i < usb_devices.size() && i < 10; ++i) {
            details.add("Name: " + wmi_property(usb_devices[i], "Name"));
            details.add("Status: " + wmi_property(usb_devices[i], "Status"));
            details.add("Device ID: " + wmi_property(usb_devices[i], "DeviceID"));
            details.add("Manufacturer: " + wmi_property(usb_devices[i], "Manufacturer"));
            details.blank();
        }
        // With 23 matches, ten are printed and this line reports 13 more. The condition also
        // protects the unsigned subtraction from wrapping.
        if (usb_devices.size() > 10) details.add(fmt::format("... and {} more USB devices", usb_devices.size() - 10));
    });
    group(details, "PowerShell Error: ", [&] {
        details.add("=== PowerShell USB Information ===");
        // The output is handled here, not by powershell_section, because it may have to be
        // shortened. The exit code is not consulted: whatever text came back is listed.
        const auto result =
            powershell("Get-PnpDevice | Where-Object {$_.InstanceId -like \"*USB*\"} | Format-List *", 15s);
        // Trimming serves this test only; the text that is measured and added below keeps its
        // surrounding white space.
        if (probe::trim(result.out).empty()) {
            details.add("No PowerShell USB device output available");
        } else if (auto cut = cut_to_characters(result.out, 5000)) {
            // The limit counts characters, not bytes, so text in other scripts is not cut earlier.
            // Exactly 5000 characters are printed whole; from 5001 on, the first 5000 are kept and
            // the notice is appended.
            details.add(*cut + "\n... (output truncated)");
        } else {
            details.add(result.out);
        }
        powershell_section(details, "=== PowerShell USB Controllers ===",
                           "Get-WmiObject -Class Win32_USBController | Format-List *", 10s,
                           "No PowerShell USB controller output available");
    });
    group(details, "Registry Error: ", [&] {
        details.add("=== Registry USB Information ===");
        registry_read(details, "No USB registry information: ", [&] {
            // Counts the direct subkeys, which stand for kinds of device that Windows has
            // recorded, not for what is plugged in at the moment.
            const auto types = subkeys_of("HKLM\\SYSTEM\\CurrentControlSet\\Enum\\USB");
            details.add(fmt::format("USB device entries in registry: {}", types.size()));
            for (std::size_t i = 0; i < types.size() && i < 5; ++i) details.add("  USB Device Type: " + types[i]);
            if (types.size() > 5) details.add(fmt::format("  ... and {} more USB device types", types.size() - 5));
        });
    });
}

// Collects adapters, their IP settings, link state and traffic counters. The WMI sections print no
// "none found" line, so a heading with nothing under it means that no record passed the filter.
void network_details(Details& details) {
    group(details, "WMI Network Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Network Adapter Information ===");
        for (const auto& adapter : wmi.instances("Win32_NetworkAdapter")) {
            // Both properties are required, which leaves out adapter records that have no
            // connection name. Below this line the name, connection and type are printed
            // unconditionally, the rest only when present.
            if (!present(adapter, "NetConnectionID") || !present(adapter, "AdapterType")) continue;
            details.add("Name: " + wmi_property(adapter, "Name"));
            details.add("  Connection ID: " + wmi_property(adapter, "NetConnectionID"));
            details.add("  Adapter Type: " + wmi_property(adapter, "AdapterType"));
            add_if_present(details, adapter, "MACAddress", "MAC Address");
            add_if_present(details, adapter, "Speed", "Speed");
            // The raw value is needed because the status text depends on its JSON type. Only a
            // missing or null status is skipped, so code 0 is still printed, as "Disconnected".
            if (const auto status = adapter.find("NetConnectionStatus"); status != adapter.end() && !status->is_null())
                details.add("  Connection Status: " + connection_status_text(*status));
            details.blank();
        }
        details.add("=== WMI Network Configuration ===");
        for (const auto& configuration : wmi.instances("Win32_NetworkAdapterConfiguration")) {
            const auto enabled = configuration.find("IPEnabled");
            // The order of the tests matters: the iterator must be valid before it is used, and
            // get<bool> throws on a value of another type, which would end the whole group.
            // Anything but a true flag skips the configuration.
            if (enabled == configuration.end() || !enabled->is_boolean() || !enabled->get<bool>()) continue;
            if (!present(configuration, "Description")) continue;
            details.add("Description: " + wmi_property(configuration, "Description"));
            // These properties can hold several entries, so they are joined into one line instead
            // of being read as single values.
            const std::pair<const char*, const char*> lists[] = {{"IPAddress", "IP Addresses"},
                                                                 {"IPSubnet", "Subnet Masks"},
                                                                 {"DefaultIPGateway", "Default Gateway"},
                                                                 {"DNSServerSearchOrder", "DNS Servers"}};
            // Each list is optional by itself: a configuration without a gateway loses that line
            // and keeps the others.
            for (const auto& [name, label] : lists) {
                if (present(configuration, name))
                    details.add(std::string("  ") + label + ": " + joined_items(configuration, name));
            }
            details.blank();
        }
    });
    group(details, "PowerShell Network Error: ", [&] {
        details.add("=== PowerShell Network Adapter Information ===");
        checked_section(details,
                        powershell("Get-NetAdapter | Select-Object Name, InterfaceDescription, LinkSpeed, Status | "
                                   "Format-Table -AutoSize",
                                   10s),
                        "No PowerShell network adapter output available");
    });
    group(details, "Network Statistics Error: ", [&] {
        // checked_section adds its text without a trailing blank line, so the separation from the
        // adapter table has to be made here.
        details.blank();
        details.add("=== Network Statistics ===");
        checked_section(
            details,
            powershell("Get-NetAdapterStatistics | Select-Object Name, BytesReceived, BytesSent | Format-Table -AutoSize",
                       10s),
            "No network statistics available");
    });
}

// Collects sound devices and audio endpoints from WMI, the endpoints PowerShell sees, and the
// state of the audio service. As in network_details, a WMI heading may stand alone when nothing
// matches.
void audio_details(Details& details) {
    group(details, "WMI Audio Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Sound Device Information ===");
        for (const auto& device : wmi.instances("Win32_SoundDevice")) {
            if (!present(device, "Name")) continue;
            details.add("Name: " + wmi_property(device, "Name"));
            add_if_present(details, device, "Status", "Status");
            add_if_present(details, device, "Manufacturer", "Manufacturer");
            add_if_present(details, device, "DeviceID", "Device ID");
            details.blank();
        }
        details.add("=== WMI Audio Endpoint Information ===");
        // The endpoint section has its own handler, so a failing query gives one plain line and
        // does not surface under the "WMI Audio Error" prefix. Devices listed before a failure
        // stay.
        try {
            for (const auto& device : wmi.instances("Win32_PnPEntity")) {
                // Filters by name alone, without looking at the class, so a sound device from the
                // section above can be listed a second time.
                if (!name_contains(device, "Name", {"audio"})) continue;
                details.add("Audio Device: " + wmi_property(device, "Name"));
                add_if_present(details, device, "Status", "Status");
                add_if_present(details, device, "Manufacturer", "Manufacturer");
                details.blank();
            }
        } catch (const std::exception&) {
            details.add("Audio endpoint details not available");
        }
    });
    group(details, "PowerShell Audio Error: ", [&] {
        details.add("=== PowerShell Audio Device Information ===");
        checked_section(details,
                        powershell("Get-PnpDevice -Class AudioEndpoint -PresentOnly | Select-Object FriendlyName, "
                                   "Status | Format-Table -AutoSize",
                                   10s),
                        "No PowerShell audio device output available");
    });
    group(details, "Audio Service Error: ", [&] {
        details.blank();
        details.add("=== Windows Audio Service Status ===");
        // The program and its arguments are passed as separate strings. The service state is not
        // interpreted: the text from sc is shown as it is when the exit code is 0, so a stopped
        // service is reported through that text.
        checked_section(details, command({"sc", "query", "AudioSrv"}, 5s), "Windows Audio Service status unavailable");
    });
}

// Collects camera devices from WMI and PowerShell and the registry settings of the USB video
// service. Unlike the other components, it prints "Unknown" for missing properties through a local
// helper, so each device has the same set of lines.
void webcam_details(Details& details) {
    group(details, "WMI Camera Error: ", [&] {
        const WmiConnection wmi;
        details.add("=== WMI Camera Devices ===");
        // Gives one printable text per property. Missing, null and empty values, as well as empty
        // lists, become "Unknown"; from a list just the first entry is used, so a device with
        // three hardware identifiers shows one.
        const auto value_or_unknown = [](const Json& device, std::string_view name) {
            const auto it = device.find(std::string(name));
            // The returns build a std::string explicitly because the lambda's return type is
            // deduced and has to be the same in each of them.
            if (it == device.end() || it->is_null()) return std::string("Unknown");
            if (it->is_array()) {
                // Must come before front(), which is undefined on an empty array.
                if (it->empty()) return std::string("Unknown");
                const auto first = wmi_value(it->front());
                return first.empty() ? std::string("Unknown") : first;
            }
            const auto text = wmi_value(*it);
            return text.empty() ? std::string("Unknown") : text;
        };
        for (const auto& device : wmi.instances("Win32_PnPEntity")) {
            // One of the words in the name is enough and the class is not checked, so other
            // devices with "camera" in their name are listed too.
            if (!name_contains(device, "Name", {"camera", "webcam", "uvc"})) continue;
            details.add("Device: " + value_or_unknown(device, "Name"));
            details.add("  Status: " + value_or_unknown(device, "Status"));
            details.add("  Device ID: " + value_or_unknown(device, "DeviceID"));
            details.add("  Hardware ID: " + value_or_unknown(device, "HardwareID"));
            details.add("  Service: " + value_or_unknown(device, "Service"));
            details.blank();
        }
    });
    group(details, "PowerShell Camera Error: ", [&] {
        details.add("=== PowerShell Camera Info ===");
        checked_section(details,
                        powershell("Get-PnpDevice -Class Camera | Select-Object FriendlyName, Status, InstanceId | "
                                   "Format-List",
                                   10s),
                        "No PowerShell camera information available");
    });
    group(details, "Registry Camera Error: ", [&] {
        details.add("=== Registry Camera Info ===");
        // Reads through the reg program instead of the registry helpers, so require_registry is
        // not involved. The /s switch includes the subkeys; a key that does not exist gives a
        // non-zero exit code and thereby the fallback line.
        checked_section(details, command({"reg", "query", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\usbvideo", "/s"}, 10s),
                        "USB Video service registry data not available");
    });
}

}  // namespace pexlo::technical
