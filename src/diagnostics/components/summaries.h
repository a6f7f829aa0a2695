// The Result / Recommendations summary of a component's captured output, as a rich-text (HTML)
// fragment: a parser per component key with its own thresholds. Pure: a function of the text alone.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::components {

// Never throws. An unknown key, or any failure while reading a known key's text, gives the escaped text
// itself with a closing recommendation.
std::string format_diagnostic_output(std::string_view component_type, std::string_view raw_output);

}  // namespace pexlo::components
