#include "engine/report/data_tabs.h"

namespace pexlo::engine::report {

// The data panels are filled in by the data-tab renderers; until then they stay empty.
std::string system_tab(const ScanData&) { return {}; }
std::string security_tab(const ScanData&) { return {}; }
std::string hardware_tab(const ScanData&) { return {}; }
std::string drivers_tab(const ScanData&) { return {}; }
std::string software_tab(const ScanData&) { return {}; }
std::string processes_tab(const ScanData&) { return {}; }

}  // namespace pexlo::engine::report
