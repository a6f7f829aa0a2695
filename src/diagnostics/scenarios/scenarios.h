// The seven problem scenarios. Each prints its summary through say() and writes its details file into
// the working directory; a failure that ends a scenario is thrown to the caller.
#pragma once

#include <string_view>

namespace pexlo::scenarios {

void diagnose_blue_screen();
void diagnose_slow_system();
void diagnose_wireless_connectivity();
void diagnose_driver_errors();
void diagnose_slow_boot();
void diagnose_battery_problems();
void diagnose_system_not_responding();

using Diagnostic = void (*)();

// The diagnostic of a scenario key ("blue_screen", ...); nullptr for any other text.
Diagnostic find_diagnostic(std::string_view key);

}  // namespace pexlo::scenarios
