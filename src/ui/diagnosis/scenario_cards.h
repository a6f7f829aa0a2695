// The seven problem scenarios of the System Diagnosis page, in card order.
#pragma once

#include <array>
#include <string_view>

namespace pexlo::ui {

struct ScenarioCard {
    std::string_view label;  // what the card shows (the third is cut short in the text itself)
    std::string_view key;    // scenario key
    std::string_view name;   // full name for the flow, the result dialog, the report and the history
};

const std::array<ScenarioCard, 7>& scenario_cards();

}  // namespace pexlo::ui
