// What the further checks of the scenario console program share: failure texts and the metrics figures
// they read. Internal to src/diagnostics/scenarios.
#pragma once

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/runners.h"
#include "probe/units.h"

namespace pexlo::scenarios::checks {

inline std::string failure_text(std::exception_ptr failure) {
    return probe::describe_failure(failure, {.name_silent_type = true});
}

// A probe of a further check that could not run: why, and what lets it run.
struct Unchecked {
    std::string reason;
    std::string advice;
};
inline Unchecked unchecked(std::string reason, std::string_view program = {}) {
    auto advice = how_to_let_it_run(reason, program);
    return {std::move(reason), std::move(advice)};
}
// A failed probe: its failure as the reason, after what it looked at when that is named.
inline Unchecked unchecked(std::exception_ptr failure, std::string_view what = {}) {
    const auto why = failure_text(failure);
    return unchecked(what.empty() ? why : fmt::format("{} ({})", what, why));
}

// The report item of a probe that could not run: its status "Not checked: {reason}", its message the
// advice.
inline ReportItem not_checked_item(std::string name, const Unchecked& why) {
    return {std::move(name), not_checked_text(why.reason), why.advice};
}

// A printing check that could not run tells it in one line, "Not checked: {reason} - {advice}". The full
// scan listens while it captures a check, so that it rates the item by what was recorded here rather than
// by reading the text back.
void note_not_checked(const Unchecked& why);
inline void say_not_checked(const Unchecked& why) {
    platform::say(fmt::format("{} - {}", not_checked_text(why.reason), why.advice));
    note_not_checked(why);
}

// Collects what note_not_checked records on this thread while it lives; the innermost listener hears.
class UncheckedListener {
  public:
    UncheckedListener();
    ~UncheckedListener();
    UncheckedListener(const UncheckedListener&) = delete;
    UncheckedListener& operator=(const UncheckedListener&) = delete;
    std::vector<Unchecked> take() { return std::move(heard_); }
    void hear(const Unchecked& why) { heard_.push_back(why); }

  private:
    std::vector<Unchecked> heard_;
    UncheckedListener* previous_;
};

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
