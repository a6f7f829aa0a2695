// The component diagnostics as a console program: the menu, the scan of all components and the quick
// checks it runs (one verdict per component), all read from the catalogue.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <utility>

namespace pexlo::components {

// (status word, details) of one component: its quick check; ("Error", "Invalid option") for an option
// without a row. Never throws.
std::pair<std::string, std::string> run_diagnostic_silent(std::string_view option, std::string_view component_name);

// Prints the scan of all components: progress bar, timing, one verdict per component, recommendations.
void run_scan_all();

// The interactive menu over the given input; returns the exit code (0 on "0", at the end of the input,
// and on other systems after saying the tool is for Windows).
int components_menu(std::istream& in);

}  // namespace pexlo::components
