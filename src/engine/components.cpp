/*
 * Holds the tables that map component and scenario keys to the functions that do the work, and
 * looks entries up by key. Each table is a function-local static, built on the first call and then
 * shared for the life of the program. Lookups are linear and return pointers into the table they
 * were given, so that table must outlive the result and stay unchanged.
 */
#include "engine/components.h"

#include <algorithm>

#include "app/scenarios.h"
#include "diagnostics/scenarios/scenarios.h"
#include "engine/collectors/collectors.h"

namespace pexlo::engine {

const ComponentTable& component_table() {
    static const ComponentTable table = {
        {"system", "System Information", &get_system_info},
        {"performance", "Performance", &get_performance_metrics},
        {"network", "Network", &get_network_info},
        {"security", "Security", &get_security_info},
        {"hardware", "Hardware", &get_hardware_info},
        {"drivers", "Drivers", &get_drivers_info},
        {"software", "Software", &get_installed_software},
        {"processes", "Processes", &get_processes_info},
        {"hardware_diagnostics", "Hardware Diagnostics", &get_hardware_diagnostics},
    };
    return table;
}

const ComponentEntry* find_component(const ComponentTable& table, std::string_view key) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.key == key; });
    return it == table.end() ? nullptr : &*it;
}

// A separate list, not derived from component_table: a key added there is not selectable until it
// is added here too, with the same spelling.
const std::vector<std::string>& selectable_components() {
    static const std::vector<std::string> keys = {"system",   "performance", "network",  "security",
                                                  "hardware", "drivers",     "software", "processes"};
    return keys;
}

const ScenarioTable& scenario_table() {
    static const ScenarioTable table = [] {
        ScenarioTable scenarios;
        for (const auto& scenario : app::SCENARIOS) {
            // Keys, components and title are copied into owned strings, so an entry does not
            // depend on the lifetime of its source.
            scenarios.push_back({std::string(scenario.key),
                                 scenarios::find_diagnostic(scenario.key),
                                 {scenario.engine_components.begin(), scenario.engine_components.end()},
                                 std::string(scenario.engine_title)});
        }
        return scenarios;
    }();
    return table;
}

const ScenarioEntry* find_scenario(const ScenarioTable& table, std::string_view key) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const auto& entry) { return entry.key == key; });
    // The null test runs only after the end test, since the end iterator must not be dereferenced.
    return it == table.end() || it->diagnose == nullptr ? nullptr : &*it;
}

}  // namespace pexlo::engine
