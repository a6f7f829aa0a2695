/*
 * Runs a fixed series of Windows network commands, saves their output to the details file and
 * bases its verdict on the ping alone. The commands sit in one list and run in order, and a failed
 * one does not stop the rest. A ping that did not run is kept apart from one that ran without
 * success, because the advice differs. On Linux a separate routine takes over.
 */
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

// One command with its section in the details: replacement stands in when the command prints
// nothing. It is a view, so it must point to text that outlives the list, as the string literals
// used here do.
struct Probe {
    std::string command;
    std::chrono::seconds timeout;
    std::string caption;
    std::string_view replacement;
};

}  // namespace

void diagnose_wireless_connectivity(const app::Scenario& scenario) {
    if (platform::host().os() == platform::OsKind::Linux) return linux_diagnose_wireless_connectivity(scenario);
    print_heading(scenario.heading_title);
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
    // Position of the ping in probes, with nslookup right after it. The loop relies on both
    // places, so adding or moving an entry before them means adjusting this.
    constexpr std::size_t PING = 4;
    const bool host_usable = is_plain_host(host);

    std::vector<std::string> details{"=== Wireless Connectivity Technical Details ===", ""};
    std::string ping_output;
    std::optional<std::string> ping_not_run;
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const auto& probe = probes[i];
        const bool names_host = i == PING || i == PING + 1;
        CommandOutcome ran;
        // The host is part of these two command lines, so they run only when it is a plain host.
        // Otherwise the reason takes the place of the outcome, and for the ping it leads to the
        // branch without a verdict.
        if (names_host && !host_usable) {
            const auto why = fmt::format("the test host \"{}\" is not a host name or address", host);
            ran = {"Error: " + why, why};
        } else {
            ran = run_command_outcome(probe.command, probe.timeout);
        }
        const auto& output = ran.text;
        // Only the basic configuration is printed at once.
        if (i == 0) {
            platform::say("Network Configuration:");
            platform::say(output);
        }
        if (i == PING) {
            ping_output = output;
            ping_not_run = ran.not_run;
        }
        details.push_back(probe.caption);
        details.push_back(output.empty() ? std::string(probe.replacement) : output);
        if (i + 1 < probes.size()) details.emplace_back("");
    }
    // Saved before the verdict, because two of the branches below return early.
    save_details(scenario.details_file, details);

    // A ping that never ran says nothing about the connection: no verdict, and no network reset.
    if (ping_not_run) {
        platform::say(fmt::format("Result: {}. Recommendation: {}",
                                  not_checked_text(fmt::format("internet connectivity ({})", *ping_not_run)),
                                  host_usable ? how_to_let_it_run(*ping_not_run, "ping")
                                              : "Set PEXLO_CONNECTIVITY_HOST to a host name or address."));
        return;
    }
    // Reached only when the ping ran, so its output can be judged.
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
