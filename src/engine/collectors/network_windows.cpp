// Windows traffic counters, DNS servers, proxy setting and reachability.
#include <algorithm>
#include <stdexcept>

#include "engine/collectors/network_internal.h"
#include "engine/collectors/network_probes.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/parsers/nslookup_text.h"
#include "probe/parsers/reg_query_text.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::engine::network_detail {

using namespace probe;
namespace {

constexpr const char* INTERNET_SETTINGS_KEY =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr const char* DNS_SERVERS_SCRIPT =
    "Get-DnsClientServerAddress -AddressFamily IPv4 | ForEach-Object { $_.ServerAddresses }";

// Gives the raw text reg prints for one value, which the caller still has to parse; without text
// the caller treats the value as absent.
std::optional<std::string> reg_query(const std::string& value_name) {
    return run_command(std::vector<std::string>{"reg", "query", INTERNET_SETTINGS_KEY, "/v", value_name});
}

}  // namespace

// Writes the counters as display texts. Without a metrics source the section is left untouched,
// whereas a failed or empty reading is thrown to the catch below, reported, and stored as an empty
// object.
void collect_traffic_counters(Json& section) {
    try {
        auto* metrics = platform::host().metrics();
        if (metrics == nullptr) return;
        const auto counters = metrics->net_io_counters();
        // Tested before the empty case so that the reading's own error text is reported, not the
        // general message.
        if (counters.failed()) throw std::runtime_error(counters.error_text);
        if (!counters) throw std::runtime_error("this machine reports no network counters");
        section["network_statistics"] = Json{{"bytes_sent", gib_two_decimals(counters->bytes_sent)},
                                             {"bytes_received", gib_two_decimals(counters->bytes_recv)},
                                             {"packets_sent", with_thousands(counters->packets_sent)},
                                             {"packets_received", with_thousands(counters->packets_recv)},
                                             {"errors_in", with_thousands(counters->errin)},
                                             {"errors_out", with_thousands(counters->errout)}};
    } catch (const std::exception& e) {
        platform::say(std::string("Network statistics error: ") + e.what());
        section["network_statistics"] = Json::object();
    }
}

// Combines two sources: nslookup gives the primary server, PowerShell the full list. Each field is
// written only when its source yields something, so fields already in dns_settings otherwise keep
// their values.
void collect_dns(Json& section) {
    try {
        auto& dns = section["dns_settings"];
        if (const auto lookup = run_command(std::vector<std::string>{"nslookup", public_test_host()})) {
            if (const auto server = parsers::parse_nslookup_server(*lookup)) {
                dns["primary_dns"] = *server;
                dns["status"] = "Working";
            }
        }
        std::vector<std::string> servers;
        const auto listed = run_powershell(DNS_SERVERS_SCRIPT, 30s).value_or("");
        for (const auto line : split_lines(listed)) {
            auto address = trim(line);
            // Several adapters can share a server, so repeats are dropped and first-seen order is
            // kept: lines A, B, A end up as "A, B".
            if (!address.empty() && std::find(servers.begin(), servers.end(), address) == servers.end()) {
                servers.push_back(std::move(address));
            }
        }
        if (!servers.empty()) {
            std::string joined;
            for (const auto& address : servers) joined += (joined.empty() ? "" : ", ") + address;
            dns["all_dns_servers"] = joined;
        }
    } catch (const std::exception& e) {
        // Fields written to dns_settings before the exception stay in place.
        platform::say(std::string("DNS settings error: ") + e.what());
    }
}

// Builds the record in a local and stores it once at the end, so proxy_settings is replaced as a
// whole and never left half filled.
void collect_proxy(Json& section) {
    Json proxy{{"enabled", false}, {"server", "N/A"}};
    try {
        const auto enable_output = reg_query("ProxyEnable");
        const auto enable =
            enable_output ? parsers::parse_reg_query_value(*enable_output, "ProxyEnable") : std::nullopt;
        const auto enabled = enable ? parsers::reg_query_number(*enable) : std::nullopt;
        // A missing or unreadable number counts as off, like 0. ProxyServer is queried only past
        // this point, because Windows can keep a server configured while the proxy is off.
        if (enabled && *enabled != 0) {
            const auto server_output = reg_query("ProxyServer");
            const auto server =
                server_output ? parsers::parse_reg_query_value(*server_output, "ProxyServer") : std::nullopt;
            // A proxy that is on but has no readable server is still reported as enabled, with
            // "N/A" as its server.
            proxy =
                Json{{"enabled", true}, {"server", server && !server->data.empty() ? server->data : "N/A"}};
        }
    } catch (const std::exception&) {
        proxy = Json{{"enabled", false}, {"server", "N/A"}};
    }
    section["proxy_settings"] = proxy;
}

void collect_reachability(Json& section) {
    try {
        // Held in a local so that the address pinged and the one named in the details are the
        // same.
        const auto address = public_test_address();
        const auto output = run_command(std::vector<std::string>{"ping", "-n", "1", address});
        if (output && output->find("Reply from") != std::string::npos) {
            section["internet_connectivity"] =
                Json{{"status", "Connected"},
                     {"details", "Internet connectivity verified via ping to " + address}};
        } else {
            section["internet_connectivity"] =
                Json{{"status", "No Internet"}, {"details", "Cannot reach external servers"}};
        }
    } catch (const std::exception&) {
        // Only an exception ends here; a ping that yields no output is reported above as "No
        // Internet".
        section["internet_connectivity"] =
            Json{{"status", "Unknown"}, {"details", "Could not test connectivity"}};
    }
}

}  // namespace pexlo::engine::network_detail
