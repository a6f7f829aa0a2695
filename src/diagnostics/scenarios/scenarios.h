// The problem scenarios: one row each, with the scenario's facts from app's table (key, names, details
// file) and its diagnostic. A diagnostic prints "=== Diagnosing {heading_title} ===" and its summary
// through say() and writes its details file into the working directory; a failure that ends it is
// thrown to the caller.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenarios.h"

namespace pexlo::scenarios {

void diagnose_blue_screen(const app::Scenario& scenario);
void diagnose_slow_system(const app::Scenario& scenario);
void diagnose_wireless_connectivity(const app::Scenario& scenario);
void diagnose_driver_errors(const app::Scenario& scenario);
void diagnose_slow_boot(const app::Scenario& scenario);
void diagnose_battery_problems(const app::Scenario& scenario);
void diagnose_system_not_responding(const app::Scenario& scenario);

struct ScenarioRow {
    const app::Scenario* scenario;  // its row of app::SCENARIOS
    void (*diagnose)(const app::Scenario& scenario);
};

// In the console program's order (its numbers 1, 2, ...), which is not the cards' order.
std::span<const ScenarioRow> scenario_rows();

// A scenario's diagnostic bound to its facts.
using Diagnostic = void (*)();

// The diagnostic of a scenario key ("blue_screen", ...); nullptr for any other text.
Diagnostic find_diagnostic(std::string_view key);
// The diagnostic of a row of scenario_rows(), by its place.
Diagnostic row_diagnostic(std::size_t index);

// What is wrong with a set of rows, one text per fault; empty when every scenario of app's table has
// exactly one row with a diagnostic (the real rows are checked by a test, and at compile time).
std::vector<std::string> scenario_table_problems(std::span<const ScenarioRow> rows);

}  // namespace pexlo::scenarios
