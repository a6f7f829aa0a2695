// Reader for "ipconfig /all": the adapters it lists, as far as that text tells.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pexlo::probe::parsers {

struct IpconfigAdapter {
    std::string name;  // the header text before its ":", e.g. "Wireless LAN adapter Wi-Fi"
    bool wireless = false;
    std::string type;  // "WiFi", "Ethernet" or "Other"
    std::string mac_address = "N/A";
    std::string status = "Unknown";
    std::string status_details = "Detected via ipconfig";
};

// An adapter is added at its first address line ("Connected"); one without an address line is
// dropped when the next adapter starts, except the last one, which is added as it stands. Loopback,
// tunnel, ISATAP and Teredo adapters are ignored.
std::vector<IpconfigAdapter> parse_ipconfig_adapters(std::string_view output);

}  // namespace pexlo::probe::parsers
