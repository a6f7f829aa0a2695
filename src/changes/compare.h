// What changed between two scan data documents of one kind: the inventory lists, disk health and free
// space, the battery and the outcome of every check. Pure: the documents come in, the differences go
// out, nothing is read from the machine.
//
// A list or field that one document does not carry (null, missing, another shape) is never read as
// "everything was removed": it is named among what could not be compared instead.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "probe/json.h"

namespace pexlo::changes {

using probe::Json;

// The areas in the order a comparison lists them.
enum class Area { Devices, Drivers, Software, StartupPrograms, ProblemDevices, Disks, Battery, CriticalEvents, Checks };

// "Devices", "Startup programs", ...
std::string_view area_title(Area area);

struct Difference {
    Area area;
    // "added", "removed", "updated", "new", "gone" or "changed".
    std::string change;
    // What changed, for a person: "Intel Wi-Fi 6 AX201: 22.80.0 → 22.190.0".
    std::string text;

    bool operator==(const Difference&) const = default;
};

struct Comparison {
    // Empty when nothing was compared at all (see not_compared).
    std::vector<Difference> differences;
    // What could not be compared and why: "Drivers: not collected in the older scan".
    std::vector<std::string> not_compared;
    // True when the two documents describe different machines (they are compared all the same).
    bool different_machines = false;
};

// The older document first. Documents of different kinds (a full scan and a component check) are not
// compared: one not_compared line says so.
Comparison compare_scans(const Json& older, const Json& newer);

// True when both documents name the same computer: the same system and serial number, or without
// serial numbers the same computer name.
bool same_machine(const Json& a, const Json& b);

// Free space that moved by less than this (or by less than 1 % of the disk) is everyday churn.
inline constexpr double FREE_SPACE_STEP_BYTES = 1024.0 * 1024.0 * 1024.0;
// Battery wear that moved by less than this many points is measurement noise.
inline constexpr double WEAR_STEP_POINTS = 1.0;

}  // namespace pexlo::changes
