// What the further checks of the scenario console program share: failure texts and the metrics figures
// they read. Internal to src/diagnostics/scenarios.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/host.h"
#include "probe/runners.h"
#include "probe/units.h"

namespace pexlo::scenarios::checks {

inline std::string failure_text(std::exception_ptr failure) {
    return probe::describe_failure(failure, {.name_silent_type = true});
}

// A load or usage percentage as the metrics facility gives it, with one decimal.
inline std::string percent(double value) {
    return probe::one_decimal(value);
}

template <typename T>
T value_of(platform::MetricResult<T> result, std::string_view what) {
    if (!result.has_value()) throw std::runtime_error(fmt::format("{}: {}", what, result.reason()));
    return std::move(result).value();
}

inline double cpu_over_one_second() {
    return value_of(metrics_facility().cpu_percent(std::chrono::seconds(1)), "processor load");
}

inline double memory_percent() {
    return value_of(metrics_facility().virtual_memory(), "memory").percent;
}

inline double current_drive_percent() {
    const auto root = platform::path_to_utf8(platform::host().current_drive_root());
    return value_of(metrics_facility().disk_usage(root), "disk usage").percent;
}

inline bool is_windows_host() {
    return platform::host().os() == platform::OsKind::Windows;
}

}  // namespace pexlo::scenarios::checks
