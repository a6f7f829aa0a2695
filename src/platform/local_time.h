// Local time and time-zone names as the C runtime reports them.
#pragma once

#include <ctime>
#include <string>

namespace pexlo::platform {

// The broken-down local time of a moment.
std::tm local_time(std::time_t moment);

// A moment's local time as strftime writes it with the pattern ("%Y-%m-%d %H:%M:%S").
inline std::string local_time_text(std::time_t moment, const char* pattern) {
    const std::tm local = local_time(moment);
    char text[64] = {};
    std::strftime(text, sizeof text, pattern, &local);
    return text;
}

// The name of the local time zone's standard time ("CET", "W. Europe Standard Time"); empty when unknown.
std::string standard_timezone_name();

}  // namespace pexlo::platform
