// Four scenarios answered from Linux's own sources: the load, memory pressure and file systems of a slow
// system, the links, Wi-Fi, names and connectivity of the wireless one, systemd's record of the boot, and
// the battery of /sys/class/power_supply. Each prints the same heading, summary shape and details file as
// its Windows counterpart, which hands over to it on Linux.
#pragma once

#include "app/scenarios.h"

namespace pexlo::scenarios {

void linux_diagnose_slow_system(const app::Scenario& scenario);
void linux_diagnose_wireless_connectivity(const app::Scenario& scenario);
void linux_diagnose_slow_boot(const app::Scenario& scenario);
void linux_diagnose_battery_problems(const app::Scenario& scenario);

}  // namespace pexlo::scenarios
