/*
 * Holds the scenario rows against the app's own scenario table, then checks the console menu built
 * from them. One checker, scenario_table_problems, runs on the real rows, where it must find
 * nothing, and on copies that are each broken in one way, where it must name the fault. Lookup by
 * key and lookup by row index have to end at the same diagnostic.
 */
#include "diagnostics/scenarios/scenarios.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/scenarios/extended.h"
#include "platform/output.h"

namespace pexlo::scenarios {
namespace {

TEST(ScenarioTable, EveryScenarioOfTheAppsTableHasOneRowWithADiagnostic) {
    EXPECT_EQ(scenario_table_problems(scenario_rows()), std::vector<std::string>{});
    for (const auto& scenario : app::SCENARIOS)
        EXPECT_NE(find_diagnostic(scenario.key), nullptr) << scenario.key;
    // Keys match exactly: an empty key, an unknown word, other letter case and a trailing space
    // each find nothing.
    for (const char* other : {"", "blue", "Blue_Screen", "blue_screen "})
        EXPECT_EQ(find_diagnostic(other), nullptr) << other;
    for (std::size_t i = 0; i < scenario_rows().size(); ++i) {
        EXPECT_EQ(row_diagnostic(i), find_diagnostic(scenario_rows()[i].scenario->key)) << i;
    }
    // The index one past the last row gives null, so a caller can pass it without a bounds check
    // of its own.
    EXPECT_EQ(row_diagnostic(scenario_rows().size()), nullptr);
}

// The same check that passes the real rows finds a row without its diagnostic, a missing row and a
// scenario with two rows.
TEST(ScenarioTable, ARowWithoutItsDiagnosticIsFound) {
    const std::vector<ScenarioRow> real(scenario_rows().begin(), scenario_rows().end());
    struct Case {
        const char* name;
        std::vector<ScenarioRow> rows;
        std::vector<std::string> problems;
    };
    auto no_diagnostic = real;
    no_diagnostic[4].diagnose = nullptr;
    auto missing = real;
    missing.pop_back();
    auto twice = real;
    twice.push_back(real.front());
    auto unknown = real;
    // This row has no scenario and so no key to report; its message gives a row number instead.
    // That number is written out below, so it changes when the table grows or shrinks.
    unknown.push_back({nullptr, real.front().diagnose});
    const Case cases[] = {
        {"no diagnostic", no_diagnostic, {std::string(real[4].scenario->key) + ": no diagnostic"}},
        {"missing", missing, {std::string(real.back().scenario->key) + ": no row"}},
        {"twice", twice, {std::string(real.front().scenario->key) + ": 2 rows"}},
        {"no scenario", unknown, {"row 8: no scenario of app's table"}},
    };
    for (const auto& c : cases) EXPECT_EQ(scenario_table_problems(c.rows), c.problems) << c.name;
}

// The console's menu: the scenarios in their rows' order under their heading titles, then the further
// checks, as the console has always printed it.
TEST(ScenarioTable, TheConsoleMenuIsReadFromTheRows) {
    platform::OutputCapture capture;
    // An empty stream ends at the first read: the menu is printed once, no option is chosen and
    // the call returns 0.
    std::istringstream nothing;
    EXPECT_EQ(scenarios_menu(nothing), 0);
    EXPECT_EQ(capture.text(),
              "\n=== PC Diagnostic Tool ===\n1. Blue Screen Error\n2. Slow System\n3. Wireless Connectivity\n"
              "4. Driver Errors\n5. Slow Boot Time\n6. Battery Problems\n7. System Not Responding\n"
              "8. Full System Scan\n9. Hardware Temperature & Health\n10. Network Speed Test\n11. Event Log "
              "Analysis\n"
              "12. Update Status & Recommendations\n13. Resource Usage History\n14. Startup Impact Analysis\n"
              "15. Generate HTML Report\n0. Exit\nSelect an option: \n");
}

}  // namespace
}  // namespace pexlo::scenarios
