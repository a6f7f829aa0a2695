// The scan data document of one engine run, made from its ScanData.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"
#include "probe/scan_document.h"

namespace pexlo::engine {

// Scan type "full" gives kind full_scan, "scenario" kind scenario, any other a component document.
// Every scalar of the system, performance, network and hardware sections is a value; the security
// rows, the network's status rows and the hardware diagnostics are checks; drivers, software, disks and
// the battery are the inventory (devices, startup programs, problem devices and critical events are no
// part of the engine's sections, so they are null: not collected).
// `components` are the keys that ran (nullptr: all); a list whose component did not run is null.
probe::ScanDocument engine_document(const ScanData& data, std::string_view scan_type, std::string_view title,
                                    const std::vector<std::string>* components = nullptr);

// What a check's status word of the engine's sections means: "Passed", "Enabled", "Connected" are ok;
// "Error", "Failed", "Disabled" errors; "Not checked: ..." and "Skipped: ..." not checked; any other
// word ("Warning", "Unknown", "Not Found") is worth a look.
probe::CheckOutcome engine_outcome(std::string_view status);

// The history's scan type of an engine run ("Full System Scan", ...).
std::string engine_document_title(std::string_view scan_type);

}  // namespace pexlo::engine
