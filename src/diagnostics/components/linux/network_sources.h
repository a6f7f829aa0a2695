// What Linux tells about its Wi-Fi: the interfaces of /sys/class/net, the radio switches of
// /sys/class/rfkill, the link as iw (else nmcli) reports it and the signal of /proc/net/wireless. The
// Wi-Fi check and the wireless scenario read the same facts (network.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/unchecked.h"

namespace pexlo::components::linux_network {

inline constexpr std::string_view NET = "/sys/class/net";
inline constexpr std::string_view BLUETOOTH = "/sys/class/bluetooth";
inline constexpr std::string_view RFKILL = "/sys/class/rfkill";
inline constexpr unsigned INTERFACE_UP = 0x1;  // IFF_UP in the interface's flags
inline constexpr long long ETHERNET = 1;       // ARPHRD_ETHER

struct Interface {
    std::string name;
    std::string folder;
    bool physical = false;  // backed by a device: not loopback, a bridge, a tunnel or another virtual link
    bool wireless = false;
    std::optional<long long> type;
    std::string operstate;
    std::optional<bool> carrier;  // the kernel refuses to tell while the interface is down
    std::optional<long long> speed_mbps;
    std::optional<unsigned> flags;
    std::string mac;
    std::string driver;
    std::string phy;  // a wireless interface's PHY ("phy0"), the name of its rfkill switch

    bool enabled() const { return !flags || (*flags & INTERFACE_UP) != 0; }
    // Drivers that do not track the operational state say "unknown"; the carrier decides then.
    bool link_up() const { return operstate == "up" || (operstate == "unknown" && carrier.value_or(false)); }
    std::string label() const { return driver.empty() ? name : fmt::format("{} ({})", name, driver); }
    bool ethernet() const { return physical && !wireless && type.value_or(ETHERNET) == ETHERNET; }
};

// Why /sys cannot be read, when it cannot.
std::optional<Unchecked> sys_unreadable();
// Every interface of /sys/class/net, in its listing order.
std::vector<Interface> interfaces();
std::vector<Interface> wireless_interfaces();

struct Radio {
    std::string id;    // "rfkill0"
    std::string type;  // "wlan", "bluetooth", ...
    std::string name;  // "phy0", "hci0", or a platform switch's own name
    bool soft = false;
    bool hard = false;
    bool blocked() const { return soft || hard; }
};

// The switches of one kind ("wlan") in /sys/class/rfkill.
std::vector<Radio> radios(std::string_view type);
// The switch that keeps a device off: its own (named after it) or a platform switch of the same kind.
std::optional<Radio> blocking_switch(const std::vector<Radio>& switches, std::string_view device);
// "soft-blocked by rfkill", "hard-blocked by a hardware switch or key".
std::string block_text(const Radio& radio);
// How to turn a blocked Wi-Fi radio on.
std::string wifi_off_advice(const Radio& radio);

struct WifiLink {
    std::string ssid;
    std::string bssid;
    std::optional<int> dbm;
    std::optional<int> percent;
    std::string rate;
};

// 2 * (dBm + 100), clamped to 0..100.
int percent_of_dbm(int dbm);
// The signal level of an interface in /proc/net/wireless, in dBm; nullopt when not reported in dBm.
std::optional<int> proc_signal_dbm(std::string_view interface);
// The network's name, "(hidden network)" without one.
std::string network_name(const WifiLink& link);

struct LinkRead {
    std::optional<WifiLink> link;
    std::optional<Unchecked> unchecked;  // why neither tool could tell the network
};

// iw first (the kernel's own answer, in dBm); nmcli when iw is missing or fails.
LinkRead read_link(const Interface& interface);

struct WifiState {
    std::optional<Unchecked> unchecked;
    std::vector<Interface> adapters;
    std::optional<std::size_t> connected;  // the first adapter with a link
    std::optional<Radio> blocked;          // the switch that keeps the first adapter off
};

WifiState wifi_state();

}  // namespace pexlo::components::linux_network
