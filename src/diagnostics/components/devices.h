// The device checks that run_diagnostic delegates: disks with their partitions, input devices, the wired
// network adapter, audio, webcam and graphics adapters; and the disk and wired-adapter lists that the
// console's quick checks reuse.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/unchecked.h"
#include "probe/json.h"

namespace pexlo::components {

using probe::Json;

struct PhysicalDisk {
    std::string name = "Unknown";
    double size_gb = 0;                // bytes / 2^30
    std::string media_type = "Unknown";  // "SSD", "HDD", another upper-case media name, or "Unknown"
    std::string status = "Unknown";
    std::string health_status = "Unknown";
};

struct WiredAdapter {
    std::string name;         // connection name
    std::string description;  // driver name of the device
    std::string status;       // "Up", "Disconnected", "Disabled", another word of the platform, or "Unknown"
    std::optional<std::string> link_speed;
    std::optional<std::string> mac_address;
};

inline constexpr std::array<std::string_view, 20> NON_ETHERNET_WORDS = {
    "wi-fi",   "wifi",    "wireless",   "wlan",         "802.11",    "bluetooth", "virtual",
    "miniport", "tunnel", "vpn",        "tap-",         "hyper-v",   "vmware",    "virtualbox",
    "loopback", "kernel debug", "tailscale", "wintun", "wireguard", "zerotier"};

inline constexpr std::array<std::string_view, 10> VIRTUAL_CAMERA_PATTERNS = {
    "remote desktop camera", "virtual camera",      "obs camera",          "streamfx",     "microsoft camera",
    "camera bus",            "obs virtual camera",  "zoom virtual camera", "teams camera", "skype camera"};

// The cameras of the camera device class, through PowerShell.
inline constexpr std::string_view CAMERA_CLASS_SCRIPT =
    "Get-PnpDevice -Class Camera | Select-Object FriendlyName, Status | ConvertTo-Json -Depth 3";

inline constexpr std::string_view DISPLAY_CLASS_KEY =
    "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}";

// Never throws: PowerShell first, WMI second, else an empty list.
std::vector<PhysicalDisk> get_physical_disks();
// The same, with why neither source could be read (the list is then empty).
struct PhysicalDisks {
    std::vector<PhysicalDisk> disks;
    std::optional<Unchecked> unchecked;
};
PhysicalDisks read_physical_disks();
// A drive's own verdict: "Healthy", "Warning", "Critical" (unhealthy or predicted to fail) or "Unknown"
// (its health is not reported); and its rank, worst highest, with Unknown between Healthy and Warning.
std::string disk_health_status(const PhysicalDisk& disk);
int disk_health_rank(const PhysicalDisk& disk);
void diagnose_disk(std::string_view disk_type);
void diagnose_input(std::string_view device_type);

bool is_non_ethernet(std::initializer_list<std::string_view> names);
// Throws when neither PowerShell nor WMI can enumerate the adapters.
std::vector<WiredAdapter> get_ethernet_adapters();
void diagnose_network_adapter();
// Whether a wireless link is up (netsh); false when it cannot be told.
bool wifi_link_up();

void diagnose_audio_system();

// Whether a camera's name marks it as virtual.
bool is_virtual_camera(std::string_view name);
void diagnose_webcam();

std::optional<std::uint64_t> gpu_vram_bytes(const std::string& gpu_name, const Json& adapter_ram);
std::optional<double> gpu_utilization();
void diagnose_gpu();

}  // namespace pexlo::components
