#include "platform/local_time.h"

#include <mutex>

namespace pexlo::platform {
namespace {
// tzset() and the tzname table are process-wide state of the C runtime.
std::mutex tz_mutex;
}  // namespace

std::tm local_time(std::time_t moment) {
    std::tm out{};
#if defined(_WIN32)
    localtime_s(&out, &moment);
#else
    localtime_r(&moment, &out);
#endif
    return out;
}

std::string standard_timezone_name() {
    std::lock_guard lock(tz_mutex);
#if defined(_WIN32)
    _tzset();
    const char* name = _tzname[0];
#else
    tzset();
    const char* name = tzname[0];
#endif
    return name != nullptr ? std::string(name) : std::string();
}

}  // namespace pexlo::platform
