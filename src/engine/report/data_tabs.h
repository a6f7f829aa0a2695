// Inner HTML of the six data panels. Each reads its section with fallbacks, from already escaped data.
#pragma once

#include <string>

#include "engine/scan_data.h"

namespace pexlo::engine::report {

std::string system_tab(const ScanData& escaped);
std::string security_tab(const ScanData& escaped);
std::string hardware_tab(const ScanData& escaped);
std::string drivers_tab(const ScanData& escaped);
std::string software_tab(const ScanData& escaped);
std::string processes_tab(const ScanData& escaped);

}  // namespace pexlo::engine::report
