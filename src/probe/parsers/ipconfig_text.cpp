/*
 * Reads the ipconfig output in a single pass, with at most one adapter open at a time. A header
 * opens an adapter through make_adapter, the property lines after it fill it in, and an IPv4
 * address line marks it connected and moves it to the result. Lines met while no adapter is open
 * are ignored.
 */
#include "probe/parsers/ipconfig_text.h"

#include <initializer_list>
#include <optional>

#include "probe/text.h"

namespace pexlo::probe::parsers {
namespace {

// The needles have to be lower case, because the text they are compared with already is.
bool contains_any(std::string_view lower, std::initializer_list<std::string_view> needles) {
    for (const auto needle : needles) {
        if (lower.find(needle) != std::string_view::npos) return true;
    }
    return false;
}

// Adapter headers stand alone on their line and end with ":" ("Ethernet adapter Ethernet:").
// Property lines such as "Description . . . : Wi-Fi Direct Virtual Adapter" also contain "adapter" and
// ":", but carry their value after the colon, so they never start an adapter.
bool is_adapter_header(std::string_view trimmed) {
    return !trimmed.empty() && trimmed.back() == ':' && icontains(trimmed, "adapter");
}

IpconfigAdapter make_adapter(std::string_view name) {
    IpconfigAdapter adapter;
    adapter.name = std::string(name);
    const auto lower = probe::lower(name);
    // Wireless is decided first and wins over the other types. Among the rest, the Ethernet prefix
    // alone is not enough: "Ethernet adapter vEthernet" contains "vethernet" and becomes "Other".
    adapter.wireless = contains_any(lower, {"wireless", "wi-fi", "wifi", "802.11", "wlan"});
    if (adapter.wireless) {
        adapter.type = "WiFi";
    } else if (lower.rfind("ethernet adapter", 0) == 0 &&
               !contains_any(lower, {"vpn", "virtual", "vethernet", "tailscale", "tap"})) {
        adapter.type = "Ethernet";
    } else {
        adapter.type = "Other";
    }
    return adapter;
}

}  // namespace

std::vector<IpconfigAdapter> parse_ipconfig_adapters(std::string_view output) {
    std::vector<IpconfigAdapter> adapters;
    std::optional<IpconfigAdapter> open;
    for (const auto raw : split_lines(output)) {
        const auto line = trim_view(raw);
        if (is_adapter_header(line)) {
            open.reset();
            const auto name = trim_view(line.substr(0, line.find(':')));
            // For a loopback or tunnel adapter open stays empty, so its property lines are not
            // credited to the adapter before it.
            if (!contains_any(lower(name), {"loopback", "tunnel", "isatap", "teredo"}))
                open = make_adapter(name);
            continue;
        }
        if (!open) continue;
        // This must come before the address check, which closes the adapter; a physical address
        // listed after the IP address is not picked up.
        if (const auto colon = line.find(':');
            colon != std::string_view::npos && line.find("Physical Address") != std::string_view::npos) {
            const auto value = trim_view(line.substr(colon + 1));
            open->mac_address = value.empty() ? "N/A" : std::string(value);
        }
        // Both spellings are needed, since "IPv4 Address" does not contain "IP Address". An "IPv6
        // Address" line matches neither.
        if (line.find("IPv4 Address") != std::string_view::npos ||
            line.find("IP Address") != std::string_view::npos) {
            open->status = "Connected";
            open->status_details = "Has IP address configuration";
            adapters.push_back(std::move(*open));
            // Moving the adapter out leaves the optional filled, so without this reset a second
            // address line would add the emptied adapter again.
            open.reset();
        }
    }
    if (open) adapters.push_back(std::move(*open));
    return adapters;
}

}  // namespace pexlo::probe::parsers
