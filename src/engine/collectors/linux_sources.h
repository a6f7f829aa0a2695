// What a Linux machine tells the collectors through its own files and tools: DMI identity, graphics
// adapters, network links, tools and the resolver. Files are read through the host's machine files, so a
// recorded machine answers them.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"
#include "platform/host.h"
#include "platform/machine_files.h"

namespace pexlo::engine::linux_sources {

// One file of /sys/class/dmi/id, trimmed; "" when it is missing or readable by root only.
std::string dmi_field(std::string_view name);

// "MM/DD/YYYY", as the firmware tables write dates, as "YYYYMMDD"; any other text unchanged.
std::string dmi_date_digits(std::string_view date);

// The processor's name: the first "model name" (x86), "Processor" or "cpu model" line of /proc/cpuinfo's
// text; "" when it has none (many ARM kernels).
std::string cpuinfo_model(std::string_view cpuinfo);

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

// What the kernel tells of an interface's hardware: the maker's name (pci.ids for a PCI device, the
// device's own for a USB one; "N/A" when neither tells) and whether a driver holds the device
// ("Installed (e1000e)", "No driver"; "Virtual interface" when there is no device behind it).
struct AdapterHardware {
    std::string manufacturer = "N/A";
    std::string driver_status = "Unknown";
};
// ids: the text of pci.ids, or "" when it is not installed.
AdapterHardware adapter_hardware(const std::string& name, std::string_view ids);

// Wireless by name: "wlan" or "wifi" in it, or the kernel's "wl" prefix (wlp2s0).
bool wireless_name(const std::string& name);
// Wireless: the name says so, or the kernel shows a wireless folder or phy link for the interface.
bool is_wireless(const std::string& name);
// The link speed in Mbit/s as the kernel reports it; nullopt when unknown (down, virtual).
std::optional<std::int64_t> link_speed_mbps(const std::string& name);

// A Linux tool through the host in the C locale (its words are read); a name that is not on the search
// path is tried in /usr/sbin and /sbin, which Debian leaves off an ordinary user's path.
platform::ProcessResult run_system_tool(std::vector<std::string> argv,
                                        std::chrono::seconds timeout = std::chrono::seconds(60));
// Why a run gave no answer, in one line: "ufw is not installed", or the first line it printed
// ("ufw: ERROR: You need to be root to run this script").
std::string failure_reason(const std::string& program, const platform::ProcessResult& result);

// Why a file could not be read, as "/etc/resolv.conf: Permission denied".
std::string read_failure(std::string_view path, const platform::FileRead& read);

// /etc/resolv.conf: its name servers in order, the local domain and the last search list ("." left out).
struct ResolverConfig {
    platform::FileRead read;
    std::vector<std::string> nameservers;
    std::string domain;
    std::vector<std::string> search;
};
ResolverConfig resolver_config();

}  // namespace pexlo::engine::linux_sources
