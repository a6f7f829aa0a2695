// What a Linux machine tells the collectors through its own files and tools: DMI identity, graphics
// adapters, network links and the firewall. Files are read through the host's machine files, so a
// recorded machine answers them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"

namespace pexlo::engine::linux_sources {

// One file of /sys/class/dmi/id, trimmed; "" when it is missing or readable by root only.
std::string dmi_field(std::string_view name);

// "MM/DD/YYYY", as the firmware tables write dates, as "YYYYMMDD"; any other text unchanged.
std::string dmi_date_digits(std::string_view date);

// Graphics adapters of /sys/class/drm with their PCI names: GPU records (name, adapter_ram,
// driver_version). Empty when the kernel shows none.
Json drm_gpu_records();

// One interface of "ip -j addr show".
struct Link {
    std::string name;
    bool up = false;        // the flags hold "UP"
    bool loopback = false;  // the flags hold "LOOPBACK" or the link type is "loopback"
    bool ethernet = true;   // the link type is "ether" (or not told)
    std::string mac;        // the hardware address as the kernel writes it; "" when none
};
// nullopt when the text is no such listing.
std::optional<std::vector<Link>> parse_ip_json(std::string_view text);
// The same links from /sys/class/net, for a machine without ip: in the kernel's index order, "UP" and the
// loopback from the interface flags (else the operational state), the type from the ARP hardware type;
// nullopt when the folder cannot be listed.
std::optional<std::vector<Link>> sysfs_links();

// Wireless by name: "wlan" or "wifi" in it, or the kernel's "wl" prefix (wlp2s0).
bool wireless_name(const std::string& name);
// Wireless: the name says so, or the kernel shows a wireless folder or phy link for the interface.
bool is_wireless(const std::string& name);
// The link speed in Mbit/s as the kernel reports it; nullopt when unknown (down, virtual).
std::optional<std::int64_t> link_speed_mbps(const std::string& name);

struct Check {
    std::string status;
    std::string details;
};
// The firewall: ufw when it answers, else the nftables ruleset when it can be read, else "Unknown" with
// what was tried.
Check firewall_check();

}  // namespace pexlo::engine::linux_sources
