// The environment the window hands to the engine child on top of its own.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pexlo::runs {

// PEXLO_CONFIG_FILE (the found server configuration, else empty), PEXLO_AUTO_UPLOAD ("1" when uploads
// are allowed) and PEXLO_OPEN_REPORT (from the setting open_report_after_scan), read afresh.
std::vector<std::pair<std::string, std::string>> engine_environment();

// Whether the engine child may upload its report. The window asks the upload gate here.
bool engine_may_upload();

}  // namespace pexlo::runs
