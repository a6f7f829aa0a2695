// What a scan can cover: the nine scan components and the seven scenarios of the scenario mode.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"

namespace pexlo::engine {

// A collector takes no argument and returns its ScanData section.
using Collector = Json (*)();

struct ComponentEntry {
    std::string key;           // component key, also the ScanData key
    std::string display_name;  // "System Information", ...
    Collector collect;
};

// In the order of a full scan.
using ComponentTable = std::vector<ComponentEntry>;

const ComponentTable& component_table();
// nullptr when the key is not in the table.
const ComponentEntry* find_component(const ComponentTable& table, std::string_view key);
// The keys --components accepts: every component but hardware_diagnostics, which runs only in a full scan.
const std::vector<std::string>& selectable_components();

// A scenario diagnostic prints its summary and writes its own details file; its return value is unused.
using ScenarioDiagnostic = void (*)();

struct ScenarioEntry {
    std::string key;
    // nullptr when the diagnostic is not available; the key then behaves as an unknown one.
    ScenarioDiagnostic diagnose;
    std::vector<std::string> components;  // scanned afterwards, in this order
    std::string title;
};

using ScenarioTable = std::vector<ScenarioEntry>;

const ScenarioTable& scenario_table();
// nullptr when the key is not in the table or its diagnostic is not available.
const ScenarioEntry* find_scenario(const ScenarioTable& table, std::string_view key);

}  // namespace pexlo::engine
