// Wireless connectivity on Linux: the links and routes (ip -j), the Wi-Fi adapter, its radio switch and
// its network (the Wi-Fi check's sources), the resolver (getent hosts) and one ping of the test host. A
// tool that is missing leaves its part "not checked": a missing ping says nothing about the connection.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/linux/network_sources.h"
#include "diagnostics/scenarios/linux/system_record.h"
#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/machine_files.h"
#include "probe/json.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios::linux_wireless {

using components::Unchecked;
using components::linux_tools::run_tool;
using linux_system_record::LinuxRun;
using linux_system_record::tool_failed;
using linux_system_record::tool_text;

// The reading is compared with a strict less-than, so 29% is reported as weak and 30% is not.
constexpr int WEAK_SIGNAL = 30;  // percent, the Wi-Fi check's lowest step

constexpr std::string_view RECONNECT_ADVICE =
    "Reconnect the adapter (nmcli device connect <interface>) or restart the network service: sudo systemctl "
    "restart NetworkManager";
constexpr std::string_view NO_CONNECTION_ADVICE =
    "Restart the router, check the Wi-Fi adapter (nmcli device status), and restart the network service: "
    "sudo systemctl restart NetworkManager";

// The JSON list that ip printed, or why there is none.
std::optional<probe::Json> ip_listing(LinuxRun& run, const std::string& what,
                                      const std::vector<std::string>& args, const std::string& caption) {
    const auto ran = run_tool(args, "iproute2");
    // The caption goes in before the outcome is looked at, so that the caller's own summary or, on
    // failure, the tool's raw text lands right under it.
    run.detail(caption);
    // The caller writes what it read from the list; anything else is shown as the tool left it.
    const auto unanswered = [&](const Unchecked& why) -> std::optional<probe::Json> {
        // Both halves are needed: the detail group keeps what the tool left behind, and the
        // not-checked entry tells the summary which part has no verdict. The empty return then
        // tells the caller to judge nothing.
        run.detail_group({tool_text(ran)});
        run.not_checked(what, why);
        return std::nullopt;
    };
    // This test has to come before the exit code is read, because ran.done is empty when the tool
    // gave no finished run.
    if (!ran.done) return unanswered(ran.unchecked);
    if (ran.done->exit_code != 0) return unanswered(tool_failed("ip", *ran.done));
    // The last argument switches exceptions off, so text that is not JSON, or no text at all,
    // comes back as a discarded value instead of throwing. An iproute2 that ignores -j and prints
    // plain text ends up here.
    auto listing = probe::Json::parse(ran.done->out, nullptr, false);
    if (listing.is_discarded() || !listing.is_array()) {
        return unanswered(Unchecked{"ip printed no JSON list (iproute2 older than version 4.14)",
                                    "Install a newer iproute2 package"});
    }
    return listing;
}

