/*
 * Builds the inner HTML of the network and security panel as a fixed run of sections on one Html
 * writer, whose text is handed over at the end. The network sections read the record's "network"
 * map and the results table reads its "security" map. Cell texts are written as they are, so the
 * record must have been through escape_for_html before it gets here. Two helpers cover the
 * irregular parts: the numbered adapter list inside a single cell, and result rows that can be
 * left out.
 */
#include <string>

#include <fmt/format.h>

#include "engine/report/data_tabs.h"
#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine::report {

using namespace probe;

namespace {

// One adapter as four lines: "{n}. {name}" and three indented details.
void append_wifi_adapter(std::string& out, int n, const Json& adapter) {
    // The break goes between adapters only: the first one finds the text empty and gets none
    // before it.
    if (!out.empty()) out += "<br>";
    fmt::format_to(std::back_inserter(out), "{}. {}<br>   Manufacturer: {}<br>   Status: {}<br>   Driver: {}",
                   n, field_text(adapter, "name", "Unknown"), field_text(adapter, "manufacturer"),
                   field_text(adapter, "status"), field_text(adapter, "driver_status"));
}

// Joins all adapters into the text of one cell. The counter is raised before each call, so
// numbering starts at 1, and a counter still at 0 after the loop selects the fixed message.
std::string wifi_adapters_cell(const Json& wifi) {
    std::string out;
    int n = 0;
    for (const auto& adapter : list_field(wifi, "adapters")) append_wifi_adapter(out, ++n, adapter);
    return n == 0 ? std::string("No WiFi adapters detected") : out;
}

// A Windows feature has no row on another system: it was not looked for, and nothing stands in for it.
// A row may name what it checked in place of the Windows name (its "label").
void security_row(Html& html, std::string_view label, const Json& security, std::string_view check) {
    // The empty fallback keeps a missing status from matching, so such an entry still gets a row.
    // The comparison works on escaped text because "Not applicable" holds no character that
    // escaping changes.
    const Json& entry = map_field(security, check);
    if (field_text(entry, "status", "") == "Not applicable") return;
    const auto own = field_text(entry, "label", "");
    // A Cell only views its text. The temporary strings here live until the end of the statement,
    // so row() can read them, but a Cell kept for later would point at freed text.
    html.row({own.empty() ? std::string(label) : own, field_text(entry, "status"), field_text(entry, "details")});
}

}  // namespace

std::string security_tab(const ScanData& escaped) {
    const Json& network = map_field(escaped, "network");
    const Json& security = map_field(escaped, "security");
    Html html;

    html.begin_section("Network Adapters")
        .begin_table({"Name", "Manufacturer", "Type", "MAC Address", "Status", "Details", "Driver Status"});
    const Json& adapters = list_field(network, "network_adapters");
    for (const auto& adapter : adapters) {
        // The cells must follow the order of the column headings above; nothing ties the two
        // together.
        html.row({field_text(adapter, "name"), field_text(adapter, "manufacturer"),
                  field_text(adapter, "type"), field_text(adapter, "mac_address"),
                  field_text(adapter, "status"), field_text(adapter, "status_details"),
                  field_text(adapter, "driver_status")});
    }
    // The 7 is the number of headings of this table and has to change with them.
    if (adapters.empty()) html.no_data_row("No network adapter data available for this scan", 7);
    html.end_table().end_section();

    const Json& wifi = map_field(network, "wifi_status");
    // This table has one row whether or not there is WiFi data, with fallbacks filling the gaps.
    // The strong tags are added around a status that is already escaped, so they survive as
    // markup.
    html.begin_section("WiFi Hardware Status & Technical Details")
        .begin_table({"Connection Status", "SSID", "Signal Strength", "Speed", "WiFi Adapters"})
        .row({"<strong>" + field_text(wifi, "status") + "</strong>", field_text(wifi, "ssid"),
              field_text(wifi, "signal_strength"), field_text(wifi, "connection_speed"),
              styled(wifi_adapters_cell(wifi), "font-family: monospace; font-size: 12px;")})
        .end_table()
        .end_section();

    html.begin_section("Network Statistics")
        .begin_table({"Metric", "Value"})
        .field_rows(map_field(network, "network_statistics"), {{"Bytes Sent", "bytes_sent"},
                                                               {"Bytes Received", "bytes_received"},
                                                               {"Packets Sent", "packets_sent"},
                                                               {"Packets Received", "packets_received"},
                                                               {"Input Errors", "errors_in"},
                                                               {"Output Errors", "errors_out"}})
        .end_table()
        .end_section();

    const Json& dns = map_field(network, "dns_settings");
    const Json& proxy = map_field(network, "proxy_settings");
    const Json& internet = map_field(network, "internet_connectivity");
    const Json* proxy_enabled = find_field(proxy, "enabled");
    // The order of the tests matters: the pointer may be null, and get<bool>() throws on another
    // type. Only a true boolean gives "Yes"; a missing value, the number 1 or the text "true"
    // gives "No".
    const bool proxy_on = proxy_enabled && proxy_enabled->is_boolean() && proxy_enabled->get<bool>();
    // Rows without a status of their own fill the third column with a fixed "N/A", so that every
    // row keeps three cells.
    html.begin_section("DNS & Connectivity")
        .begin_table({"Setting", "Value", "Status"})
        .row({"Primary DNS Server", field_text(dns, "primary_dns"), field_text(dns, "status")})
        .row({"All DNS Servers", field_text(dns, "all_dns_servers"), "N/A"})
        .row({"Proxy Enabled", proxy_on ? "Yes" : "No", "N/A"})
        .row({"Proxy Server", field_text(proxy, "server"), "N/A"})
        .row({"Internet Connectivity", field_text(internet, "status"), field_text(internet, "details")})
        .end_table()
        .end_section();

    // The order of these calls is the order on the page. Each call writes one row or none.
    html.begin_section("Security Scan Results").begin_table({"Component", "Status", "Details"});
    security_row(html, "Antivirus", security, "antivirus");
    security_row(html, "Firewall", security, "firewall");
    security_row(html, "UAC", security, "uac");
    security_row(html, "Updates", security, "updates");
    security_row(html, "Automatic System Update", security, "auto_update");
    security_row(html, "Internet Settings", security, "internet_settings");
    security_row(html, "Security Center", security, "security_center");
    html.end_table().end_section();

    // Fixed advice, the same for every scan whatever the tables above show.
    html.begin_section("Network & Security Advisories")
        .bullet_list({"Review and apply any critical security updates.",
                      "Ensure firewall and antivirus are always enabled.",
                      "Monitor for unusual network activity.", "Verify WiFi networks are secure and trusted.",
                      "Check for unauthorized network connections.",
                      "Ensure DNS settings are properly configured."})
        .end_section();

    // Moves the text out of the writer, which must not be used after this.
    return html.take();
}

}  // namespace pexlo::engine::report
