#include "engine/collectors/drivers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>

#include "engine/collectors/collectors.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine {

using namespace probe;
namespace {

// The date is rewritten as yyyyMMdd so that it starts like the WMI text and driver_date can treat
// both alike; a driver without a date skips ToString and stays null.
constexpr const char* DRIVER_SCRIPT =
    "Get-CimInstance Win32_PnPSignedDriver | Select-Object DeviceName,DriverVersion,"
    "@{n='DriverDate';e={if ($_.DriverDate) { $_.DriverDate.ToString('yyyyMMdd') }}},IsSigned,Manufacturer";

// The value as it was recorded, or null when absent.
Json kept(const Json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() ? Json() : *it;
}

// Linux: the loaded kernel modules as /proc/modules lists them ("iwlwifi 503808 1 iwlmvm, Live 0x0
// (OE)"), each with the version it declares. A module without the out-of-tree mark ships with the
// kernel. Whether one is signed is not told here (the "E" mark appears only where the kernel checks
// signatures), so it stays unknown.
Json linux_drivers() {
    Json drivers = Json::array();
    const auto read = platform::read_machine_file("/proc/modules");
    if (!read.ok()) {
        // A kernel without loadable modules has no /proc/modules; one that cannot be read is said.
        if (read.status != platform::FileRead::Status::NotFound)
            platform::say("Linux drivers: cannot read /proc/modules: " + read.error_text);
        return drivers;
    }
    for (const auto line : split_lines(read.text)) {
        const auto words = split_words(line);
        if (words.empty()) continue;
        const std::string name(words.front());
        const auto marks = words.back().starts_with('(') ? std::string(words.back()) : std::string();
        const auto version = platform::machine_text("/sys/module/" + name + "/version");
        drivers.push_back(Json{{"name", name},
                               {"driver_version", version.empty() ? Json() : Json(version)},
                               {"date", "N/A"},
                               {"signed", Json()},
                               {"manufacturer", contains(marks, "O") ? Json() : Json("Linux kernel")}});
    }
    std::stable_sort(drivers.begin(), drivers.end(), [](const Json& a, const Json& b) {
        return a["name"].get<std::string>() < b["name"].get<std::string>();
    });
    return drivers;
}

}  // namespace

std::string driver_date(const Json& value) {
    const auto text = value_text(value);
    if (text.size() < 8) return "N/A";
    const auto digits = text.substr(0, 8);
    // Letters or signs must be ruled out before std::stoi, which throws on the first and accepts
    // the second.
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return "N/A";
    const std::chrono::year_month_day date{
        std::chrono::year(std::stoi(digits.substr(0, 4))),
        std::chrono::month(static_cast<unsigned>(std::stoi(digits.substr(4, 2)))),
        std::chrono::day(static_cast<unsigned>(std::stoi(digits.substr(6, 2))))};
    // "20230615000000" becomes "2023-06-15", while "20230230" has eight digits but no such day and
    // gives "N/A".
    if (!date.ok()) return "N/A";
    return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
}

Json driver_entry(const Json& record) {
    Json signed_value = kept(record, "IsSigned");
    // Anything but true or false becomes null, so an unknown signature state is not reported as
    // unsigned.
    if (!signed_value.is_boolean()) signed_value = Json();
    return Json{{"name", kept(record, "DeviceName")},
                {"driver_version", kept(record, "DriverVersion")},
                {"date", driver_date(kept(record, "DriverDate"))},
                {"signed", signed_value},
                {"manufacturer", kept(record, "Manufacturer")}};
}

Json get_drivers_info() {
    Json drivers = Json::array();
    if (IS_LINUX() && platform::host().machine_files() != nullptr) return linux_drivers();
    if (!IS_WINDOWS()) return drivers;
    if (WMI_AVAILABLE()) {
        const auto result = platform::host().wmi_query("root\\cimv2", "SELECT * FROM Win32_PnPSignedDriver");
        if (result.ok()) {
            for (const auto& record : result.instances) drivers.push_back(driver_entry(record));
        } else {
            platform::say("WMI drivers error: " + *result.error);
            drivers = Json::array();
        }
    }
    if (drivers.empty()) {
        for (const auto& record : run_powershell_json(DRIVER_SCRIPT, 120s)) {
            if (record.is_object()) drivers.push_back(driver_entry(record));
        }
    }
    return drivers;
}

}  // namespace pexlo::engine
