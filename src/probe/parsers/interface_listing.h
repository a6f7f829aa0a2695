// Readers for the interface listings of "ip addr show" (Linux) and "ifconfig" (macOS).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pexlo::probe::parsers {

struct ListedInterface {
    std::string name;
    bool up = false;  // the header line carries "UP"
    bool wireless = false;
};

// Header lines start at column 0 and hold a ":"; the name stands between the first and second ":".
// Wireless: "wlan" or "wifi" in the name, or the kernel's "wl" prefix for wireless devices (wlp2s0).
std::vector<ListedInterface> parse_ip_addr_show(std::string_view output);

// Header lines hold "flags=" and a ":"; the name stands before the first ":". Wireless: "en1" or
// "wifi" (any case) in the name.
std::vector<ListedInterface> parse_ifconfig(std::string_view output);

}  // namespace pexlo::probe::parsers
