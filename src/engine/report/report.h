// The engine's self-contained, tabbed HTML report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"

namespace pexlo::engine {

// The whole document. The selected components are accepted and not used: every report has all tabs.
std::string generate_html_report(const ScanData& data, std::string_view scan_type = "full",
                                 const std::vector<std::string>* selected_components = nullptr);

// An escaped copy of any ScanData value: texts HTML-escaped, numbers, booleans and null unchanged.
Json escape_for_html(const Json& value);

}  // namespace pexlo::engine
