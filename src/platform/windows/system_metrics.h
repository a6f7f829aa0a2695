// The system-metrics facility through Win32: processor times, memory status, drives, interface counters,
// power status, the process table and the boot time.
#pragma once

#include <memory>

#include "platform/metrics.h"

namespace pexlo::platform::windows {

std::unique_ptr<Metrics> make_system_metrics();

}  // namespace pexlo::platform::windows
