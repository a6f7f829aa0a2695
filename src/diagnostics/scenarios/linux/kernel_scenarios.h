// The blue-screen, driver-error and not-responding scenarios on Linux: the same heading, details file,
// "Result:" and "Recommendation:" as on Windows, answered from the kernel's own reports.
#pragma once

#include "app/scenarios.h"

namespace pexlo::scenarios {

void diagnose_blue_screen_on_linux(const app::Scenario& scenario);
void diagnose_driver_errors_on_linux(const app::Scenario& scenario);
void diagnose_not_responding_on_linux(const app::Scenario& scenario);

}  // namespace pexlo::scenarios
