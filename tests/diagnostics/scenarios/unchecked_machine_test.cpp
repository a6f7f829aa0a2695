// Every scenario and every further check of the console program on a machine where every probe is
// refused and only the system-metrics facility answers: what could not run says "Not checked" with its
// reason, and nothing calls the machine healthy or names a fault it could not see.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_run.h"

namespace pexlo::scenarios {
namespace {

using test::ScenarioRun;

// Verdicts that would need a probe that was refused here.
constexpr std::string_view HEALTHY_CLAIMS[] = {
    "appears healthy",         "No major problems found. Your",   "All disks report OK",
    "No hung processes",       "No pending updates",              "No restart pending",
    "No driver errors",        "No problematic devices",          "Firewall is enabled",
    "Defender is enabled",     "No action required",              "functioning normally",
    "appears normal",          "running normally",                "No system responsiveness issues",
    "installed programs found", "No minidump files found",        "Internet connectivity OK",
    "connectivity is working", "No wireless connectivity problems", "CPU temperature is normal",
    "No unsigned drivers",     "No critical errors",
};
// Faults that a refused probe must never turn into.
constexpr std::string_view FAULT_CLAIMS[] = {
    "No internet connectivity detected", "netsh int ip reset",        "disks may have issues",
    "Disk health warning",               "drivers found with errors", "with driver issues",
    "Windows Defender is disabled",      "Firewall is disabled",      "Firewall is off",
    "hung process(es)",                  "Hung processes detected",   "critical system error(s)",
    "Needs Attention",                   "Poor battery health",       "Degraded battery health",
    "Not Found",                         "not working",               "Critical battery",
};

// Every "Not checked" in the text carries a reason after its colon.
bool every_not_checked_has_a_reason(const std::string& text) {
    for (auto at = text.find("Not checked"); at != std::string::npos; at = text.find("Not checked", at + 1)) {
        const auto rest = std::string_view(text).substr(at + 11);
        if (!rest.starts_with(": ") || rest.size() < 3 || rest[2] == '\n' || rest[2] == ' ') return false;
    }
    return true;
}

struct Entry {
    std::string name;
    std::function<void()> run;
    // Runs on the metrics facility alone, so it really checked; or has no probe at all (the HTML step).
    bool checks_without_probes = false;
};

std::vector<Entry> every_check() {
    std::vector<Entry> entries;
    const auto rows = scenario_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        entries.push_back({std::string(rows[i].scenario->key), row_diagnostic(i), rows[i].scenario->key == "slow_system"});
    }
    const Entry further[] = {
        {"full system scan", [] { diagnose_full_system({std::chrono::milliseconds(0)}); }},
        {"temperature and disk health", diagnose_temperature_health},
        {"network speed", diagnose_network_speed},
        {"event logs", diagnose_event_log},
        {"update status", diagnose_update_status},
        {"resource history", diagnose_resource_history, true},
        {"startup programs", diagnose_startup_impact},
        {"HTML report", diagnose_html_report, true},
    };
    entries.insert(entries.end(), std::begin(further), std::end(further));
    return entries;
}

TEST(UncheckedMachine, EveryScenarioAndFurtherCheckSaysNotCheckedAndClaimsNothing) {
    const auto entries = every_check();
    ASSERT_EQ(entries.size(), 15u) << "the console program's fifteen checks";
    for (const auto& entry : entries) {
        ScenarioRun run(test::machine_profile("win10-all-refused"));
        std::string printed;
        try {
            printed = run(entry.run);
        } catch (const std::exception& e) {
            ADD_FAILURE() << entry.name << " failed as a whole: " << e.what();
        }
        SCOPED_TRACE(entry.name + "\n" + printed);
        if (!entry.checks_without_probes) {
            EXPECT_TRUE(probe::contains(printed, "Not checked: "));
        }
        EXPECT_TRUE(every_not_checked_has_a_reason(printed));
        for (const auto claim : HEALTHY_CLAIMS) EXPECT_FALSE(probe::contains(printed, claim)) << claim;
        for (const auto claim : FAULT_CLAIMS) EXPECT_FALSE(probe::contains(printed, claim)) << claim;
    }
}

// The full scan rates every item whose probe was refused "Not checked", tells what lets it run, and
// rates by its figures only what the metrics facility measured.
TEST(UncheckedMachine, TheFullScanRatesEveryRefusedProbeNotChecked) {
    ScenarioRun run(test::machine_profile("win10-all-refused"));
    const auto printed = run([] { diagnose_full_system({std::chrono::milliseconds(0)}); });
    const std::vector<std::string_view> measured = {"CPU Usage", "Memory Usage", "Disk Usage", "Boot Time", "Battery",
                                                    "Memory (RAM)", "CPU", "Resource History"};
    const auto report = run.details("full_report.txt");
    std::size_t unchecked = 0;
    for (const auto line : probe::split_lines(report)) {
        if (line.empty()) continue;
        const auto name = line.substr(0, line.find(": "));
        const auto status = line.substr(name.size() + 2);
        if (std::find(measured.begin(), measured.end(), name) != measured.end()) {
            EXPECT_TRUE(status.starts_with("OK - ")) << line;
            continue;
        }
        EXPECT_TRUE(status.starts_with("Not checked: ")) << line;
        // The advice after the reason says how to let the check run.
        EXPECT_TRUE(probe::contains(status, " - Run as administrator") || probe::contains(status, " - Install ") ||
                    probe::contains(status, " - Set PEXLO_"))
            << line;
        ++unchecked;
    }
    EXPECT_GE(unchecked, 12u) << report;
    for (const auto* name : {"Blue Screen", "Internet Connectivity", "Drivers", "Hung Processes", "Antivirus/Defender",
                             "Firewall", "Windows Update", "Disk Health", "Installed Software", "Temperature & Health",
                             "Network Speed", "Event Log", "Update Status", "Startup Impact"}) {
        EXPECT_TRUE(probe::contains(report, std::string(name) + ": Not checked: ")) << name << "\n" << report;
    }
    EXPECT_TRUE(probe::contains(printed, "\nSummary:\nNo major problems found by the checks that ran.\n")) << printed;
    EXPECT_TRUE(probe::contains(printed, " check(s) could not run:\n1. Blue Screen: Not checked: ")) << printed;
}

}  // namespace
}  // namespace pexlo::scenarios
