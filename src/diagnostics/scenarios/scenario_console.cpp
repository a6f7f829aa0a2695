// The scenario console program's menu and its numbers.
#include <fmt/format.h>

#include <istream>
#include <string>

#include "diagnostics/scenarios/check_helpers.h"
#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

using checks::failure_text;
using platform::say;

}  // namespace

namespace {

struct MenuEntry {
    std::string_view number;
    std::string_view text;
    void (*run)();
};

void full_system() {
    diagnose_full_system();
}

constexpr MenuEntry MENU[] = {
    {"1", "Blue Screen Error", &diagnose_blue_screen},
    {"2", "Slow System", &diagnose_slow_system},
    {"3", "Wireless Connectivity", &diagnose_wireless_connectivity},
    {"4", "Driver Errors", &diagnose_driver_errors},
    {"5", "Slow Boot Time", &diagnose_slow_boot},
    {"6", "Battery Problems", &diagnose_battery_problems},
    {"7", "System Not Responding", &diagnose_system_not_responding},
    {"8", "Full System Scan", &full_system},
    {"9", "Hardware Temperature & Health", &diagnose_temperature_health},
    {"10", "Network Speed Test", &diagnose_network_speed},
    {"11", "Event Log Analysis", &diagnose_event_log},
    {"12", "Update Status & Recommendations", &diagnose_update_status},
    {"13", "Resource Usage History", &diagnose_resource_history},
    {"14", "Startup Impact Analysis", &diagnose_startup_impact},
    {"15", "Generate HTML Report", &diagnose_html_report},
};

const MenuEntry* find_entry(std::string_view number) {
    for (const auto& entry : MENU) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

// A check that fails as a whole (the slow system's details file, a missing metrics facility) is told and
// the program goes on.
void run_entry(const MenuEntry& entry) {
    try {
        entry.run();
    } catch (...) {
        say(fmt::format("Error running {}: {}", entry.text, failure_text(std::current_exception())));
    }
    platform::flush_output();
}

}  // namespace

int run_scenario_check(const std::string& number) {
    const auto* entry = find_entry(number);
    if (entry == nullptr) {
        say("Invalid scenario argument.");
        return 0;
    }
    run_entry(*entry);
    return 0;
}

int scenarios_menu(std::istream& in) {
    std::string line;
    while (true) {
        say("\n=== PC Diagnostic Tool ===");
        for (const auto& entry : MENU) say(fmt::format("{}. {}", entry.number, entry.text));
        say("0. Exit");
        platform::say_raw("Select an option: ");
        platform::flush_output();
        // The end of the input (a closed pipe, end of file) ends the program as "0" would, quietly.
        if (!std::getline(in, line)) {
            say("");
            platform::flush_output();
            return 0;
        }
        const auto choice = probe::trim(line);
        if (choice == "0") {
            say("Goodbye!");
            platform::flush_output();
            return 0;
        }
        if (const auto* entry = find_entry(choice)) {
            run_entry(*entry);
        } else {
            say("Invalid choice. Try again.");
        }
    }
}

}  // namespace pexlo::scenarios
