#include "engine/collectors/inventory_lists.h"

#include <fmt/format.h>

#include "diagnostics/scenarios/linux/autostart.h"
#include "diagnostics/scenarios/runtime.h"
#include "probe/capabilities.h"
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

}  // namespace inventory_lists

Json collect_inventory_lists() {
    using namespace inventory_lists;
    Json lists = Json::object();
    if (probe::IS_WINDOWS()) {
        lists["startup_programs"] = guarded(windows_startup_programs);
        lists["problem_devices"] = guarded(windows_problem_devices);
    } else if (probe::IS_LINUX()) {
        lists["startup_programs"] = guarded(linux_startup_programs);
        lists["problem_devices"] = nullptr;  // no per-device problem state to read here
    }
    return lists;
}

}  // namespace pexlo::engine
