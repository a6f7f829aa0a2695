// The lists a full scan collects for the scan data document only (the report's tabs do not show them):
// the programs that start with the session, the devices and those that report a problem, the critical
// events of the last week.
#pragma once

#include "engine/scan_data.h"

namespace pexlo::engine {

// {"startup_programs": [{"name", "command", "location"}], "problem_devices": [{"name", "id", "problem"}],
// "devices": [{"name", "id", "class", "status"}], "critical_events": [{"time", "source", "event_id",
// "message"}]}, each null where the list could not be read or has no source on this system, so that it
// counts as not collected rather than as empty.
Json collect_inventory_lists();

// The key under which the pipeline keeps them in the ScanData of a full scan.
inline constexpr const char* INVENTORY_LISTS_KEY = "inventory_lists";

}  // namespace pexlo::engine
