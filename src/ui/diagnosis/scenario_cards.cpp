/*
 * Builds the card table on the first call and returns a reference to that one table afterwards.
 * The views point at string literals, so callers may keep the reference and the texts until the
 * program ends.
 */
#include "ui/diagnosis/scenario_cards.h"

namespace pexlo::ui {

const std::array<ScenarioCard, 7>& scenario_cards() {
    static const std::array<ScenarioCard, 7> cards = {{
        {"💻 Blue screen error", "blue_screen", "💻 Blue screen error"},
        {"🐢 Slow system", "slow_system", "🐢 Slow system"},
        {"📶 Wireless connectivity pr...", "wireless_connectivity", "📶 Wireless connectivity problems"},
        {"💻 Driver error", "driver_error", "💻 Driver error"},
        {"🛑 System not responding", "system_not_responding", "🛑 System not responding"},
        {"⏱️ Slow boot time", "slow_boot", "⏱️ Slow boot time"},
        {"🔋 Battery problems", "battery_problems", "🔋 Battery problems"},
    }};
    return cards;
}

}  // namespace pexlo::ui
