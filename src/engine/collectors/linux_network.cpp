// Linux name servers, proxy and reachability: /etc/resolv.conf (or systemd-resolved behind its stub), the
// proxy variables and /etc/environment, and one ping of the public address.
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "engine/collectors/linux_security.h"
#include "engine/collectors/linux_sources.h"
#include "engine/collectors/network_internal.h"
#include "engine/collectors/network_probes.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::engine::network_detail {

using namespace probe;
using linux_security::NOT_CHECKED;
using linux_sources::failure_reason;
using linux_sources::run_system_tool;

namespace linux_network_detail {

// systemd-resolved's stub listeners: the real servers are behind them.
bool stub_only(const std::vector<std::string>& servers) {
    return !servers.empty() && std::all_of(servers.begin(), servers.end(), [](const std::string& server) {
        return server == "127.0.0.53" || server == "127.0.0.54";
    });
}

// "Global: 192.0.2.1" and "Link 2 (enp5s0): 198.51.100.53 2001:db8::53" lines: every server once.
std::vector<std::string> resolvectl_servers(std::string_view output) {
    std::vector<std::string> servers;
    for (const auto line : split_lines(output)) {
        // The label ends at the first colon: interface names hold none, IPv6 addresses come after it.
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        for (const auto word : split_words(line.substr(colon + 1))) {
            std::string server(word);
            if (std::find(servers.begin(), servers.end(), server) == servers.end())
                servers.push_back(std::move(server));
        }
    }
    return servers;
}

// The status beside the first server: whether the public test host resolves through the system's
// resolver.
std::string resolution_status() {
    const auto run = run_system_tool({"getent", "hosts", public_test_host()}, std::chrono::seconds(20));
    if (run.succeeded()) return "Working";
    // Exit code 2: the name was not found; a time-out: no server answered.
    if ((run.status == platform::ProcessStatus::Exited && run.exit_code == 2) ||
        run.status == platform::ProcessStatus::TimedOut)
        return "Not resolving";
    return std::string(NOT_CHECKED) + ": " + failure_reason("getent", run);
}

// A proxy address without its password: "http://ada:***@proxy.example:3128".
std::string without_password(std::string address) {
    const auto scheme = address.find("://");
    const auto start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto at = address.find('@', start);
    if (at == std::string::npos || address.find('/', start) < at) return address;
    const auto colon = address.find(':', start);
    if (colon != std::string::npos && colon < at) address.replace(colon + 1, at - colon - 1, "***");
    return address;
}

struct ProxyVariables {
    std::string http;
    std::string https;
    std::string none_for;
};

std::optional<std::string> variable(std::string_view lower_name, std::string_view upper_name) {
    for (const auto name : {lower_name, upper_name}) {
        if (auto value = platform::host().env(name); value && !trim(*value).empty()) return trim(*value);
    }
    return std::nullopt;
}

ProxyVariables environment_proxies() {
    ProxyVariables proxies;
    proxies.http = variable("http_proxy", "HTTP_PROXY").value_or("");
    proxies.https = variable("https_proxy", "HTTPS_PROXY").value_or("");
    proxies.none_for = variable("no_proxy", "NO_PROXY").value_or("");
    return proxies;
}

// KEY=value lines as pam_env reads them, the value optionally quoted.
ProxyVariables file_proxies(std::string_view text) {
    ProxyVariables proxies;
    for (const auto raw : split_lines(text)) {
        auto line = trim(raw);
        if (line.starts_with("export ")) line = trim(line.substr(7));
        const auto equals = line.find('=');
        if (line.starts_with('#') || equals == std::string::npos) continue;
        const auto key = lower(trim(line.substr(0, equals)));
        auto value = trim(line.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "http_proxy") proxies.http = value;
        if (key == "https_proxy") proxies.https = value;
        if (key == "no_proxy") proxies.none_for = value;
    }
    return proxies;
}

}  // namespace linux_network_detail

using namespace linux_network_detail;

void collect_linux_dns(Json& section) {
    auto& dns = section["dns_settings"];
    try {
        const auto config = linux_sources::resolver_config();
        auto servers = config.nameservers;
        if (!config.read.ok() || stub_only(servers)) {
            const auto run = run_system_tool({"resolvectl", "dns"}, std::chrono::seconds(20));
            if (auto behind = run.succeeded() ? resolvectl_servers(run.out) : std::vector<std::string>{};
                !behind.empty())
                servers = std::move(behind);
        }
        if (servers.empty() && !config.read.ok()) {
            const auto reason = fmt::format("{}: {}", NOT_CHECKED,
                                            linux_sources::read_failure("/etc/resolv.conf", config.read));
            dns["primary_dns"] = reason;
            dns["all_dns_servers"] = reason;
            return;
        }
        // Without a nameserver line the resolver asks the machine itself.
        dns["primary_dns"] =
            servers.empty() ? std::string("None (/etc/resolv.conf lists no name server)") : servers.front();
        dns["all_dns_servers"] = servers.empty() ? std::string("None") : join(servers, ", ");
        dns["status"] = resolution_status();
    } catch (const std::exception& e) {
        platform::say(std::string("DNS settings error: ") + e.what());
    }
}

void collect_linux_proxy(Json& section) {
    Json proxy{{"enabled", false}, {"server", "None"}};
    try {
        auto proxies = environment_proxies();
        std::string source;
        if (proxies.http.empty() && proxies.https.empty()) {
            if (const auto file = platform::read_machine_file("/etc/environment"); file.ok()) {
                proxies = file_proxies(file.text);
                source = "set in /etc/environment";
            }
        }
        if (!proxies.http.empty() || !proxies.https.empty()) {
            const auto http = without_password(proxies.http);
            const auto https = without_password(proxies.https);
            std::string server = http.empty() || https.empty() || http == https
                                     ? (http.empty() ? https : http)
                                     : fmt::format("http: {}; https: {}", http, https);
            std::vector<std::string> notes;
            if (!source.empty()) notes.push_back(source);
            if (!proxies.none_for.empty()) notes.push_back("not for " + proxies.none_for);
            if (!notes.empty()) server += " (" + join(notes, "; ") + ")";
            proxy = Json{{"enabled", true}, {"server", server}};
        }
    } catch (const std::exception& e) {
        platform::say(std::string("Proxy settings error: ") + e.what());
    }
    section["proxy_settings"] = proxy;
}

void collect_linux_reachability(Json& section) {
    const auto row = [&](std::string_view status, std::string details) {
        section["internet_connectivity"] =
            Json{{"status", std::string(status)}, {"details", std::move(details)}};
    };
    try {
        const auto address = public_test_address();
        const auto run = run_system_tool({"ping", "-c", "1", "-W", "5", address}, std::chrono::seconds(20));
        if (run.status == platform::ProcessStatus::StartFailed)
            return row(NOT_CHECKED, "ping is not installed (sudo apt install iputils-ping)");
        if (run.succeeded()) return row("Connected", "Internet connectivity verified via ping to " + address);
        if (run.status == platform::ProcessStatus::Exited && run.exit_code == 1)
            return row("No Internet", "No reply to a ping of " + address);
        const auto reason = failure_reason("ping", run);
        // Exit code 2 is also how ping says that no route leads out.
        if (icontains(reason, "unreachable")) return row("No Internet", reason);
        row(NOT_CHECKED, "The ping could not be sent: " + reason);
    } catch (const std::exception& e) {
        row(NOT_CHECKED, std::string("The ping could not be sent: ") + e.what());
    }
}

}  // namespace pexlo::engine::network_detail
