// Local time and time-zone names as the C runtime reports them.
#pragma once

#include <ctime>
#include <string>

namespace pexlo::platform {

// The broken-down local time of a moment.
std::tm local_time(std::time_t moment);

// The name of the local time zone's standard time ("CET", "W. Europe Standard Time"); empty when unknown.
std::string standard_timezone_name();

}  // namespace pexlo::platform