// A key that is missing and a value that is not a string both give an empty string, so callers can
// compare or print the result without checking the record first.
std::string text_at(const probe::Json& record, const char* key) {
    const auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Lists the links with their state and addresses, and reports a problem when none of them has an
// address of global scope. When ip_listing gives nothing it returns at once, because a list that
// could not be read does not show that addresses are missing.
void judge_links(LinuxRun& run) {
    const auto links = ip_listing(run, "network links", {"ip", "-j", "addr"}, "Network Links (ip -j addr):");
    if (!links) return;
    std::vector<std::string> summary;
    bool addressed = false;
    for (const auto& link : *links) {
        if (!link.is_object()) continue;
        const auto name = text_at(link, "ifname");
        const bool loopback = text_at(link, "link_type") == "loopback";
        std::vector<std::string> addresses;
        if (const auto info = link.find("addr_info"); info != link.end() && info->is_array()) {
            for (const auto& address : *info) {
                // The value() call below throws on anything but an object, so other entries are
                // skipped first.
                if (!address.is_object()) continue;
                const auto local = text_at(address, "local");
                if (local.empty()) continue;
                addresses.push_back(fmt::format(
                    "{}/{}", local, probe::value_text(address.value("prefixlen", probe::Json()))));
                // An address of scope link, such as the IPv6 one an interface gives itself, does
                // not show that the computer joined a network, so it is listed but does not count.
                // One global address on any link but the loopback is enough.
                if (!loopback && text_at(address, "scope") == "global") addressed = true;
            }
        }
        // A link without addresses still gets its line, with the name and state alone, so a cable
        // or adapter that is down remains visible in the details.
        summary.push_back(
            fmt::format("{}: {}{}", name, text_at(link, "operstate"),
                        addresses.empty() ? std::string() : ", " + probe::join(addresses, ", ")));
    }
    run.details.insert(run.details.end(), summary.begin(), summary.end());
    run.detail("");
    // An empty list from ip also ends here, since nothing in it set the flag.
    if (!addressed) {
        run.problem("No network address: no interface but the loopback has an IP address.",
                    std::string(RECONNECT_ADVICE));
    }
}

// Whether there is a default route; nullopt when the routes could not be read.
std::optional<bool> judge_routes(LinuxRun& run) {
    const auto routes =
        ip_listing(run, "network routes", {"ip", "-j", "route"}, "Network Routes (ip -j route):");
    if (!routes) return std::nullopt;
    // The search stops at the first default route, so when several exist the details show the one
    // that ip lists first.
    for (const auto& route : *routes) {
        if (!route.is_object() || text_at(route, "dst") != "default") continue;
        run.detail_group(
            {fmt::format("Default route: via {} dev {}", text_at(route, "gateway"), text_at(route, "dev"))});
        return true;
    }
    run.detail_group({"No default route"});
    // The false returned after this is used again by judge_ping, which can then blame the missing
    // route for a name that does not resolve.
    run.problem("No default route: this computer has no gateway to the internet.",
                std::string(RECONNECT_ADVICE));
    return false;
}

// Unread means the state could not be read, which is kept apart from Absent, where it was read and
// held no adapter. Connected is returned even when the network name could not be read. The closing
// advice depends on Absent and the all-clear on Connected.
enum class Wifi { Unread, Absent, Unconnected, Connected };

// Writes the adapters, radio switches and /proc/net/wireless to the details first and judges
// afterwards, so the evidence is there whichever verdict follows. The verdict is taken in the
// order absent, unconnected, connected, and the later steps rely on the earlier returns.
Wifi judge_wifi(LinuxRun& run) {
    namespace net = components::linux_network;
    const auto state = net::wifi_state();
    run.detail("Wi-Fi Interfaces (/sys/class/net):");
    if (state.unchecked) {
        run.detail_group({"Not checked: " + state.unchecked->reason});
        run.not_checked("Wi-Fi", *state.unchecked);
        return Wifi::Unread;
    }
    for (const auto& adapter : state.adapters) {
        run.detail(fmt::format("{}: {}{}", adapter.label(),
                               adapter.operstate.empty() ? "state unreadable" : adapter.operstate,
                               adapter.enabled() ? "" : ", down (IFF_UP clear)"));
    }
    if (state.adapters.empty())
        run.detail("No wireless interface (no wireless/ or phy80211 in /sys/class/net/*)");
    run.detail("");
    run.detail("Wi-Fi Radio Switches (/sys/class/rfkill):");
    const auto switches = net::radios("wlan");
    for (const auto& radio : switches) {
        run.detail(fmt::format("{}: {}, soft blocked: {}, hard blocked: {}", radio.id, radio.name,
                               radio.soft ? "yes" : "no", radio.hard ? "yes" : "no"));
    }
    if (switches.empty()) run.detail("No wlan switch in /sys/class/rfkill");
    run.detail("");
    // This text is evidence for the details; failing to read it is noted there and does not mark
    // the Wi-Fi check as unchecked.
    const auto wireless = platform::read_machine_file("/proc/net/wireless");
    run.detail_group({"/proc/net/wireless:",
                      wireless.ok() ? probe::trim(wireless.text) : "Not available: " + wireless.error_text});

    // Having no adapter is a plain result with advice, not a problem, because a wired computer may
    // have no Wi-Fi at all.
    if (state.adapters.empty()) {
        run.results.emplace_back("No Wi-Fi adapter found (no wireless interface in /sys/class/net).");
        run.advise("If this computer has Wi-Fi, its driver may not be loaded: see lspci -k, lsusb and dmesg");
        return Wifi::Absent;
    }
    if (!state.connected) {
        // With nothing connected the first adapter stands for all of them. The list cannot be
        // empty here, because the test above has returned in that case.
        const auto& adapter = state.adapters.front();
        // A blocked radio is named before the missing connection, since joining a network cannot
        // work until the switch is on.
        if (state.blocked) {
            run.problem(fmt::format("Wi-Fi is switched off: {} is {}.", adapter.label(),
                                    net::block_text(*state.blocked)),
                        net::wifi_off_advice(*state.blocked));
        } else {
            run.problem(
                fmt::format("{} is not connected to a wireless network.", adapter.label()),
                "Connect to a wireless network: nmcli device wifi list shows them, nmcli device wifi connect "
                "<network name> joins one");
        }
        return Wifi::Unconnected;
    }
    // state.connected holds a position in the adapter list, and the branch above has returned when
    // it is empty.
    const auto& adapter = state.adapters[*state.connected];
    const auto read = net::read_link(adapter);
    auto percent = read.link ? read.link->percent : std::nullopt;
    auto dbm = read.link ? read.link->dbm : std::nullopt;
    // When the link gives no percentage, its dBm figure is dropped too and both are taken from the
    // /proc reading, so the two numbers shown belong together. If that has no reading either, both
    // stay empty and the strength is neither printed nor judged.
    if (!percent) {
        dbm = net::proc_signal_dbm(adapter.name);
        if (dbm) percent = net::percent_of_dbm(*dbm);
    }
    // The text starts with a space so that it can be appended directly to a sentence: 62 percent
    // and -60 dBm give " (signal 62%, -60 dBm)", and an unknown strength adds nothing.
    std::string signal;
    if (percent)
        signal = dbm ? fmt::format(" (signal {}%, {} dBm)", *percent, *dbm)
                     : fmt::format(" (signal {}%)", *percent);
    if (read.link) {
        run.detail_group(
            {fmt::format("Wi-Fi Link of {}:", adapter.name), "Network: " + net::network_name(*read.link),
             "Access Point: " + (read.link->bssid.empty() ? std::string("not reported") : read.link->bssid),
             "Transmit Rate: " + (read.link->rate.empty() ? std::string("not reported") : read.link->rate)});
        run.results.push_back(fmt::format("Wi-Fi: connected to {} on {}{}.", net::network_name(*read.link),
                                          adapter.name, signal));
    } else {
        run.detail_group(
            {fmt::format("Wi-Fi Link of {}:", adapter.name), "Not checked: " + read.unchecked->reason});
        run.results.push_back(fmt::format("Wi-Fi: {} is connected{}.", adapter.label(), signal));
        // The adapter still counts as connected here; just the details of its network are missing.
        // This relies on read_link giving a reason whenever it gives no link.
        run.not_checked("Wi-Fi network name", *read.unchecked);
    }
    if (percent && *percent < WEAK_SIGNAL) {
        run.problem(fmt::format("Weak Wi-Fi signal ({}%).", *percent),
                    "Move closer to the access point or remove what stands between them");
    }
    return Wifi::Connected;
}

// The servers in /etc/resolv.conf are shown for information; the verdict comes from getent alone.
// It asks the system's own name lookup, so an entry in /etc/hosts can answer as well.
void judge_dns(LinuxRun& run, const std::string& host) {
    const auto servers = platform::read_machine_file("/etc/resolv.conf");
    std::vector<std::string> nameservers;
    for (const auto line : probe::split_lines(servers.text)) {
        const auto words = probe::split_words(line);
        // The first word must match exactly, which passes over comments and other settings, and a
        // nameserver line without a value is skipped.
        if (words.size() >= 2 && words[0] == "nameserver") nameservers.emplace_back(words[1]);
    }
    run.detail_group(
        {"DNS Servers (/etc/resolv.conf):", !servers.ok()         ? "Not available: " + servers.error_text
                                            : nameservers.empty() ? std::string("No nameserver line")
                                                                  : probe::join(nameservers, ", ")});
    const auto ran = run_tool({"getent", "hosts", host}, "libc-bin", std::chrono::seconds(20));
    run.detail_group({fmt::format("DNS Resolution Test (getent hosts {}):", host), tool_text(ran)});
    if (!ran.done) {
        run.not_checked("DNS resolution", ran.unchecked);
        return;
    }
    // getent: 0 found, 2 no such name; anything else is its own failure.
    if (ran.done->exit_code == 2) {
        run.problem(fmt::format("DNS could not resolve {}.", host),
                    "Check the DNS servers (resolvectl status, or /etc/resolv.conf); sudo systemctl restart "
                    "NetworkManager renews them");
        return;
    }
    // Any other exit code is a failure of the tool, which does not prove that the name server is
    // at fault, so no problem is reported.
    if (ran.done->exit_code != 0) {
        run.not_checked("DNS resolution", tool_failed("getent", *ran.done));
        return;
    }
    // The trimmed text needs a variable of its own, because the lines and words below are views
    // into it. getent puts the address first on a line, so the first word of the first line is
    // what the result shows.
    const auto answer = probe::trim(ran.done->out);
    const auto lines = probe::split_lines(answer);
    const auto words = lines.empty() ? std::vector<std::string_view>{} : probe::split_words(lines.front());
    run.results.push_back(words.empty() ? fmt::format("DNS resolves {}.", host)
                                        : fmt::format("DNS resolves {} ({}).", host, words.front()));
}

// Looks for ping's wordings of a failed lookup, ignoring case; "name resolution" also matches
// "Temporary failure in name resolution". A wording that is not listed falls through to the later
// branches of judge_ping.
bool name_unresolved(std::string_view said) {
    for (const char* words :
         {"Name or service not known", "name resolution", "No address associated", "unknown host"}) {
        if (probe::icontains(said, words)) return true;
    }
    return false;
}

// Whether the test host answered. default_route: whether the routes hold one, when they were read.
bool judge_ping(LinuxRun& run, const std::string& host, std::optional<bool> default_route) {
    const auto ran = run_tool({"ping", "-c", "1", "-W", "2", host}, "iputils-ping");
    run.detail_group({fmt::format("Connectivity Test (ping -c 1 -W 2 {}):", host), tool_text(ran)});
    if (!ran.done) {
        run.not_checked("internet connectivity", ran.unchecked);
        // False means that an answer was not seen, not that the connection is down. The caller
        // uses it just to withhold the all-clear.
        return false;
    }
    const auto& done = *ran.done;
    // Exit code 0 is not enough by itself; the output must also pass has_connectivity, otherwise
    // the run is treated below as one without a reply.
    if (done.exit_code == 0 && has_connectivity(done.out)) {
        run.results.emplace_back("Internet connectivity OK.");
        return true;
    }
    // ping: 1 sent and heard nothing; 2 could not send at all, and says why.
    const auto said = probe::trim(done.err.empty() ? done.out : done.err);
    if (done.exit_code == 0 || done.exit_code == 1) {
        run.problem(fmt::format("No internet connectivity detected (no reply from {}).", host),
                    std::string(NO_CONNECTION_ADVICE));
    } else if (probe::icontains(said, "unreachable")) {
        run.problem(fmt::format("No internet connectivity detected ({}).", probe::split_lines(said).front()),
                    std::string(NO_CONNECTION_ADVICE));
    } else if (name_unresolved(said) && default_route == false) {
        // No name and no way out: nothing could have answered.
        run.problem("No internet connectivity detected (no default route).",
                    std::string(NO_CONNECTION_ADVICE));
    } else if (name_unresolved(said)) {
        run.not_checked(
            "internet connectivity",
            Unchecked{
                fmt::format("{} could not be resolved, so it could not be pinged", host),
                "Repair the name resolution first, or set PEXLO_CONNECTIVITY_HOST to the IP address of a "
                "host on the internet"});
    } else if (probe::icontains(said, "not permitted") || probe::icontains(said, "denied")) {
        run.not_checked(
            "internet connectivity",
            Unchecked{"ping was not allowed to send: " + std::string(probe::split_lines(said).front()),
                      "Allow ping to send echo requests: sudo setcap cap_net_raw+ep \"$(command -v ping)\""});
    } else {
        run.not_checked("internet connectivity", tool_failed("ping", done));
    }
    return false;
}

}  // namespace pexlo::scenarios::linux_wireless

