// A moment as the update scan prints it in local time ("2026-11-30 14:05").
#pragma once

#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace pexlo::testing_support {

inline std::string local_text(std::time_t moment) {
    const std::tm local = platform::local_time(moment);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

}  // namespace pexlo::testing_support
