/*
 * Maps a text key to the diagnostic function that handles it, by scanning a small constant table
 * from top to bottom.
 */
#include "diagnostics/scenarios/scenarios.h"

#include <array>
#include <utility>

namespace pexlo::scenarios {

Diagnostic find_diagnostic(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, Diagnostic>, 7> DIAGNOSTICS = {{
        {"blue_screen", &diagnose_blue_screen},
        {"slow_system", &diagnose_slow_system},
        {"wireless_connectivity", &diagnose_wireless_connectivity},
        {"driver_error", &diagnose_driver_errors},
        {"system_not_responding", &diagnose_system_not_responding},
        {"slow_boot", &diagnose_slow_boot},
        {"battery_problems", &diagnose_battery_problems},
    }};
    for (const auto& [name, diagnostic] : DIAGNOSTICS) {
        if (name == key) return diagnostic;
    }
    // The match is exact and case-sensitive; an unknown or empty key ends here, so callers must
    // test for null.
    return nullptr;
}

}  // namespace pexlo::scenarios