namespace pexlo::scenarios {

void linux_diagnose_wireless_connectivity(const app::Scenario& scenario) {
    using namespace linux_wireless;
    print_heading(scenario.heading_title);
    LinuxRun run;
    run.details = {"=== Wireless Connectivity Technical Details ===", ""};
    const auto host = public_test_host();

    const auto wifi = judge_wifi(run);
    judge_links(run);
    const auto default_route = judge_routes(run);
    bool reachable = false;
    // The host becomes an argument of getent and ping, so a value that is_plain_host rejects is
    // passed to neither. The Wi-Fi, link and route findings above are kept.
    if (is_plain_host(host)) {
        judge_dns(run, host);
        reachable = judge_ping(run, host, default_route);
    } else {
        run.not_checked(
            "DNS resolution and internet connectivity",
            components::Unchecked{fmt::format("the test host \"{}\" is not a host name or address", host),
                                  "Set PEXLO_CONNECTIVITY_HOST to a host name or address"});
    }
    save_details(scenario.details_file, run.details);

    // The all-clear needs a connected adapter, an answered ping, no problem and nothing unchecked.
    // A wired computer with a working connection therefore does not get this line.
    if (wifi == Wifi::Connected && reachable && !run.problem_found && !run.unchecked)
        run.results.emplace_back("No wireless connectivity problems found.");
    if (!run.problem_found && wifi == Wifi::Absent) {
        run.advise(
            "If you experience issues, restart the router or check the connection with nmcli device status");
    } else if (!run.problem_found) {
        run.advise(
            "If you experience issues, try reconnecting to Wi-Fi (nmcli device wifi connect <network name>), "
            "restart the router, or check the adapter with nmcli device status");
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
