// Readers for what netsh prints: the firewall profile states, the interface table and the wireless
// interface details.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pexlo::probe::parsers {

struct FirewallStateCounts {
    int on = 0;
    int off = 0;
};

// Counts "State <white space> ON" and "State <white space> OFF" (any case, ON/OFF as whole words) in
// the output of "netsh advfirewall show allprofiles state".
FirewallStateCounts count_firewall_states(std::string_view output);

// One data row of "netsh interface show interface".
struct NetshInterfaceRow {
    std::string admin_state;
    std::string state;
    std::string type;
    std::string name;  // may contain spaces
};

// Skips the first line, empty lines, rule lines ("-...") and the header; a row needs four words.
std::vector<NetshInterfaceRow> parse_netsh_interfaces(std::string_view output);

// What "netsh wlan show interfaces" says about the wireless link. Fields never seen stay "N/A";
// a later line overrides an earlier one (the last interface wins).
struct WlanInterfaceFields {
    bool connected = false;
    std::string ssid = "N/A";
    std::string signal = "N/A";
    std::string receive_rate = "N/A";
};

WlanInterfaceFields parse_wlan_interfaces(std::string_view output);

// True when netsh says the machine has no wireless interface at all.
bool wlan_reports_no_interface(std::string_view output);

}  // namespace pexlo::probe::parsers
