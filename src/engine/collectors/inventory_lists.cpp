#include "engine/collectors/inventory_lists.h"

#include <fmt/format.h>

#include <charconv>
#include <optional>

#include "diagnostics/components/linux/input_display_sources.h"
#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/linux/peripherals_sources.h"
#include "diagnostics/scenarios/linux/autostart.h"
#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/capabilities.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine {

namespace inventory_lists {

constexpr const char* STARTUP_SCRIPT =
    "Get-CimInstance -ClassName Win32_StartupCommand | Select-Object Name, Command, Location | ConvertTo-Json";

Json text_or_null(const Json& record, const char* key) {
    const auto text = probe::record_text(record, key);
    return text.empty() ? Json(nullptr) : Json(text);
}

// Every failure of a probe (refused, timed out, not on this system) leaves its list null.
template <typename Collect>
Json guarded(Collect collect) {
    try {
        return collect();
    } catch (...) {
        return nullptr;
    }
}

Json windows_startup_programs() {
    Json list = Json::array();
    for (const auto& record : scenarios::ps_json(STARTUP_SCRIPT, std::chrono::seconds(60))) {
        list.push_back(Json{{"name", text_or_null(record, "Name")},
                            {"command", text_or_null(record, "Command")},
                            {"location", text_or_null(record, "Location")}});
    }
    return list;
}

Json windows_problem_devices() {
    Json list = Json::array();
    for (const auto& device : scenarios::get_problem_devices(std::chrono::seconds(60))) {
        const auto code = probe::record_text(device, "ConfigManagerErrorCode");
        list.push_back(Json{{"name", text_or_null(device, "Name")},
                            {"id", text_or_null(device, "PNPDeviceID")},
                            {"problem", code.empty() ? Json(nullptr) : Json("error code " + code)}});
    }
    return list;
}

// The session's XDG autostart entries that start; nothing read at all (every folder refused) is null.
Json linux_startup_programs() {
    const auto autostart = scenarios::linux_autostart::read_autostart();
    bool folder_unread = false;
    for (const auto& unread : autostart.unread) folder_unread = folder_unread || unread.folder;
    if (autostart.entries.empty() && folder_unread) return nullptr;
    Json list = Json::array();
    for (const auto& entry : autostart.entries) {
        if (entry.hidden || !entry.starts_in(autostart.desktops)) continue;
        list.push_back(Json{{"name", entry.name.empty() ? Json(entry.file) : Json(entry.name)},
                            {"command", entry.exec.empty() ? Json(nullptr) : Json(entry.exec)},
                            {"location", Json(entry.path)}});
    }
    return list;
}

constexpr const char* CRITICAL_EVENTS_SCRIPT =
    "$start = (Get-Date).AddDays(-7); Get-WinEvent -FilterHashtable @{LogName='System'; Level=1; StartTime=$start} "
    "-MaxEvents 100 -ErrorAction SilentlyContinue | Select-Object @{n='Time';e={$_.TimeCreated.ToString("
    "'yyyy-MM-dd HH:mm:ss')}}, ProviderName, Id, @{n='Message';e={($_.Message -split \"`n\")[0]}} | ConvertTo-Json";

Json windows_devices() {
    const auto result = platform::host().wmi_query(
        "root\\cimv2", "SELECT Name, PNPDeviceID, PNPClass, Status FROM Win32_PnPEntity");
    if (!result.ok()) return nullptr;
    Json list = Json::array();
    for (const auto& record : result.instances) {
        list.push_back(Json{{"name", text_or_null(record, "Name")},
                            {"id", text_or_null(record, "PNPDeviceID")},
                            {"class", text_or_null(record, "PNPClass")},
                            {"status", text_or_null(record, "Status")}});
    }
    return list;
}

// The System log's critical events of the last seven days, newest first.
Json windows_critical_events() {
    Json list = Json::array();
    for (const auto& record : scenarios::ps_json(CRITICAL_EVENTS_SCRIPT, std::chrono::seconds(60))) {
        const auto id = probe::integer_of(probe::field_or_null(record, "Id"));
        list.push_back(Json{{"time", text_or_null(record, "Time")},
                            {"source", text_or_null(record, "ProviderName")},
                            {"event_id", id ? Json(*id) : Json(nullptr)},
                            {"message", text_or_null(record, "Message")}});
    }
    return list;
}

std::string hex_id(std::string text) {
    text = probe::lower(probe::trim(text));
    return text.starts_with("0x") ? text.substr(2) : text;
}

// The PCI devices and the USB devices the kernel lists, each with its driver; a PCI device of a class
// that does nothing without a driver and has none is also a problem device. Null when /sys cannot be
// listed.
struct LinuxDevices {
    Json devices = nullptr;
    Json problems = nullptr;
};

LinuxDevices linux_devices() {
    LinuxDevices found;
    const auto pci = platform::list_machine_folder("/sys/bus/pci/devices");
    const auto usb = components::linux_peripherals::scan_usb();
    if (pci.status != platform::DirectoryListing::Status::Listed &&
        pci.status != platform::DirectoryListing::Status::NotFound)
        return found;
    if (usb.unchecked) return found;
    found.devices = Json::array();
    found.problems = Json::array();
    std::string ids;
    bool ids_read = false;
    for (const auto& address : pci.names) {
        const auto folder = platform::machine_path("/sys/bus/pci/devices", address);
        const auto vendor = hex_id(platform::machine_text(folder + "/vendor"));
        const auto device = hex_id(platform::machine_text(folder + "/device"));
        const auto class_text = hex_id(platform::machine_text(folder + "/class"));
        std::optional<unsigned> code;
        if (unsigned value = 0; !class_text.empty() &&
                                std::from_chars(class_text.data(), class_text.data() + class_text.size(), value, 16).ec ==
                                    std::errc())
            code = value;
        const auto driver = platform::machine_link_name(folder + "/driver");
        if (!ids_read) ids = components::linux_input_display::pci_ids_text(), ids_read = true;
        const auto names = components::linux_input_display::pci_name(ids, vendor, device);
        const auto kind = code ? scenarios::linux_kernel::pci_class_name(*code) : std::string("PCI device");
        auto name = names.device.empty() ? fmt::format("{} {}:{}", kind, vendor, device)
                                         : probe::trim(names.vendor + " " + names.device);
        const auto id = fmt::format("PCI {}:{} at {}", vendor, device, address);
        found.devices.push_back(Json{{"name", name}, {"id", id}, {"class", kind},
                                     {"status", driver.empty() ? Json("No driver") : Json("Driver " + driver)}});
        if (driver.empty() && code && scenarios::linux_kernel::pci_class_needs_driver(*code))
            found.problems.push_back(Json{{"name", name}, {"id", id}, {"problem", "no driver"}});
    }
    const auto usb_names = components::linux_peripherals::usb_names(usb.devices);
    for (const auto& device : usb.devices) {
        if (device.root_hub()) continue;
        const auto drivers = device.drivers();
        found.devices.push_back(Json{{"name", components::linux_peripherals::usb_label(device, usb_names)},
                                     {"id", fmt::format("USB {} at {}", device.ids(), device.name)},
                                     {"class", "USB device"},
                                     {"status", drivers.empty() ? Json("No driver")
                                                                : Json("Driver " + probe::join(drivers, ", "))}});
    }
    return found;
}

// The journal's critical entries (priorities 0 to 2) of the last seven days; null when the journal could
// not be asked.
Json linux_critical_events() {
    auto run = components::linux_tools::run_tool(
        {"journalctl", "-p", "crit", "--since", "-7d", "-o", "json", "--no-pager", "-n", "100"}, "systemd",
        std::chrono::seconds(30));
    if (!run.done || run.done->exit_code != 0) return nullptr;
    Json list = Json::array();
    for (const auto line : probe::split_lines(run.done->out)) {
        const auto entry = Json::parse(line, nullptr, false);
        if (!entry.is_object()) continue;
        Json time = nullptr;
        if (const auto micros = probe::parse_integer<long long>(probe::record_text(entry, "__REALTIME_TIMESTAMP"))) {
            time = platform::local_time_text(static_cast<std::time_t>(*micros / 1'000'000), "%Y-%m-%d %H:%M:%S");
        }
        auto source = probe::record_text(entry, "SYSLOG_IDENTIFIER");
        if (source.empty()) source = probe::record_text(entry, "_COMM");
        if (probe::record_text(entry, "_TRANSPORT") == "kernel") source = "kernel";
        list.push_back(Json{{"time", time},
                            {"source", source.empty() ? Json(nullptr) : Json(source)},
                            {"event_id", nullptr},
                            {"message", text_or_null(entry, "MESSAGE")}});
    }
    return list;
}

}  // namespace inventory_lists

Json collect_inventory_lists() {
    using namespace inventory_lists;
    Json lists = Json::object();
    if (probe::IS_WINDOWS()) {
        lists["startup_programs"] = guarded(windows_startup_programs);
        lists["problem_devices"] = guarded(windows_problem_devices);
        lists["devices"] = probe::WMI_AVAILABLE() ? guarded(windows_devices) : Json(nullptr);
        lists["critical_events"] = guarded(windows_critical_events);
    } else if (probe::IS_LINUX()) {
        lists["startup_programs"] = guarded(linux_startup_programs);
        const auto devices = platform::host().machine_files() ? linux_devices() : LinuxDevices{};
        lists["devices"] = devices.devices;
        lists["problem_devices"] = devices.problems;
        lists["critical_events"] = guarded(linux_critical_events);
    }
    return lists;
}

}  // namespace pexlo::engine
