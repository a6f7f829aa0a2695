#include <stdexcept>

#include "diagnostics/scenarios/scenarios.h"

namespace pexlo::scenarios {

// Placeholder until the scenario is built.
void diagnose_wireless_connectivity() {
    throw std::logic_error("this scenario is not built yet");
}

}  // namespace pexlo::scenarios
