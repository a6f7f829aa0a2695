// The lists a full scan collects for the scan data document only (the report's tabs do not show them):
// the programs that start with the session and the devices that report a problem.
#pragma once

#include "engine/scan_data.h"

namespace pexlo::engine {

// {"startup_programs": [{"name", "command", "location"}] or null, "problem_devices": [{"name", "id",
// "problem"}] or null}: null where the list could not be read or has no source on this system, so that
// it counts as not collected rather than as empty.
Json collect_inventory_lists();

// The key under which the pipeline keeps them in the ScanData of a full scan.
inline constexpr const char* INVENTORY_LISTS_KEY = "inventory_lists";

}  // namespace pexlo::engine
