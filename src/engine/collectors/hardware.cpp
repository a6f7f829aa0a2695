// The hardware section: processor, memory, disks, graphics, memory modules, board, BIOS and battery.
#include <fmt/format.h>

#include "diagnostics/components/linux/power_sources.h"
#include "engine/collectors/collectors.h"
#include "engine/collectors/hardware_internal.h"
#include "engine/collectors/linux_sources.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/capabilities.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::engine {

using namespace probe;
namespace {

using namespace hardware_detail;

// What the platform calls its processor, before any richer source answers.
std::string processor_description() {
    std::string description;
    if (IS_WINDOWS()) {
        description = platform::host().env("PROCESSOR_IDENTIFIER").value_or("");
    } else if (IS_LINUX()) {
        description = linux_sources::cpuinfo_model(platform::read_machine_file("/proc/cpuinfo").text);
    } else if (IS_MAC()) {
        description =
            run_command(std::vector<std::string>{"sysctl", "-n", "machdep.cpu.brand_string"}).value_or("");
    }
    if (description.empty() && !IS_WINDOWS())
        description = run_command(std::vector<std::string>{"uname", "-m"}).value_or("");
    return description;
}

Json empty_hardware_section() {
    Json hardware = Json::object();
    hardware["cpu"] = processor_description();
    for (const auto* key :
         {"ram", "storage", "gpu", "battery", "battery_health", "battery_cycles", "battery_design_capacity",
          "battery_full_charge_capacity", "motherboard", "bios"}) {
        hardware[key] = "N/A";
    }
    hardware["disks"] = Json::array();
    hardware["gpus"] = Json::array();
    hardware["memory_chips"] = Json::array();
    return hardware;
}

// Writes straight into the shared section, so the figures set before an exception survive it.
void collect_from_metrics(Json& hardware, platform::Metrics& metrics) {
    if (const auto memory = metrics.virtual_memory()) {
        // Linux shows the figure as the system section does, so that both tabs agree.
        hardware["ram"] = IS_LINUX() ? gigabytes(memory->total) + " GB" : gib_rounded(memory->total);
    }
    for (const auto& partition : metrics.disk_partitions(false).value()) {
        const auto usage = metrics.disk_usage(partition.mountpoint);
        if (!usage) continue;  // an empty drive
        hardware["disks"].push_back(Json{{"device", partition.device},
                                         {"mount", partition.mountpoint},
                                         {"size", gib_rounded(usage->total)},
                                         {"usage", fmt::format("{:.1f}% Full", usage->percent)}});
    }
    // A general text for now; collect_linux_devices later replaces it with the first adapter's
    // name or "None detected".
    hardware["gpu"] = "Integrated GPU";
    if (const auto battery = metrics.sensors_battery()) {
        auto text = plain_number(battery->percent) + "% Charge";
        // The plug state is optional: unknown adds nothing, otherwise the text reads like "87%
        // Charge, Plugged".
        if (battery->power_plugged) text += *battery->power_plugged ? ", Plugged" : ", Unplugged";
        hardware["battery"] = text;
    }
}

// The first battery that powers the machine (not a mouse's), as the power checks read it; capacities in
// Wh when the kernel counts energy, in mAh when it counts charge.
void collect_linux_battery(Json& hardware) {
    const auto supplies = components::linux_power::read_power_supplies();
    if (supplies.unchecked || supplies.batteries.empty()) return;
    const auto& battery = supplies.batteries.front();
    if (battery.percent && !battery.status.empty())
        hardware["battery"] = plain_number(*battery.percent) + "% " + battery.status;
    const auto capacity = [&](double value) {
        return battery.charge_units ? fmt::format("{:.0f} mAh", value / 1000.0) : fmt::format("{:.1f} Wh", value / 1e6);
    };
    if (battery.design && *battery.design > 0) hardware["battery_design_capacity"] = capacity(*battery.design);
    if (battery.full && *battery.full > 0) hardware["battery_full_charge_capacity"] = capacity(*battery.full);
    if (const auto health = battery.health_percent()) hardware["battery_health"] = fmt::format("{:.1f}%", *health);
    if (battery.cycle_count && *battery.cycle_count > 0)
        hardware["battery_cycles"] = fmt::format("{} cycles", *battery.cycle_count);
}

// Linux: the graphics adapters the kernel shows (none is an answer too), board and firmware from sysfs.
void collect_linux_devices(Json& hardware) {
    hardware["gpus"] = linux_sources::drm_gpu_records();
    hardware["gpu"] = hardware["gpus"].empty() ? "None detected" : hardware["gpus"][0]["name"];
    const auto field = [&](const char* name) { return linux_sources::dmi_field(name); };
    if (const auto board = trim(field("board_vendor") + " " + field("board_name")); !board.empty())
        hardware["motherboard"] = board;
    if (const auto version = field("bios_version"); !version.empty()) {
        hardware["bios"] = trim(field("bios_vendor") + " " + version) + " (" + field("bios_date") + ")";
    }
}

// The matching lines are stored together as one text, line breaks between them included; nothing
// is parsed out of them.
void collect_mac_battery(Json& hardware) {
    const auto output =
        run_command("system_profiler SPPowerDataType | grep -E 'Cycle Count|Condition|Maximum Capacity'");
    if (output && !output->empty()) hardware["battery_health"] = *output;
}

// Last resort when no disk could be listed: one summary of the root file system. A total of
// 536870912000 bytes at 42 percent reads "500 GB - 42.0% Full".
void collect_root_storage(Json& hardware) {
    auto* metrics = platform::host().metrics();
    const auto usage =
        metrics != nullptr ? metrics->disk_usage("/") : platform::MetricResult<platform::DiskUsage>{};
    hardware["storage"] = usage
                              ? fmt::format("{:.0f} GB - {:.1f}% Full",
                                            static_cast<double>(usage->total) / BYTES_PER_GIB, usage->percent)
                              : "N/A";
}

// Runs one step; a failure it did not catch itself is printed and the scan goes on.
template <typename Step>
void guarded(const char* what, Step step) {
    // Only exceptions derived from std::exception are caught here; any other kind would still end
    // the scan.
    try {
        step();
    } catch (const std::exception& e) {
        platform::say(std::string(what) + ": " + e.what());
    }
}

}  // namespace

Json get_hardware_info() {
    Json hardware = empty_hardware_section();
    if (auto* metrics = platform::host().metrics()) {
        guarded("Hardware metrics error", [&] { collect_from_metrics(hardware, *metrics); });
    }
    if (WMI_AVAILABLE()) {
        guarded("Hardware WMI error", [&] { collect_windows_devices(hardware); });
        guarded("WMI Battery info error", [&] { collect_windows_battery(hardware); });
        if (hardware["disks"].empty())
            guarded("WMI Win32_DiskDrive error", [&] { collect_windows_disk_drives(hardware); });
    }
    if (IS_MAC()) guarded("macOS battery error", [&] { collect_mac_battery(hardware); });
    if (IS_LINUX()) {
        if (platform::host().machine_files() != nullptr)
            guarded("Linux devices error", [&] { collect_linux_devices(hardware); });
        guarded("Linux battery error", [&] { collect_linux_battery(hardware); });
    }
    if (hardware["disks"].empty()) guarded("Storage error", [&] { collect_root_storage(hardware); });
    return hardware;
}

}  // namespace pexlo::engine
