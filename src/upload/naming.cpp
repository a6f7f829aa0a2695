/*
 * Produces the time stamps and cleaned names that uploads are labelled with. Clock readings pass
 * through local_time, which splits them into calendar fields and microseconds for UploadStamp::now
 * and iso_timestamp_now to format.
 */
#include "upload/naming.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <random>

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace pexlo::upload {
namespace {

using Clock = std::chrono::system_clock;

struct LocalTime {
    std::tm tm{};
    int microseconds = 0;
};

// floor rounds towards the past, so the microseconds stay within 0 to 999999 even for a time
// before the epoch.
LocalTime local_time(Clock::time_point when) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    LocalTime out;
    out.microseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(when - seconds).count());
    out.tm = fmt::localtime(Clock::to_time_t(seconds));  // thread-safe, unlike std::localtime
    return out;
}

// Both bounds are included. The engine is shared and seeded once, and the lock is needed because
// drawing a number changes its state.
int random_between(int low, int high) {
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<int>(low, high)(engine);
}

}  // namespace

UploadStamp UploadStamp::now() {
    const auto first = local_time(Clock::now());
    const auto second = local_time(Clock::now());
    UploadStamp stamp;
    stamp.timestamp =
        fmt::format("{:04}{:02}{:02}_{:02}{:02}{:02}", first.tm.tm_year + 1900, first.tm.tm_mon + 1,
                    first.tm.tm_mday, first.tm.tm_hour, first.tm.tm_min, first.tm.tm_sec);
    // Padding to six digits must come before the cut: 4567 microseconds become "004567" and then
    // "004", not "456".
    stamp.ms = fmt::format("{:06}", second.microseconds).substr(0, 3);
    stamp.rand = std::to_string(random_between(100, 999));
    return stamp;
}

std::string UploadStamp::joined() const {
    return timestamp + "_" + ms + "_" + rand;
}

std::string iso_timestamp_now() {
    const auto now = local_time(Clock::now());
    auto text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", now.tm.tm_year + 1900, now.tm.tm_mon + 1,
                            now.tm.tm_mday, now.tm.tm_hour, now.tm.tm_min, now.tm.tm_sec);
    // 123 microseconds are written as ".000123".
    if (now.microseconds != 0) text += fmt::format(".{:06}", now.microseconds);
    return text;
}

std::string computer_for_name(std::string_view computer) {
    std::string out(computer);
    for (auto& c : out) {
        if (c == ' ' || c == '-') c = '_';
    }
    return out;
}

std::string safe_remote_name(std::string_view name) {
    std::string out(name);
    for (auto& c : out) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fall below 0x20;
        // the cast keeps them out of the replacement.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
    }
    return out;
}

}  // namespace pexlo::upload
