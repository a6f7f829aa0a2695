// The scan data documents of the component checks and the scenarios: what a printed line or a result
// line becomes.
#include <gtest/gtest.h>

#include "diagnostics/components/data_document.h"
#include "diagnostics/scenarios/data_document.h"

namespace pexlo {
namespace {

using probe::CheckOutcome;

// Leading blanks are dropped and the value keeps its parentheses, but a heading with nothing after
// the colon gives no pair. Lines opening with a mark, a bracketed tag, an arrow or a dash are
// refused even though they contain "label: value". A sentence with a colon is refused for its long
// label: eight words are already too many here, two are fine.
TEST(ComponentDocument, OnlyPlainLabelValueLinesAreValues) {
    using Pair = std::optional<std::pair<std::string, std::string>>;
    const struct {
        const char* line;
        Pair pair;
    } cases[] = {
        {"   Cycle count: 412", Pair{{"Cycle count", "412"}}},
        {"OS: Debian GNU/Linux 12 (bookworm)", Pair{{"OS", "Debian GNU/Linux 12 (bookworm)"}}},
        {"Partition Usage:", std::nullopt},
        {"\u2713 Battery: Excellent", std::nullopt},
        {"[WARN] Battery Health: Degraded", std::nullopt},
        {"\u2192 Plan a replacement: soon", std::nullopt},
        {"- Battery level: 85%", std::nullopt},
        {"The check could not read the sensors of this machine at all: no driver", std::nullopt},
        {"A very long label of many words here: value", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(components::label_and_value(c.line), c.pair) << c.line;
}

TEST(ComponentDocument, FindingsAreChecksAndTheirBlocksNoValues) {
    // The first finding carries colour codes inside and around its title while the second is
    // plain, so the lines must be matched to their findings with the codes disregarded.
    const std::string text = "\x1b[92m\u2713\x1b[0m \x1b[1mBattery\x1b[0m: Excellent\n   Level: 85% (Charging)\n\n"
                             "\u2298 Battery Health: Not checked: the battery is not readable\n   \u2192 Run as root\n\n"
                             "   Cycle count: 412\n";
    // The findings repeat what the text already shows. The document has to take them as checks and
    // leave their printed blocks out of the values, otherwise "Level" would be counted twice.
    const std::vector<components::OptionRun> runs = {
        {"7",
         {{"Battery", "Excellent", "Level: 85% (Charging)", ""},
          {"Battery Health", "Not checked: the battery is not readable", "", "Run as root"}},
         text}};
    const auto document = components::component_document("Battery", runs);
    // ASSERT instead of EXPECT, because the lines below index into the list and would read past
    // its end if it were shorter.
    ASSERT_EQ(document.checks.size(), 2U);
    EXPECT_EQ(document.checks[0].id, "battery");
    EXPECT_EQ(document.checks[0].outcome, CheckOutcome::Ok);
    EXPECT_EQ(document.checks[1].id, "battery_health");
    EXPECT_EQ(document.checks[1].outcome, CheckOutcome::NotChecked);
    // The "Not checked: " prefix decides the outcome and is cut off; the rest is the reason.
    EXPECT_EQ(document.checks[1].reason, "the battery is not readable");
    // "Level" belongs to the Battery finding; only the line after the blocks is a value.
    ASSERT_EQ(document.values.size(), 1U);
    EXPECT_EQ(document.values[0].section, "battery");
    EXPECT_EQ(document.values[0].name, "Cycle count");
    EXPECT_EQ(document.values[0].value, "412");  // printed text stays text; only a unit makes a measurement
    // Only the second finding has advice, so the empty advice of the first adds no entry, and the
    // printed arrow line adds no second one.
    ASSERT_EQ(document.advice.size(), 1U);
    EXPECT_EQ(document.advice[0].severity, "informative");
}

// Single words do not decide: "No kernel panic" and "not tainted" name trouble but deny it, so
// they are Ok, while "Kernel tainted" is a Warning.
TEST(ScenarioDocument, ResultLinesGiveOutcomesByWhatTheySay) {
    const struct {
        const char* result;
        CheckOutcome outcome;
    } cases[] = {
        {"Not checked: event log (access denied)", CheckOutcome::NotChecked},
        {"No kernel panic or oops in the previous boot's log.", CheckOutcome::Ok},
        {"Every PCI device that needs a driver has one (6 devices).", CheckOutcome::Ok},
        {"Kernel not tainted.", CheckOutcome::Ok},
        {"Battery level: 85%", CheckOutcome::Ok},
        {"High CPU usage: 95%", CheckOutcome::Warning},
        {"2 kernel crash records (pstore).", CheckOutcome::Warning},
        {"Driver errors found in the last 7 days: 3", CheckOutcome::Warning},
        {"Kernel tainted: proprietary module loaded", CheckOutcome::Warning},
    };
    for (const auto& c : cases) EXPECT_EQ(scenarios::result_outcome(c.result), c.outcome) << c.result;
}

TEST(ScenarioDocument, ChecksValuesAndAdviceFromTheSummary) {
    const auto document = scenarios::scenario_document(
        "battery_problems", "Battery Problems",
        {"Battery level: 85%", "Not checked: battery report (powercfg could not be started)", "Battery health: degraded"},
        {"Plan a replacement."}, "Result:\n- Battery level: 85%\nCharge cycles: 412\n");
    // The id stops before the parenthesis, giving battery_report, but the reason keeps the whole
    // text after the prefix.
    ASSERT_EQ(document.checks.size(), 3U);
    EXPECT_EQ(document.checks[0].id, "battery_level");
    EXPECT_EQ(document.checks[1].id, "battery_report");
    EXPECT_EQ(document.checks[1].reason, "battery report (powercfg could not be started)");
    EXPECT_EQ(document.checks[2].outcome, CheckOutcome::Warning);
    // The results' values, then the printed lines that are no result line.
    ASSERT_EQ(document.values.size(), 3U);
    // The percent sign makes "85%" a measurement, split into the number 85 and its unit. The same
    // line printed under "Result:" must not add a second value.
    EXPECT_EQ(document.values[0].value, 85);
    EXPECT_EQ(document.values[0].unit, "%");
    EXPECT_EQ(document.values[2].name, "Charge cycles");
    ASSERT_EQ(document.advice.size(), 1U);
    EXPECT_EQ(document.advice[0].severity, "recommended");
}

}  // namespace
}  // namespace pexlo
