/*
 * Checks the parsers that read the text output of network command-line tools: netsh, ipconfig,
 * nslookup, reg query, ip and ifconfig. Each test passes literal output, often with Windows line
 * ends, and compares the structures that come back. The inputs mix good lines with blank, foreign
 * or incomplete ones, because the parsers are expected to skip what they do not recognise and to
 * answer with zero counts, empty lists or empty optionals.
 */
#include <gtest/gtest.h>

#include "probe/parsers/interface_listing.h"
#include "probe/parsers/ipconfig_text.h"
#include "probe/parsers/netsh_text.h"
#include "probe/parsers/nslookup_text.h"
#include "probe/parsers/reg_query_text.h"

namespace pexlo::probe::parsers {
namespace {

TEST(NetshText, FirewallStates) {
    struct Case {
        const char* output;
        int on;
        int off;
    };
    // Case is ignored and any white space, even line breaks, may separate the two words. The value
    // must be a whole word, so ONLINE and OFFLINE do not count, but the label may be the end of a
    // longer word: "XState ON" is the single hit in that row. Output with translated words counts
    // nothing.
    const std::vector<Case> cases = {
        {"State                                 ON\r\nState ON\r\nState ON", 3, 0},
        {"state\ton\nSTATE\n\nOFF\nState On", 2, 1},
        {"State ONLINE\nState OFFLINE\nStateON\nXState ON", 1, 0},
        {"Status EIN\nStatus AUS", 0, 0},
        {"State", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        const auto counts = count_firewall_states(c.output);
        EXPECT_EQ(counts.on, c.on) << c.output;
        EXPECT_EQ(counts.off, c.off) << c.output;
    }
}

TEST(NetshText, InterfaceTable) {
    // Two of the lines below the header become rows. The dashes and the blank line are skipped,
    // and the Loopback line is dropped because it has no name column. The name is put together
    // from the remaining words with single spaces, which turns "Ethernet  2" into "Ethernet 2".
    const auto rows = parse_netsh_interfaces(
        "Admin State    State          Type             Interface Name\r\n"
        "-------------------------------------------------------------------------\r\n"
        "Enabled        Connected      Dedicated        Wi-Fi\r\n"
        "\r\n"
        "Disabled       Disconnected   Dedicated        Ethernet  2\r\n"
        "Enabled        Connected      Loopback\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].admin_state, "Enabled");
    EXPECT_EQ(rows[0].state, "Connected");
    EXPECT_EQ(rows[0].type, "Dedicated");
    EXPECT_EQ(rows[0].name, "Wi-Fi");
    EXPECT_EQ(rows[1].name, "Ethernet 2");
    // The first line is skipped whatever it holds.
    EXPECT_TRUE(parse_netsh_interfaces("Enabled Connected Dedicated Wi-Fi").empty());
}

TEST(NetshText, WlanFields) {
    // A line is split at its first colon, so "Home:Net" survives. The BSSID line follows the SSID
    // line on purpose: since later lines override earlier ones, a loose match on the label would
    // replace the network name with the address.
    const auto connected = parse_wlan_interfaces(
        "    Name                   : Wi-Fi\r\n"
        "    State                  : connected\r\n"
        "    SSID                   : Home:Net\r\n"
        "    BSSID                  : 02:00:5e:aa:bb:cc\r\n"
        "    Receive rate (Mbps)    : 866.7\r\n"
        "    Signal                 : 92%\r\n");
    EXPECT_TRUE(connected.connected);
    EXPECT_EQ(connected.ssid, "Home:Net");
    EXPECT_EQ(connected.signal, "92%");
    // The unit comes from the label, "Receive rate (Mbps)", and is appended to the bare number.
    EXPECT_EQ(connected.receive_rate, "866.7 Mbps");

    // Later lines override earlier ones; empty values read "N/A"; a rate without a unit stays as it is.
    const auto later = parse_wlan_interfaces(
        "State : Connected\nSSID : First\nReceive rate : 54\n"
        "State : disconnected\nSSID : \nSignal :\n");
    EXPECT_FALSE(later.connected);
    EXPECT_EQ(later.ssid, "N/A");
    EXPECT_EQ(later.signal, "N/A");
    EXPECT_EQ(later.receive_rate, "54");
    // The unit must not be attached to a missing value.
    EXPECT_EQ(parse_wlan_interfaces("Receive rate (Mbps) :").receive_rate, "N/A");

    EXPECT_TRUE(wlan_reports_no_interface("There is no wireless interface on the system."));
    EXPECT_FALSE(wlan_reports_no_interface("There is 1 interface on the system:"));
}

TEST(IpconfigText, AdaptersAreAddedAtTheirAddressLine) {
    // A heading opens an adapter, and its first address line adds it to the list; the second IPv4
    // line must not add it again. "VPN Link" has no address line before the next heading and is
    // dropped, and the tunnel adapter is ignored despite its address. Of five headings, three
    // adapters remain.
    const auto adapters = parse_ipconfig_adapters(
        "Windows IP Configuration\r\n"
        "   Host Name . . . . . . . . . . . . : DESK\r\n"
        "Ethernet adapter Ethernet:\r\n"
        "   Description . . . . . . . . . . . : Example Virtual Ethernet Adapter\r\n"
        "   Physical Address. . . . . . . . . : 02-00-5E-00-00-01\r\n"
        "   IPv4 Address. . . . . . . . . . . : 192.168.1.5(Preferred)\r\n"
        "   IPv4 Address. . . . . . . . . . . : 192.168.1.6(Preferred)\r\n"
        "Ethernet adapter VPN Link:\r\n"
        "   Physical Address. . . . . . . . . : 02-00-5E-00-00-02\r\n"
        "Wireless LAN adapter WLAN:\r\n"
        "   IP Address. . . . . . . . . . . . : 10.1.1.1\r\n"
        "Tunnel adapter Teredo Tunneling Pseudo-Interface:\r\n"
        "   IPv4 Address. . . . . . . . . . . : 10.2.2.2\r\n"
        "PPP adapter Dial-up:\r\n"
        "   Physical Address. . . . . . . . . :\r\n");
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].name, "Ethernet adapter Ethernet");
    EXPECT_EQ(adapters[0].type, "Ethernet");
    EXPECT_EQ(adapters[0].mac_address, "02-00-5E-00-00-01");
    EXPECT_EQ(adapters[0].status, "Connected");
    EXPECT_EQ(adapters[0].status_details, "Has IP address configuration");
    // The block has the shorter label "IP Address", which counts as an address line too.
    EXPECT_EQ(adapters[1].name, "Wireless LAN adapter WLAN");
    EXPECT_TRUE(adapters[1].wireless);
    EXPECT_EQ(adapters[1].type, "WiFi");
    // This block has no physical address. The one read for the dropped "VPN Link" before it must
    // not carry over.
    EXPECT_EQ(adapters[1].mac_address, "N/A");
    // The adapter still open at the end is added as it stands.
    EXPECT_EQ(adapters[2].name, "PPP adapter Dial-up");
    EXPECT_EQ(adapters[2].type, "Other");
    EXPECT_EQ(adapters[2].status, "Unknown");
    EXPECT_EQ(adapters[2].status_details, "Detected via ipconfig");
    EXPECT_EQ(adapters[2].mac_address, "N/A");
}

TEST(IpconfigText, EthernetNamesThatAreNotCables) {
    // Each name starts like a cable adapter but contains a word that marks it as virtual, so the
    // type must be "Other". A heading alone is enough input, because the adapter still open at the
    // end is added.
    for (const auto* name :
         {"Ethernet adapter vEthernet (WSL)", "Ethernet adapter Tailscale", "Ethernet adapter TAP-Win",
          "Ethernet adapter Virtual Box", "Ethernet adapter VPN"}) {
        const auto adapters = parse_ipconfig_adapters(std::string(name) + ":\n");
        ASSERT_EQ(adapters.size(), 1u) << name;
        EXPECT_EQ(adapters[0].type, "Other") << name;
    }
    // A loopback heading opens no adapter, so nothing is left to add at the end.
    EXPECT_TRUE(parse_ipconfig_adapters("Ethernet adapter Loopback Pseudo-Interface 1:\n").empty());
    EXPECT_TRUE(parse_ipconfig_adapters("").empty());
}

TEST(NslookupText, ServerLine) {
    // The name and address are combined as "name (address)". If the name is empty or "UnKnown",
    // the address stands alone. The address must be on the very next line: with a blank line
    // between them the name is returned by itself.
    const std::vector<std::pair<const char*, std::optional<std::string>>> cases = {
        {"Server:  UnKnown\r\nAddress:  192.168.1.1\r\n\r\nName: x", "192.168.1.1"},
        {"Server:  router.example\nAddress:  192.168.1.1", "router.example (192.168.1.1)"},
        {"Server:\nAddress:  fe80::1%12", "fe80::1%12"},
        {"Server:  dns.example\n\nAddress: 10.0.0.1", "dns.example"},
        {"*** Request to UnKnown timed-out", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [output, expected] : cases) EXPECT_EQ(parse_nslookup_server(output), expected) << output;
}

TEST(RegQueryText, ValueLines) {
    // Value names and data may both contain spaces, as in "Proxy Override", so splitting the line
    // into words would not be enough.
    const auto output =
        "\r\nHKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\r\n"
        "    ProxyEnable    REG_DWORD    0x1\r\n"
        "    Proxy Override    REG_SZ    <local>; *.example\r\n"
        "    ProxyServer    REG_SZ    \r\n";
    // The value is looked up without regard to case.
    const auto enable = parse_reg_query_value(output, "proxyenable");
    ASSERT_TRUE(enable);
    EXPECT_EQ(enable->type, "REG_DWORD");
    EXPECT_EQ(reg_query_number(*enable), 1u);
    EXPECT_EQ(parse_reg_query_value(output, "Proxy Override")->data, "<local>; *.example");
    // A value that exists with empty data gives an empty text, which differs from the empty
    // optional for a value that is not listed.
    EXPECT_EQ(parse_reg_query_value(output, "ProxyServer")->data, "");
    EXPECT_FALSE(parse_reg_query_value(output, "AutoConfigURL"));
    EXPECT_FALSE(parse_reg_query_value(
        "ERROR: The system was unable to find the specified registry key or value.", "ProxyEnable"));

    // A number needs a numeric registry type, the 0x prefix and hexadecimal digits to the end:
    // 0x10 gives 16, while "1" and "0x1g" are refused.
    EXPECT_EQ(reg_query_number({"REG_DWORD", "0x10"}), 16u);
    EXPECT_EQ(reg_query_number({"REG_QWORD", "0x0"}), 0u);
    EXPECT_FALSE(reg_query_number({"REG_SZ", "0x1"}));
    EXPECT_FALSE(reg_query_number({"REG_DWORD", "1"}));
    EXPECT_FALSE(reg_query_number({"REG_DWORD", "0x1g"}));
}

TEST(InterfaceListing, IpAddrShow) {
    // The numbered lines start an interface and the indented ones do not, which gives five. The
    // suffix in "eth0@if5" stays part of the name. Up is read from the flags in angle brackets,
    // and wireless from the name, including "wifi" in the middle of "mywifi0".
    const auto interfaces = parse_ip_addr_show(
        "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536\n"
        "    link/loopback 00:00:00:00:00:00 brd 00:00:00:00:00:00\n"
        "2: eth0@if5: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500\n"
        "3: wlan0: <BROADCAST,MULTICAST> mtu 1500\n"
        "\tinet 10.0.0.2/24\n"
        "4: wlp2s0: <NO-CARRIER,BROADCAST,MULTICAST,UP> mtu 1500\n"
        "5: mywifi0: <BROADCAST> mtu 1500\n");
    ASSERT_EQ(interfaces.size(), 5u);
    EXPECT_EQ(interfaces[1].name, "eth0@if5");
    EXPECT_TRUE(interfaces[1].up);
    EXPECT_FALSE(interfaces[1].wireless);
    EXPECT_FALSE(interfaces[2].up);
    EXPECT_TRUE(interfaces[2].wireless);
    EXPECT_TRUE(interfaces[3].wireless);
    EXPECT_TRUE(interfaces[4].wireless);
}

TEST(InterfaceListing, Ifconfig) {
    // The indented options line also has a list in angle brackets but must not count as an
    // interface. Nothing in the text says that en1 is wireless, so that result rests on its name.
    const auto interfaces = parse_ifconfig(
        "lo0: flags=8049<UP,LOOPBACK,RUNNING,MULTICAST> mtu 16384\n"
        "\toptions=1203<RXCSUM,TXCSUM>\n"
        "en1: flags=8863<UP,BROADCAST,SMART,RUNNING> mtu 1500\n"
        "\tether 02:00:5e:00:00:09\n");
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].name, "lo0");
    EXPECT_FALSE(interfaces[0].wireless);
    EXPECT_TRUE(interfaces[1].wireless);
    EXPECT_TRUE(interfaces[1].up);
}

}  // namespace
}  // namespace pexlo::probe::parsers
