/*
 * Waits before a retry, through a replaceable function when one is set.
 */
#include <mutex>
#include <thread>

#include "upload/transfer.h"

namespace pexlo::upload {
namespace {

std::mutex sleep_mutex;
SleepFunction& sleep_slot() {
    static SleepFunction slot;
    return slot;
}

}  // namespace

void sleep_before_retry(std::chrono::milliseconds duration) {
    SleepFunction sleep;
    {
        // The lock covers the copy alone, so a long wait does not block set_retry_sleep.
        std::lock_guard lock(sleep_mutex);
        sleep = sleep_slot();
    }
    if (sleep) {
        sleep(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

SleepFunction set_retry_sleep(SleepFunction sleep) {
    std::lock_guard lock(sleep_mutex);
    // Returned so the caller can put it back later.
    auto previous = std::move(sleep_slot());
    sleep_slot() = std::move(sleep);
    return previous;
}

}  // namespace pexlo::upload
