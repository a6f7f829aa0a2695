// The component checks on Linux, from Linux's own sources: sysfs and procfs through the host's machine
// files, and Linux's own tools (lsblk, smartctl, iw, nmcli, rfkill) through the host's process runner.
// They print the same status lines as on Windows where the fact is the same, so the summaries,
// dialogs and reports read them alike; a source that needs root or a tool that is missing is "not
// checked" with that reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/unchecked.h"

namespace pexlo::technical {
class Details;
}

namespace pexlo::components {

// Power and heat (power.cpp).
void linux_check_power_adapter();
void linux_check_battery();
void linux_check_temperature_and_cooling();
Verdict linux_quick_power_adapter();
Verdict linux_quick_battery();
Verdict linux_quick_temperature();

// Memory and the system (system.cpp).
void linux_check_memory();
void linux_check_system_information();
Verdict linux_quick_memory();
Verdict linux_quick_cpu_usage();

// Connections (network.cpp).
void linux_check_wifi();
void linux_check_bluetooth();
void linux_check_network_adapter();
Verdict linux_quick_wifi();
Verdict linux_quick_bluetooth();
Verdict linux_quick_network();

// Disks (disks.cpp): "HDD" or "SSD".
void linux_check_disk(std::string_view type);
Verdict linux_quick_disk(std::string_view type);

// The health of every drive as the disk checks judge it, for the checks that rate all drives at once.
struct LinuxDriveHealth {
    std::string device;  // "/dev/sda"
    std::string model;   // "" when the drive does not tell
    std::string label;   // "Model (/dev/sda)"
    std::string status;  // "Healthy", "Warning", "Critical" or "Unknown"
    std::string advice;
    std::optional<Unchecked> unchecked;  // smartctl could not read the drive
};
struct LinuxDrivesHealth {
    std::optional<Unchecked> unchecked;  // the drives could not be listed
    std::vector<LinuxDriveHealth> drives;
};
LinuxDrivesHealth linux_drives_health();

// Input, display and graphics (input_display.cpp): "Keyboard", "Touchpad" or "Mouse".
void linux_check_input(std::string_view kind);
Verdict linux_quick_input(std::string_view kind);
void linux_check_display();
Verdict linux_quick_display();
void linux_check_gpu();
Verdict linux_quick_gpu();

// USB, sound and cameras (peripherals.cpp).
void linux_check_usb();
void linux_check_audio();
void linux_check_webcam();
Verdict linux_quick_usb();
Verdict linux_quick_audio();
Verdict linux_quick_camera();

}  // namespace pexlo::components

namespace pexlo::technical {

void linux_hardware_details(Details& details);     // power.cpp
void linux_battery_details(Details& details);      // power.cpp
void linux_fan_details(Details& details);          // power.cpp
void linux_performance_details(Details& details);  // system.cpp
void linux_system_details(Details& details);       // system.cpp
void linux_wifi_details(Details& details);         // network.cpp
void linux_bluetooth_details(Details& details);    // network.cpp
void linux_network_details(Details& details);      // network.cpp
void linux_disk_details(Details& details);         // disks.cpp
void linux_keyboard_details(Details& details);     // input_display.cpp
void linux_touchpad_details(Details& details);     // input_display.cpp
void linux_display_details(Details& details);      // input_display.cpp
void linux_usb_details(Details& details);          // peripherals.cpp
void linux_audio_details(Details& details);        // peripherals.cpp
void linux_webcam_details(Details& details);       // peripherals.cpp

}  // namespace pexlo::technical
