// The sections of each component, in their groups.
#pragma once

#include "diagnostics/technical/sources.h"

namespace pexlo::technical {

// The metrics facility's name as the headings and error lines print it.
std::string metrics_name();

void hardware_details(Details& details);
void performance_details(Details& details);
void wifi_details(Details& details);
void bluetooth_details(Details& details);
void disk_details(Details& details);
void battery_details(Details& details);
void fan_details(Details& details);
void system_details(Details& details);

// The metrics facility's parts of the memory and system details, which Linux shows as Windows does.
void memory_metrics_section(Details& details);
// One partition of the disk space analysis: device, mount point, file system, sizes, percentage.
void partition_usage_rows(Details& details, const platform::Partition& partition, const platform::DiskUsage& usage);
void system_metrics_sections(Details& details);

void keyboard_details(Details& details);
void touchpad_details(Details& details);
void display_details(Details& details);
void usb_details(Details& details);
void network_details(Details& details);
void audio_details(Details& details);
void webcam_details(Details& details);

// A NetConnectionStatus value as text ("Connected", "Unknown (14)").
std::string connection_status_text(const Json& value);

}  // namespace pexlo::technical
