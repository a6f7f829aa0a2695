// Pieces of the hardware collector shared by its files.
#pragma once

#include <string>

#include "engine/scan_data.h"
#include "probe/parsers/battery_report.h"

namespace pexlo::engine::hardware_detail {

// Windows with WMI: processor, board, BIOS, graphics adapters with their video memory, memory modules.
void collect_windows_devices(Json& hardware);
// Windows with WMI: the physical disks, when the metrics facility listed no partition.
void collect_windows_disk_drives(Json& hardware);
// Windows with WMI: the battery (metrics, Win32_Battery, the battery report, the power scheme).
void collect_windows_battery(Json& hardware);

// Display-class registry: driver description (trimmed, lower case) -> video memory in bytes.
std::vector<std::pair<std::string, std::uint64_t>> registry_video_memory();

// Writes the report's figures into the section; chemistry only with a detected battery.
void apply_battery_report(Json& hardware, const probe::parsers::BatteryReportFigures& figures,
                          bool battery_detected);

// The texts of Win32_Battery's BatteryStatus and Chemistry codes; "Unknown" outside the tables.
std::string battery_status_text(const Json& code);
std::string battery_chemistry_text(const Json& code);

}  // namespace pexlo::engine::hardware_detail
