#include "diagnostics/scenarios/scenarios.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include <fmt/format.h>

namespace pexlo::scenarios {
namespace {

// To add a scenario: its row in app::SCENARIOS, its file here, and its row below (the console's order).
constexpr ScenarioRow ROWS[] = {
    {app::find_scenario("blue_screen"), &diagnose_blue_screen},
    {app::find_scenario("slow_system"), &diagnose_slow_system},
    {app::find_scenario("wireless_connectivity"), &diagnose_wireless_connectivity},
    {app::find_scenario("driver_error"), &diagnose_driver_errors},
    {app::find_scenario("slow_boot"), &diagnose_slow_boot},
    {app::find_scenario("battery_problems"), &diagnose_battery_problems},
    {app::find_scenario("system_not_responding"), &diagnose_system_not_responding},
};

constexpr bool each_scenario_once_with_its_diagnostic() {
    if (std::size(ROWS) != app::SCENARIOS.size()) return false;
    for (const auto& scenario : app::SCENARIOS) {
        const auto rows = std::count_if(std::begin(ROWS), std::end(ROWS),
                                        [&](const ScenarioRow& row) { return row.scenario == &scenario; });
        if (rows != 1) return false;
    }
    // Whether each row has its diagnostic is left to the test: GCC's undefined-behaviour sanitizer does
    // not take a function's address as a constant.
    return true;
}
static_assert(each_scenario_once_with_its_diagnostic(),
              "every scenario of app::SCENARIOS needs one row");

// The callers start a diagnostic without arguments: one function per row hands the row its facts.
template <std::size_t Index>
void run_row() {
    ROWS[Index].diagnose(*ROWS[Index].scenario);
}

template <std::size_t... Index>
constexpr std::array<Diagnostic, sizeof...(Index)> bound_rows(std::index_sequence<Index...>) {
    return {&run_row<Index>...};
}

constexpr auto BOUND = bound_rows(std::make_index_sequence<std::size(ROWS)>{});

}  // namespace

std::span<const ScenarioRow> scenario_rows() {
    return ROWS;
}

Diagnostic row_diagnostic(std::size_t index) {
    return index < BOUND.size() ? BOUND[index] : nullptr;
}

Diagnostic find_diagnostic(std::string_view key) {
    for (std::size_t i = 0; i < std::size(ROWS); ++i) {
        if (ROWS[i].scenario->key == key) return BOUND[i];
    }
    return nullptr;
}

std::vector<std::string> scenario_table_problems(std::span<const ScenarioRow> rows) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row.scenario == nullptr) {
            problems.push_back(fmt::format("row {}: no scenario of app's table", i + 1));
            continue;
        }
        if (row.diagnose == nullptr) problems.push_back(fmt::format("{}: no diagnostic", row.scenario->key));
    }
    for (const auto& scenario : app::SCENARIOS) {
        const auto count = std::count_if(rows.begin(), rows.end(),
                                         [&](const ScenarioRow& row) { return row.scenario == &scenario; });
        if (count == 0) problems.push_back(fmt::format("{}: no row", scenario.key));
        if (count > 1) problems.push_back(fmt::format("{}: {} rows", scenario.key, count));
    }
    return problems;
}

}  // namespace pexlo::scenarios
