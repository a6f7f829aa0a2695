// What the fuzz targets do with one input, shared with the unit test that replays the saved corpus.
// Beyond "no crash, no hang", each entry checks what must hold for any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "probe/parsers/battery_report.h"
#include "probe/parsers/interface_listing.h"
#include "probe/parsers/ipconfig_text.h"
#include "probe/parsers/netsh_text.h"
#include "probe/parsers/nslookup_text.h"
#include "probe/parsers/reg_query_text.h"
#include "probe/text.h"

namespace pexlo::fuzz {

// Aborts instead of using assert, so the check also works in builds that define NDEBUG, and a
// broken rule ends the process just as a crash would.
inline void require(bool condition) {
    if (!condition) std::abort();
}

inline void battery_report(const std::uint8_t* data, std::size_t size) {
    using namespace probe::parsers;
    using probe::is_ascii_digit;
    // The length travels with the view, because the input has no terminating zero and may hold
    // zero bytes.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto figures = parse_battery_report(text);
    require(!figures.design_mwh || *figures.design_mwh <= BATTERY_FIGURE_CEILING);
    // A full-charge figure and its source go together: both are set or neither is.
    require(figures.full_charge_mwh.has_value() == (figures.full_charge_source != FullChargeSource::None));
    // Full charge without a design figure is not a valid result.
    require(!figures.full_charge_mwh || figures.design_mwh.has_value());
    if (figures.cycle_count) {
        require(!figures.cycle_count->empty());
        for (const char c : *figures.cycle_count) require(is_ascii_digit(c));
    }
    if (figures.chemistry) require(!figures.chemistry->empty());
}

inline void network_text(const std::uint8_t* data, std::size_t size) {
    using namespace probe::parsers;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto counts = count_firewall_states(text);
    // The sign checks come first, since a negative sum cast to size_t would turn into a huge
    // number. Each counted state must account for at least seven input bytes, so 20 bytes allow at
    // most 2.
    require(counts.on >= 0 && counts.off >= 0 &&
            static_cast<std::size_t>(counts.on + counts.off) <= size / 7);
    for (const auto& row : parse_netsh_interfaces(text)) require(!row.name.empty() && !row.state.empty());
    const auto wlan = parse_wlan_interfaces(text);
    require(!wlan.ssid.empty() && !wlan.signal.empty() && !wlan.receive_rate.empty());
    // The answer is dropped; the call only has to return for any input.
    wlan_reports_no_interface(text);
    for (const auto& adapter : parse_ipconfig_adapters(text)) {
        require(adapter.type == "WiFi" || adapter.type == "Ethernet" || adapter.type == "Other");
        require(!adapter.mac_address.empty());
    }
    // The server text may be at most three bytes longer than the whole input.
    if (const auto server = parse_nslookup_server(text)) require(server->size() <= size + 3);
    if (const auto value = parse_reg_query_value(text, "ProxyEnable")) reg_query_number(*value);
    for (const auto& entry : parse_ip_addr_show(text)) require(!entry.name.empty());
    for (const auto& entry : parse_ifconfig(text)) require(!entry.name.empty());
}

}  // namespace pexlo::fuzz
