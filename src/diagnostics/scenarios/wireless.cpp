/*
 * Runs a fixed list of network commands one after another, gathers their captioned output into a
 * details file and prints a verdict. The test host is checked once, and the two commands that name
 * it give way to an error text when it is unusable. The verdict rests on the ping output alone;
 * the other outputs are recorded without being judged.
 */
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

struct Probe {
    std::string command;
    std::chrono::seconds timeout;
    std::string caption;
    // Stands in for an empty output only. The view is given string literals, so it stays valid for
    // the whole run.
    std::string_view replacement;
};

}  // namespace

void diagnose_wireless_connectivity() {
    print_heading("Wireless Connectivity");
    const auto host = public_test_host();
    const std::vector<Probe> probes{
        {"ipconfig", 60s, "Network Configuration (ipconfig):", "Unable to retrieve network configuration"},
        {"ipconfig /all", 60s, "Detailed Network Configuration (ipconfig /all):",
         "Unable to retrieve detailed network configuration"},
        {"netsh wlan show interfaces", 60s, "Wireless Interfaces:", "Unable to retrieve wireless interfaces"},
        {"netsh wlan show profiles", 60s, "Wireless Profiles:", "Unable to retrieve wireless profiles"},
        {ping_command(4, host), 30s, fmt::format("Connectivity Test (ping {}):", host),
         "Unable to perform ping test"},
        {fmt::format("nslookup {}", host), 30s, "DNS Resolution Test:", "Unable to perform DNS test"},
        {"route print", 60s, "Network Routes:", "Unable to retrieve route information"},
    };
    // Must match the position of the ping entry in the list, with the name lookup right behind it.
    constexpr std::size_t PING = 4;
    const bool host_usable = is_plain_host(host);

    std::vector<std::string> details{"=== Wireless Connectivity Technical Details ===", ""};
    std::string ping_output;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& probe = probes[i];
        // A host that failed the check never becomes part of a command that is run.
        const bool names_host = i == PING || i == PING + 1;
        const auto output = names_host && !host_usable
                                ? fmt::format("Error: the test host \"{}\" is not a host name or address", host)
                                : run_command(probe.command, probe.timeout);
        if (i == 0) {
            platform::say("Network Configuration:");
            platform::say(output);
        }
        // With a refused host this is the error text, and the verdict is drawn from that.
        if (i == PING) ping_output = output;
        details.push_back(probe.caption);
        details.push_back(output.empty() ? std::string(probe.replacement) : output);
        if (i + 1 < probes.size()) details.emplace_back("");
    }
    // Comes before the verdict so that the early return below cannot skip it.
    save_details(details_file("wireless_connectivity"), details);

    if (!has_connectivity(ping_output)) {
        platform::say("No internet connectivity detected.");
        platform::say("Suggestions: Restart router, check WiFi adapter in Device Manager, run 'netsh int ip reset'.");
        return;
    }
    platform::say("Internet connectivity OK.");
    platform::say(
        "Result: No wireless connectivity problems found. Recommendation: If you experience issues, try reconnecting "
        "to WiFi, restart router, or check adapter settings one by one.");
}

}  // namespace pexlo::scenarios
