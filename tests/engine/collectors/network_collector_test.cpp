/*
 * Checks the network collector against described machines instead of the real one. A test takes or
 * writes a machine as JSON (commands with their output, WMI tables, environment, a file root),
 * puts it in place with a CollectorGuard, calls get_network_info and compares the returned blocks
 * with expected records. The guard has to exist before the call, because get_network_info takes no
 * arguments and finds its machine through it. Some tests also read the guard's log of commands, to
 * prove which source was asked or left alone, or capture the printed messages. The cases follow
 * the fallbacks on Windows, Linux and macOS; the validators for probe targets are tested directly,
 * without a machine.
 */
#include <gtest/gtest.h>

#include "collector_host.h"
#include "engine/collectors/collectors.h"
#include "engine/collectors/network_probes.h"
#include "platform/output.h"
#include "support/temp_dir.h"

namespace pexlo::engine {
namespace {

using testing_support::answer_first;
using testing_support::CollectorGuard;
using testing_support::FakeMetrics;
using testing_support::machine_profile;

// The defaults describe a machine without a usable connection, so a case names only the fields
// that differ. The adapters come second because every state has to say which ones it lists.
Json wifi_record(std::string status, Json adapters, std::string ssid = "N/A", std::string signal = "N/A",
                 std::string speed = "N/A") {
    return Json{{"status", status},
                {"ssid", ssid},
                {"signal_strength", signal},
                {"connection_speed", speed},
                {"adapters", adapters}};
}

// The expected record for the wireless adapter of the win11-notebook-wifi profile. It is shared
// because the same record must appear in network_adapters and again inside wifi_status.
const Json NOTEBOOK_WIFI = {{"name", "Wi-Fi (Generic Wi-Fi 6 Adapter)"},
                            {"type", "WiFi"},
                            {"manufacturer", "Example Wireless Inc."},
                            {"mac_address", "02-00-5E-10-00-01"},
                            {"status", "Connected"},
                            {"status_details", "Adapter is connected and operational (866.7 Mbps)"},
                            {"speed", "866.7 Mbps"},
                            {"driver_status", "Installed"}};

// Compares the whole argument list, in order. {"ip", "addr", "show"} therefore does not match a
// run of {"ip", "-j", "addr", "show"}, which the Linux tests rely on.
bool ran(const testing_support::CollectorHost& host, const std::vector<std::string>& argv) {
    for (const auto& run : host.runs()) {
        if (run.argv == argv) return true;
    }
    return false;
}

// An adapter entry as the Linux collector writes it from a link (no manufacturer or driver to read).
Json linux_link(const char* name, const char* type, const char* mac, bool up, const char* speed = "N/A",
                const char* manufacturer = "N/A", const char* driver_status = "Unknown") {
    // The one flag sets both status and status_details, so the two cannot disagree in an expected
    // record.
    return Json{{"name", name},
                {"type", type},
                {"manufacturer", manufacturer},
                {"mac_address", mac},
                {"status", up ? "Up" : "Down"},
                {"status_details", up ? "Interface is active" : "Interface is down"},
                {"speed", speed},
                {"driver_status", driver_status}};
}

// The richest Windows path: adapters from PowerShell, and details of the wireless link in
// wifi_status. The address keeps its hyphens here, while the WMI records in the next test have
// colons.
TEST(NetworkCollector, NotebookFromPowerShell) {
    CollectorGuard host(machine_profile("win11-notebook-wifi"));
    const auto network = get_network_info();

    const Json ethernet = {{"name", "Ethernet (Example PCIe GbE Controller)"},
                           {"type", "Ethernet"},
                           {"manufacturer", "Example Networks"},
                           {"mac_address", "02-00-5E-10-00-02"},
                           {"status", "Media Disconnected"},
                           {"status_details", "Cable unplugged or wireless not connected"},
                           {"speed", "0 bps"},
                           {"driver_status", "Installed"}};
    // The Bluetooth PAN adapter is never listed.
    EXPECT_EQ(network["network_adapters"], Json::array({NOTEBOOK_WIFI, ethernet}));
    // The braces around NOTEBOOK_WIFI make the one-element list that the adapters field holds.
    EXPECT_EQ(network["wifi_status"],
              wifi_record("Connected", {NOTEBOOK_WIFI}, "HomeNet", "92%", "866.7 Mbps"));
    // nslookup names its server "UnKnown": the address alone; PowerShell's duplicates are dropped.
    EXPECT_EQ(network["dns_settings"], (Json{{"primary_dns", "192.168.1.1"},
                                             {"status", "Working"},
                                             {"all_dns_servers", "192.168.1.1, 192.168.1.2"}}));
    EXPECT_EQ(network["proxy_settings"], (Json{{"enabled", true}, {"server", "10.0.0.5:8080"}}));
    EXPECT_EQ(
        network["internet_connectivity"],
        (Json{{"status", "Connected"}, {"details", "Internet connectivity verified via ping to 8.8.8.8"}}));
    // Without a metrics facility there are no counters.
    EXPECT_EQ(network["network_statistics"], Json::object());

    // Looks back over the commands that ran, since timeouts and decodings leave no trace in the
    // collected values.
    for (const auto& run : host->runs()) {
        const auto described = platform::describe_command(run);
        // The cmdlet is looked for anywhere in the described command, so the check does not depend
        // on how the script is passed to PowerShell.
        if (described.find("Get-NetAdapter") != std::string::npos ||
            described.find("Get-DnsClientServerAddress") != std::string::npos) {
            EXPECT_EQ(run.timeout, std::chrono::seconds(30)) << described;
        }
        // The test for an empty list has to come first, because argv[0] of an empty vector must
        // not be read.
        if (!run.argv.empty() && run.argv[0] == "netsh") {
            EXPECT_EQ(run.decoding, platform::Decoding::Utf8ElseAnsi);
        }
    }
}

// Covers three WMI adapters: connected, enabled without a link, and switched off. The netsh
// question is asked by connection name, and "Ethernet 2" contains a blank, so it must stay one
// argument.
TEST(NetworkCollector, DesktopFromWmiAskingNetshAboutOneAdapter) {
    CollectorGuard host(machine_profile("win10-desktop-wired"));
    const auto network = get_network_info();

    // The second and third adapters have no speed to show, which is written as "N/A" and not as
    // zero.
    const Json expected = Json::array({
        {{"name", "Example PCIe GbE Controller"},
         {"type", "Ethernet"},
         {"manufacturer", "Example Networks"},
         {"mac_address", "02:00:5E:20:00:01"},
         {"status", "Connected"},
         {"status_details", "Adapter is connected and operational"},
         {"speed", "1000.0 Mbps"},
         {"driver_status", "Installed"}},
        {{"name", "Example USB 2.5GbE Adapter"},
         {"type", "Ethernet"},
         {"manufacturer", "Example Networks"},
         {"mac_address", "02:00:5E:20:00:02"},
         {"status", "Enabled"},
         {"status_details", "Enabled but not connected"},
         {"speed", "N/A"},
         {"driver_status", "Installed"}},
        // switched off: the connection state decides, the driver reads as unknown
        {{"name", "Example PCIe 2.5GbE Controller"},
         {"type", "Ethernet"},
         {"manufacturer", "Example Networks"},
         {"mac_address", "02:00:5E:20:00:03"},
         {"status", "Disconnected"},
         {"status_details", "Adapter is disconnected"},
         {"speed", "N/A"},
         {"driver_status", "Unknown"}},
    });
    EXPECT_EQ(network["network_adapters"], expected);
    // The connection name travels as an argument of its own.
    EXPECT_TRUE(ran(*host, {"netsh", "interface", "show", "interface", "Ethernet 2"}));
    EXPECT_EQ(network["wifi_status"], wifi_record("No WiFi Hardware", Json::array()));
    // Without a wireless adapter there is nothing to ask the wireless service, so the query must
    // not run at all.
    EXPECT_FALSE(ran(*host, {"sc", "query", "WlanSvc"}));
    // A failed lookup sets nothing.
    EXPECT_EQ(network["dns_settings"], Json::object());
    EXPECT_EQ(network["proxy_settings"], (Json{{"enabled", false}, {"server", "N/A"}}));
    EXPECT_EQ(network["internet_connectivity"],
              (Json{{"status", "No Internet"}, {"details", "Cannot reach external servers"}}));
}

TEST(NetworkCollector, WmiAdapterStatesAndSpeeds) {
    // The common part of each case: a physical Ethernet adapter with a connection name. A case
    // adds its state on top and may replace AdapterType.
    const Json base = {
        {"PhysicalAdapter", true}, {"AdapterType", "Ethernet 802.3"}, {"NetConnectionID", "Net"}};
    struct Case {
        Json fields;
        std::vector<std::string> expected;  // type, status, details, speed, driver status
    };
    // Speeds are bits per second divided by 1,000,000: 100000000 gives "100.0 Mbps", and
    // "866700000" as text gives "866.7 Mbps". Text that is no number, like "fast", is passed
    // through. There is no rounding to one decimal: 9223372036854775807 gives 9223372036854.775,
    // the shortest text for the nearest double. NetEnabled decides the status only in the cases
    // without a NetConnectionStatus. "802.11" in the description makes the adapter WiFi although
    // its AdapterType says Ethernet.
    const std::vector<Case> cases = {
        {{{"NetConnectionStatus", 0}},
         {"Ethernet", "Disconnected", "Adapter is disconnected", "N/A", "Installed"}},
        {{{"NetConnectionStatus", 7}, {"Speed", "9223372036854775807"}},
         {"Ethernet", "Media Disconnected", "Cable unplugged or wireless not connected",
          "9223372036854.775 Mbps", "Installed"}},
        {{{"NetConnectionStatus", 9}},
         {"Ethernet", "Status Code 9", "Check adapter configuration", "N/A", "Installed"}},
        {{{"NetEnabled", true}, {"Speed", 100000000}},
         {"Ethernet", "Enabled", "Adapter is enabled but status unclear", "100.0 Mbps", "Installed"}},
        {{{"NetEnabled", false}}, {"Ethernet", "Disabled", "Adapter is disabled", "N/A", "Unknown"}},
        {{{"NetConnectionStatus", 2}, {"Speed", "fast"}, {"AdapterType", "Token Ring"}},
         {"Other", "Connected", "Adapter is connected and operational", "fast", "Installed"}},
        {{{"NetConnectionStatus", 2}, {"Speed", "866700000"}, {"Description", "Example 802.11ax Card"}},
         {"WiFi", "Connected", "Adapter is connected and operational", "866.7 Mbps", "Installed"}},
        {{{"NetConnectionStatus", 2}, {"AdapterType", "Wireless"}},
         {"WiFi", "Connected", "Adapter is connected and operational", "N/A", "Installed"}},
    };
    for (const auto& c : cases) {
        // A copy per case, so that fields set by one case do not carry over into the next.
        auto adapter = base;
        adapter["Name"] = "Example Adapter";
        // Overwrites keys that base already has, which is how the "Token Ring" and "Wireless"
        // cases change the type.
        adapter.update(c.fields);
        // Only a WMI table is described and no command output, so the PowerShell source has
        // nothing to give and the WMI path is the one tested.
        CollectorGuard host(
            Json{{"os", "windows"},
                 {"wmi", {{"root\\cimv2", {{"Win32_NetworkAdapter", Json::array({adapter})}}}}}});
        // at(0) throws when no adapter was listed. The result is copied into record, because the
        // collected JSON is a temporary that is gone after this statement.
        const auto record = get_network_info()["network_adapters"].at(0);
        const std::vector<std::string> got = {record["type"], record["status"], record["status_details"],
                                              record["speed"], record["driver_status"]};
        EXPECT_EQ(got, c.expected) << c.fields.dump();
    }
}

// Walks through the wireless states on one notebook by replacing single answers. The adapter list
// is the same in each expectation; only the status and, in one case, the ssid text change.
TEST(NetworkCollector, WirelessRecordStates) {
    const std::vector<std::string> wlan = {"netsh", "wlan", "show", "interfaces"};
    const std::vector<std::string> interface = {"netsh", "interface", "show", "interface", "Wi-Fi"};
    // The answers are put in front of the profile's own; whatever a case does not replace is still
    // answered by the profile.
    struct Case {
        const char* name;
        Json answers;
        Json expected;
    };
    // The cases go step by step deeper: the service, then the wlan listing, then the plain
    // interface listing when wlan gives no interface or fails. The last two differ only in
    // "Connected" against "Disconnected". A search for "connected" regardless of case would find
    // both, so the last case guards that distinction.
    const std::vector<Case> cases = {
        {"service stopped",
         Json::array({{{"argv", {"sc", "query", "WlanSvc"}}, {"stdout", "STATE : 1 STOPPED"}}}),
         wifi_record("Service Disabled", {NOTEBOOK_WIFI})},
        {"not connected",
         Json::array(
             {{{"argv", wlan}, {"stdout", Json::array({"State : disconnected", "SSID : ", "Signal : 0%"})}}}),
         wifi_record("Not Connected", {NOTEBOOK_WIFI})},
        {"no interface, but the interface listing says connected",
         Json::array({{{"argv", wlan}, {"stdout", "There is no wireless interface on the system."}},
                      {{"argv", interface},
                       {"stdout", Json::array({"Wi-Fi", "   Connect state:        Connected"})}}}),
         wifi_record("Connected", {NOTEBOOK_WIFI}, "N/A (detected via interface)")},
        {"wlan fails and the interface is disconnected",
         Json::array({{{"argv", wlan}, {"exit_code", 1}},
                      {{"argv", interface},
                       {"stdout", Json::array({"Wi-Fi", "   Connect state:        Disconnected"})}}}),
         wifi_record("Hardware Issue", {NOTEBOOK_WIFI})},
    };
    for (const auto& c : cases) {
        // Loaded anew for each case, since answer_first changes the profile it is given.
        auto profile = machine_profile("win11-notebook-wifi");
        for (const auto& answer : c.answers) answer_first(profile, answer);
        CollectorGuard host(profile);
        EXPECT_EQ(get_network_info()["wifi_status"], c.expected) << c.name;
    }
}

// The answer is a single JSON object and not an array, which is what PowerShell's ConvertTo-Json
// prints for one item. The collector has to treat it as a list of one.
TEST(NetworkCollector, NoWirelessAdapter) {
    auto profile = machine_profile("win11-notebook-wifi");
    answer_first(profile,
                 {{"contains", "Get-NetAdapter"},
                  {"stdout", R"({"Name":"Ethernet","InterfaceDescription":"Example GbE","Status":"Up",)"
                             R"("LinkSpeed":"1 Gbps","PhysicalMediaType":"802.3"})"}});
    CollectorGuard host(profile);
    const auto network = get_network_info();
    // Stops the test before the indexing below if the list is empty.
    ASSERT_EQ(network["network_adapters"].size(), 1u);
    EXPECT_EQ(network["network_adapters"][0]["status_details"],
              "Adapter is connected and operational (1 Gbps)");
    // The recorded object has no manufacturer field, and a missing field must read as "N/A"
    // instead of failing the adapter.
    EXPECT_EQ(network["network_adapters"][0]["manufacturer"], "N/A");
    EXPECT_EQ(network["wifi_status"], wifi_record("No WiFi Hardware", Json::array()));
}

// The last Windows fallback. The adapters come from the text of ipconfig, which knows neither
// maker, speed nor driver.
TEST(NetworkCollector, LockedDownMachineFallsBackToIpconfig) {
    CollectorGuard host(machine_profile("win10-locked-down"));
    const auto network = get_network_info();
    // These records have no "speed" key at all, unlike those of the other sources, so linux_link
    // or a similar full record could not be used. The type follows the heading: "Wireless LAN
    // adapter" is WiFi, while "vEthernet" is "Other" although it contains "Ethernet". The
    // Bluetooth adapter, which the PowerShell path leaves out, is listed here as Ethernet.
    const auto adapter = [](const char* name, const char* type, const char* mac, const char* status,
                            const char* details) {
        return Json{{"name", name},
                    {"type", type},
                    {"manufacturer", "N/A"},
                    {"mac_address", mac},
                    {"status", status},
                    {"status_details", details},
                    {"driver_status", "Unknown"}};
    };
    // Adapters without an address are dropped when the next one starts; the last one stays; tunnels are
    // ignored; a description mentioning "Adapter" does not start an adapter of its own.
    EXPECT_EQ(network["network_adapters"],
              Json::array({adapter("Ethernet adapter vEthernet (Default Switch)", "Other",
                                   "02-00-5E-30-00-09", "Connected", "Has IP address configuration"),
                           adapter("Wireless LAN adapter Wi-Fi", "WiFi", "02-00-5E-30-00-02", "Connected",
                                   "Has IP address configuration"),
                           adapter("Ethernet adapter Bluetooth Network Connection", "Ethernet",
                                   "02-00-5E-30-00-04", "Unknown", "Detected via ipconfig")}));
    // The wireless block does not repeat the adapter found above but holds a general entry that
    // names the source, and its status claims only that hardware was detected.
    EXPECT_EQ(network["wifi_status"],
              wifi_record("Hardware Detected", Json::array({{{"name", "WiFi adapter (ipconfig detected)"},
                                                             {"manufacturer", "N/A"},
                                                             {"status", "Present"},
                                                             {"driver_status", "Unknown"}}})));
    EXPECT_EQ(network["dns_settings"], Json::object());
    EXPECT_EQ(network["proxy_settings"], (Json{{"enabled", false}, {"server", "N/A"}}));
    EXPECT_EQ(network["internet_connectivity"]["status"], "No Internet");
}

TEST(NetworkCollector, NetshTableComesBeforeIpconfig) {
    auto profile = machine_profile("win10-locked-down");
    // Adds the netsh table to the same locked-down profile, so the only difference from the
    // previous test is that an earlier source now answers. The heading, the dashes and the blank
    // lines must not become adapters. Names such as "Wi-Fi 2" and "Office Link" contain blanks, so
    // everything after the third column belongs to the name.
    answer_first(
        profile,
        {{"argv", {"netsh", "interface", "show", "interface"}},
         {"stdout", Json::array({"", "Admin State    State          Type             Interface Name",
                                 "-------------------------------------------------------------------",
                                 "Enabled        Connected      Dedicated        Wi-Fi 2",
                                 "Disabled       Disconnected   Dedicated        Ethernet",
                                 "Enabled        Connected      Dedicated        Office Link", ""})}});
    CollectorGuard host(profile);
    const auto network = get_network_info();
    // The status is the connection state; the admin state appears only in the details. The type is
    // judged by the name, which is why "Office Link" is "Other" although its row looks like that
    // of "Wi-Fi 2".
    const auto row = [](const char* name, const char* type, const char* admin, const char* state) {
        return Json{{"name", name},
                    {"type", type},
                    {"manufacturer", "N/A"},
                    {"mac_address", "N/A"},
                    {"status", state},
                    {"status_details", std::string("Admin: ") + admin + ", Connection: " + state},
                    {"speed", "N/A"},
                    {"driver_status", "Unknown"}};
    };
    EXPECT_EQ(network["network_adapters"],
              Json::array({row("Wi-Fi 2", "WiFi", "Enabled", "Connected"),
                           row("Ethernet", "Ethernet", "Disabled", "Disconnected"),
                           row("Office Link", "Other", "Enabled", "Connected")}));
    EXPECT_EQ(network["wifi_status"]["status"], "Hardware Detected");
    EXPECT_EQ(network["wifi_status"]["adapters"][0]["name"], "WiFi adapter (netsh detected)");
    // Once the netsh table has given adapters, ipconfig must not be asked as well.
    EXPECT_FALSE(ran(*host, {"ipconfig", "/all"}));
}

// Shows that a failure in the adapter list stays there: the wireless block says "Scan Error",
// while proxy and connectivity keep the values of the untouched profile.
TEST(NetworkCollector, FailingAdapterSourceLeavesTheOtherBlocks) {
    auto profile = machine_profile("win11-notebook-wifi");
    // An empty list from PowerShell counts as no answer and sends the collector on to WMI, which
    // the next line makes fail. Both steps are needed to reach the error.
    answer_first(profile, {{"contains", "Get-NetAdapter"}, {"stdout", "[]"}});
    profile["wmi"]["root\\cimv2"]["Win32_NetworkAdapter"] = {{"error", "0x80041003"}};
    CollectorGuard host(profile);
    platform::OutputCapture capture;
    const auto network = get_network_info();
    EXPECT_NE(capture.text().find("Network adapters error: "), std::string::npos) << capture.text();
    // "Scan Error" and not "No WiFi Hardware": with a failed listing nothing is known about the
    // hardware.
    EXPECT_EQ(network["wifi_status"], wifi_record("Scan Error", Json::array()));
    EXPECT_EQ(network["proxy_settings"]["enabled"], true);
    EXPECT_EQ(network["internet_connectivity"]["status"], "Connected");
}

// Takes the counters through three states of one machine: present, absent, and a call that fails.
// Each of the last two must leave an empty block and print its own reason.
TEST(NetworkCollector, TrafficCountersFromTheMetricsFacility) {
    CollectorGuard host(machine_profile("win11-notebook-wifi"));
    // The profile brings no metrics facility, as the first test of this file shows with its empty
    // statistics, so a fake one is attached to the host.
    host->fake_metrics = std::make_unique<FakeMetrics>();
    // The first six values are bytes sent and received, packets sent and received, and errors in
    // and out. 1610612736 / 1073741824 is 1.5, shown as "1.50 GB", and 5368709120 gives "5.00 GB".
    // Counts get a comma every three digits, so 1000 becomes "1,000" while 89 stays as it is. The
    // last two values do not show up in the block.
    host->fake_metrics->counters =
        platform::NetIoCounters{1610612736, 5368709120, 1234567, 89, 0, 1000, 0, 0};
    EXPECT_EQ(get_network_info()["network_statistics"], (Json{{"bytes_sent", "1.50 GB"},
                                                              {"bytes_received", "5.00 GB"},
                                                              {"packets_sent", "1,234,567"},
                                                              {"packets_received", "89"},
                                                              {"errors_in", "0"},
                                                              {"errors_out", "1,000"}}));

    // The facility is still there but has no counters, which is a different case from having no
    // facility: this one prints a message.
    host->fake_metrics->counters.reset();
    {
        // The inner block ends this capture before the next one starts, so each text holds the
        // output of one call only.
        platform::OutputCapture capture;
        EXPECT_EQ(get_network_info()["network_statistics"], Json::object());
        EXPECT_NE(capture.text().find("Network statistics error: "), std::string::npos);
        // The line break is part of the search, so nothing may follow the reason on that line.
        EXPECT_NE(capture.text().find("Network statistics error: this machine reports no network counters\n"),
                  std::string::npos)
            << capture.text();
    }
    // A failed call prints what failed.
    host->fake_metrics->failures["net_io_counters"] = "GetIfTable2 failed: Access is denied. (5)";
    platform::OutputCapture capture;
    EXPECT_EQ(get_network_info()["network_statistics"], Json::object());
    EXPECT_NE(capture.text().find("Network statistics error: GetIfTable2 failed: Access is denied. (5)\n"),
              std::string::npos)
        << capture.text();
}

// Both settings are tried twice: with usable values, which must reach nslookup and ping, and with
// values that look like options, which must be replaced by the defaults.
TEST(NetworkCollector, ProbeTargetsAreSettings) {
    auto profile = machine_profile("win11-notebook-wifi");
    profile["env"]["PEXLO_PROBE_HOST"] = "probe.example.org";
    profile["env"]["PEXLO_PROBE_ADDRESS"] = "192.0.2.10";
    // The profile knows only the default address, so the new target needs a recorded reply of its
    // own to count as connected.
    answer_first(profile, {{"argv", {"ping", "-n", "1", "192.0.2.10"}},
                           {"stdout", "Reply from 192.0.2.10: bytes=32"}});
    {
        // Scoped so that this host is gone before the second one is set up below with the changed
        // environment.
        CollectorGuard host(profile);
        const auto network = get_network_info();
        EXPECT_TRUE(ran(*host, {"nslookup", "probe.example.org"}));
        EXPECT_EQ(network["internet_connectivity"]["details"],
                  "Internet connectivity verified via ping to 192.0.2.10");
    }
    // Values that could read as options are not used.
    profile["env"]["PEXLO_PROBE_HOST"] = "-type=any evil.example";
    profile["env"]["PEXLO_PROBE_ADDRESS"] = "-t 192.0.2.10";
    CollectorGuard host(profile);
    platform::OutputCapture capture;
    // The result is not needed; the checks read the log of commands and the captured text.
    get_network_info();
    EXPECT_TRUE(ran(*host, {"nslookup", std::string(DEFAULT_PUBLIC_TEST_HOST)}));
    EXPECT_TRUE(ran(*host, {"ping", "-n", "1", std::string(DEFAULT_PUBLIC_TEST_ADDRESS)}));
    // The replacement is not silent: the message names the setting, so a user can see why the
    // value had no effect.
    EXPECT_NE(capture.text().find("PEXLO_PROBE_HOST is not usable"), std::string::npos);
}

TEST(NetworkProbes, HostNamesAndAddresses) {
    // A name is made of labels separated by dots. One label is enough, as in "localhost", and
    // hyphens are fine inside a label.
    for (const auto* name : {"www.google.com", "localhost", "a-b.example", "x1.y2"})
        EXPECT_TRUE(is_plain_host_name(name)) << name;
    // Refused are the empty name, empty labels ("a..b", ".a"), labels that begin or end with a
    // hyphen ("a.-b", "a-.b"), and characters such as a blank, a semicolon or a slash.
    for (const auto* name : {"", "-n", "a..b", "a-.b", ".a", "a b", "a;b", "host/x", "a.-b"}) {
        EXPECT_FALSE(is_plain_host_name(name)) << name;
    }
    // Includes both ends of the range, 0 and 255, and the single digit 0, which is not a leading
    // zero.
    for (const auto* address : {"8.8.8.8", "192.0.2.10", "0.0.0.0", "255.255.255.255"}) {
        EXPECT_TRUE(is_ipv4_address(address)) << address;
    }
    for (const auto* address :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "01.2.3.4", "1.2.3.4 ", "-t", "1..2.3", "1.2.3.4."}) {
        EXPECT_FALSE(is_ipv4_address(address)) << address;
    }
}

// The preferred Linux source, ip with JSON output, is joined with details from the file tree below
// system_root. The five links cover loopback, a cable without a signal, wireless, and two kinds of
// tunnel.
TEST(NetworkCollector, LinuxListsLinksWithTheirAddressesAndCounters) {
    CollectorGuard host(Json{
        {"os", "linux"},
        {"system_root", std::string(PEXLO_FIXTURES_DIR) + "/procfs"},
        {"commands",
         Json::array({{{"argv", {"ip", "-j", "addr", "show"}},
                       {"stdout", R"([
                          {"ifindex":1,"ifname":"lo","flags":["LOOPBACK","UP","LOWER_UP"],"link_type":"loopback",
                           "address":"00:00:00:00:00:00"},
                          {"ifindex":2,"ifname":"eno1","flags":["NO-CARRIER","BROADCAST","MULTICAST","UP"],
                           "link_type":"ether","address":"00:11:22:33:44:55"},
                          {"ifindex":3,"ifname":"wlan0","flags":["BROADCAST","MULTICAST","UP","LOWER_UP"],
                           "link_type":"ether","address":"00:11:22:33:44:66"},
                          {"ifindex":4,"ifname":"tun0","flags":["POINTOPOINT","NOARP"],"link_type":"none"},
                          {"ifindex":5,"ifname":"sit0","flags":["NOARP"],"link_type":"sit",
                           "address":"0.0.0.0"}])"}}})}});
    host->fake_metrics = std::make_unique<FakeMetrics>();
    // Divided by 1073741824 the byte counts give exactly 3 and 1, shown with two decimals.
    host->fake_metrics->counters = platform::NetIoCounters{3221225472, 1073741824, 1234567, 7654321, 2, 0, 0, 0};
    const auto network = get_network_info();
    // The loopback interface is no adapter; tunnels are no Ethernet and have no hardware address. The
    // makers come from pci.ids, the drivers from the devices' links; the recorded eno1 has none.
    const auto wlan0 = linux_link("wlan0", "WiFi", "00:11:22:33:44:66", true, "N/A", "Intel Corporation",
                                  "Installed (iwlwifi)");
    EXPECT_EQ(network["network_adapters"],
              Json::array({linux_link("eno1", "Ethernet", "00:11:22:33:44:55", true, "N/A", "Intel Corporation",
                                      "No driver"),
                           wlan0, linux_link("tun0", "Other", "N/A", false, "N/A", "N/A", "Virtual interface"),
                           linux_link("sit0", "Other", "N/A", false, "N/A", "N/A", "Virtual interface")}));
    EXPECT_EQ(network["wifi_status"]["status"], "Hardware Detected");
    // With a full record at hand, the wireless block repeats it; the text listing and sysfs tests
    // show what happens with poorer sources.
    EXPECT_EQ(network["wifi_status"]["adapters"], Json::array({wlan0}));
    EXPECT_EQ(network["network_statistics"], (Json{{"bytes_sent", "3.00 GB"},
                                                   {"bytes_received", "1.00 GB"},
                                                   {"packets_sent", "1,234,567"},
                                                   {"packets_received", "7,654,321"},
                                                   {"errors_in", "2"},
                                                   {"errors_out", "0"}}));
}

TEST(NetworkCollector, LinuxLinkSpeedFromTheKernel) {
    // Declared before the guard, so the files are still there as long as the host that points to
    // them.
    testing_support::TempDir tree;
    // The kernel writes the speed as a bare number of megabits per second with a line break. It is
    // trimmed and given its unit without conversion, so the result is "1000 Mbps" and not "1
    // Gbps".
    tree.write("sys/class/net/eth0/speed", "1000\n");
    CollectorGuard host(Json{
        {"os", "linux"},
        {"system_root", tree.path().string()},
        {"commands", Json::array({{{"argv", {"ip", "-j", "addr", "show"}},
                                   {"stdout", R"([{"ifname":"eth0","flags":["UP"],"address":"02:00:00:00:00:01"}])"}}})}});
    EXPECT_EQ(get_network_info()["network_adapters"][0]["speed"], "1000 Mbps");
}

TEST(NetworkCollector, LinuxTextListingWithoutJson) {
    // Only the plain text command has a recorded answer, so the JSON form asked for elsewhere
    // yields nothing here. In the text the type follows the interface name: "enp3s0" is Ethernet
    // and "wlp2s0" is WiFi. enp3s0 is down because UP is missing between its angle brackets. The
    // link/ether line is not used, which is why the address is "N/A".
    CollectorGuard host(Json{
        {"os", "linux"},
        {"commands", Json::array({{{"argv", {"ip", "addr", "show"}},
                                   {"stdout", Json::array({
                                                  "1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 state UNKNOWN",
                                                  "    inet 127.0.0.1/8 scope host lo",
                                                  "2: enp3s0: <NO-CARRIER,BROADCAST,MULTICAST> mtu 1500",
                                                  "    link/ether 02:00:5e:40:00:01 brd ff:ff:ff:ff:ff:ff",
                                                  "3: wlp2s0: <BROADCAST,MULTICAST,UP,LOWER_UP> mtu 1500",
                                              })}}})}});
    const auto network = get_network_info();
    // Without JSON output the text listing serves; the loopback interface is still left out.
    EXPECT_EQ(network["network_adapters"],
              Json::array({linux_link("enp3s0", "Ethernet", "N/A", false),
                           linux_link("wlp2s0", "WiFi", "N/A", true)}));
    EXPECT_EQ(network["wifi_status"]["status"], "Hardware Detected");
    // A general entry that names the source takes the place of the adapter's own record.
    EXPECT_EQ(network["wifi_status"]["adapters"][0]["name"], "WiFi interface (Linux detected)");
}

// A minimal installation has no iproute2: the links come from /sys/class/net, and the scan says why.
TEST(NetworkCollector, LinuxWithoutIpReadsTheLinksFromSysfs) {
    // A tree with the interface flags and hardware types a real kernel writes; listed in index order.
    testing_support::TempDir tree;
    tree.write("sys/class/net/lo/ifindex", "1\n");
    // 0x9 is 0x1 (up) plus 0x8 (loopback), so this link must be left out.
    tree.write("sys/class/net/lo/flags", "0x9\n");
    tree.write("sys/class/net/lo/type", "772\n");
    tree.write("sys/class/net/lo/address", "00:00:00:00:00:00\n");
    // Written before enp3s0 but with a higher index, so the expected order, enp3s0 first, can only
    // come from sorting by index.
    tree.write("sys/class/net/tun0/ifindex", "4\n");
    // In 0x1091 bit 0x1 is set and bit 0x8 is clear: up, and not loopback.
    tree.write("sys/class/net/tun0/flags", "0x1091\n");
    // Any type other than 1 is not Ethernet, so tun0 becomes "Other" without an address. It also
    // has no device folder, which makes it a "Virtual interface" and not one with "No driver".
    tree.write("sys/class/net/tun0/type", "65534\n");
    tree.write("sys/class/net/enp3s0/ifindex", "2\n");
    tree.write("sys/class/net/enp3s0/flags", "0x1002\n");  // administratively down
    // Contradicts the flags on purpose: bit 0x1 is clear in 0x1002, and the flags must win over
    // the operational state.
    tree.write("sys/class/net/enp3s0/operstate", "up\n");
    tree.write("sys/class/net/enp3s0/type", "1\n");
    tree.write("sys/class/net/enp3s0/address", "02:00:5e:40:00:01\n");
    tree.write("sys/class/net/enp3s0/speed", "1000\n");
    // Creates the device folder, which marks the link as real hardware. The maker's number alone
    // does not give a name, so the manufacturer stays "N/A".
    tree.write("sys/class/net/enp3s0/device/vendor", "0x8086\n");  // no driver bound, no pci.ids installed

    struct Case {
        std::string root;
        Json adapters;
        const char* wifi_status;
    };
    // The first tree is the one the JSON test uses, yet eno1 is expected to be down here: that
    // test took its state from the flags in ip's output, this one from the operational state.
    const Case cases[] = {
        // The recorded tree has no flags files: the operational state tells up from down.
        {std::string(PEXLO_FIXTURES_DIR) + "/procfs",
         Json::array({linux_link("eno1", "Ethernet", "00:11:22:33:44:55", false, "N/A", "Intel Corporation", "No driver"),
                      linux_link("wlan0", "WiFi", "00:11:22:33:44:66", true, "N/A", "Intel Corporation",
                                 "Installed (iwlwifi)")}),
         "Hardware Detected"},
        {tree.path().string(),
         Json::array({linux_link("enp3s0", "Ethernet", "02:00:5e:40:00:01", false, "1000 Mbps", "N/A", "No driver"),
                      linux_link("tun0", "Other", "N/A", true, "N/A", "N/A", "Virtual interface")}),
         "No WiFi Hardware"},
    };
    for (const auto& c : cases) {
        // No command is recorded: ip fails to start, as on a machine without it.
        CollectorGuard host(Json{{"os", "linux"}, {"system_root", c.root}});
        platform::OutputCapture capture;
        const auto network = get_network_info();
        EXPECT_EQ(network["network_adapters"], c.adapters) << c.root;
        EXPECT_EQ(network["wifi_status"]["status"], c.wifi_status) << c.root;
        // The fallback has to say why it was used, but it is not an error, so the wording of the
        // error messages must not appear.
        EXPECT_NE(capture.text().find("ip is not installed"), std::string::npos) << capture.text();
        EXPECT_EQ(capture.text().find("network error"), std::string::npos) << capture.text();
        // A program that could not start will not start with other arguments either, so a second
        // attempt must not be made.
        EXPECT_FALSE(ran(*host, {"ip", "addr", "show"})) << "the text listing needs ip too";
    }
}

// When no source can list the links, the wireless block must say that the scan failed instead of
// claiming that there is no hardware.
TEST(NetworkCollector, UnixListingFailuresAreScanErrors) {
    struct Case {
        const char* os;
        const char* line;
    };
    for (const auto& c : {Case{"linux", "Linux network error: "}, Case{"mac", "macOS network error: "}}) {
        // Only the system is named, with no command output and no file tree, so the listing has
        // nothing to work with.
        CollectorGuard host(Json{{"os", c.os}});
        platform::OutputCapture capture;
        const auto network = get_network_info();
        EXPECT_EQ(network["wifi_status"], wifi_record("Scan Error", Json::array())) << c.os;
        // The message begins with the name of the system, which proves that the code for that
        // system was the one that failed.
        EXPECT_NE(capture.text().find(c.line), std::string::npos) << capture.text();
    }
}

// The interface names and the flags between the angle brackets are all that is used here.
TEST(NetworkCollector, MacListsInterfacesFromIfconfig) {
    CollectorGuard host(
        Json{{"os", "mac"},
             {"commands",
              Json::array({{{"argv", {"ifconfig"}},
                            {"stdout", Json::array({
                                           "lo0: flags=8049<UP,LOOPBACK,RUNNING,MULTICAST> mtu 16384",
                                           "\tinet 127.0.0.1 netmask 0xff000000",
                                           "en0: flags=8863<UP,BROADCAST,SMART,RUNNING> mtu 1500",
                                           "en1: flags=8822<BROADCAST,SMART,SIMPLEX,MULTICAST> mtu 1500",
                                       })}}})}});
    const auto network = get_network_info();
    // Three entries: unlike on Linux, the loopback interface lo0 stays in the list, which moves
    // en0 to index 1 and en1 to index 2 in the checks below.
    ASSERT_EQ(network["network_adapters"].size(), 3u);
    EXPECT_EQ(network["network_adapters"][2]["type"], "WiFi");
    // The flags of en1 do not include UP, so it is down, but it still counts as WiFi hardware and
    // fills the wireless block.
    EXPECT_EQ(network["network_adapters"][2]["status"], "Down");
    EXPECT_EQ(network["network_adapters"][1]["status"], "Up");
    EXPECT_EQ(network["wifi_status"]["adapters"][0]["name"], "WiFi interface (macOS detected)");
}

}  // namespace
}  // namespace pexlo::engine
