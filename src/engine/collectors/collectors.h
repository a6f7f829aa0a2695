// The nine collectors of a scan. Each takes no argument and returns its section; each catches its own
// probe failures.
#pragma once

#include "engine/scan_data.h"

namespace pexlo::engine {

Json get_system_info();
Json get_performance_metrics();
Json get_network_info();
Json get_security_info();
Json get_hardware_info();
Json get_drivers_info();
Json get_installed_software();
Json get_processes_info();
Json get_hardware_diagnostics();

}  // namespace pexlo::engine
