#include "engine/report/report.h"

namespace pexlo::engine {

std::string generate_html_report(const ScanData&, std::string_view, const std::vector<std::string>*) {
    return "<!DOCTYPE html>\n";
}

Json escape_for_html(const Json& value) { return value; }

}  // namespace pexlo::engine
