#include "app/scenarios.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pexlo::app {
namespace {

// Every text the history can meet for a scenario must lead to exactly one scenario, or canonical names,
// adoption and duplicate removal would mix two scenarios up.
TEST(Scenarios, KeysFilesAndHistoryNamesBelongToOneScenarioEach) {
    std::set<std::string_view> keys;
    std::set<std::string_view> details_files;
    std::set<std::string_view> history_names;
    for (const auto& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.key);
        EXPECT_TRUE(keys.insert(scenario.key).second);
        EXPECT_TRUE(details_files.insert(scenario.details_file).second);
        EXPECT_TRUE(history_names.insert(scenario.legacy_scan_type).second);
        for (const auto alias : scenario.history_aliases) {
            EXPECT_TRUE(history_names.insert(alias).second) << alias;
        }
    }
    EXPECT_EQ(keys.size(), 7u);
}

TEST(Scenarios, EveryKeyAndHistoryNameFindsItsOwnScenario) {
    for (const auto& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.key);
        EXPECT_EQ(find_scenario(scenario.key), &scenario);
        EXPECT_EQ(find_scenario_by_scan_type(scenario.legacy_scan_type), &scenario);
        ASSERT_GE(scenario.history_aliases.size(), 2u);
        for (const auto alias : scenario.history_aliases) {
            EXPECT_EQ(find_scenario_by_scan_type(alias), &scenario) << alias;
        }
    }
}

TEST(Scenarios, OtherTextsFindNothing) {
    // The empty text must not match the unused alias slots.
    for (const std::string_view text :
         {"", "Blue_Screen", "blue screen error", "Slow boot time ", "Disk Scan", "Full System Scan",
          "bsod_details.txt", "Blue Screen Error Diagnosis"}) {
        EXPECT_EQ(find_scenario(text), nullptr) << text;
        EXPECT_EQ(find_scenario_by_scan_type(text), nullptr) << text;
    }
}

TEST(Scenarios, TheCardsNameIsWhatTheHistoryKeepsAsCanonical) {
    for (const auto& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.key);
        // A scenario run is recorded under its name; duplicate removal groups by the first alias.
        EXPECT_EQ(scenario.history_aliases.front(), scenario.name);
        const std::string icon_prefix = std::string(scenario.icon) + " ";
        EXPECT_TRUE(scenario.name.starts_with(icon_prefix));
        EXPECT_TRUE(scenario.card_label.starts_with(icon_prefix));
    }
}

TEST(Scenarios, TheEngineDetailsFileReplacesTheDiagnosticsOwnExceptForTheBlueScreen) {
    // The engine's scenario mode writes {key}_details.txt; only the blue screen keeps its own file.
    for (const auto& scenario : SCENARIOS) {
        SCOPED_TRACE(scenario.key);
        const bool same_file = scenario.details_file == std::string(scenario.key) + "_details.txt";
        EXPECT_EQ(same_file, scenario.key != "blue_screen");
    }
}

}  // namespace
}  // namespace pexlo::app
