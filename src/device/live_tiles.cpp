/*
 * Takes one reading of load, memory, system drive, uptime and battery and formats it for the
 * tiles. Each figure is read on its own: a failed one leaves its tile empty and adds its reason to
 * the shared failure text, and the others still go through. Without a metrics facility nothing is
 * read and the failure text says so.
 */
#include "device/live_tiles.h"

#include <fmt/format.h>

#include "device/format.h"

namespace pexlo::device {

namespace {

// Two to the power of 30, so 8589934592 bytes show as "8.0 GB".
constexpr double GB = 1073741824.0;

// Joins several failures into one line, as in "CPU: reason; memory: reason".
void note(LiveFigures& figures, const std::string& what, const std::string& reason) {
    if (!figures.failure.empty()) figures.failure += "; ";
    figures.failure += what + ": " + reason;
}

std::string battery_detail(const platform::Battery& battery) {
    if (battery.power_plugged.value_or(false))
        return battery.percent >= 99 ? "Fully charged" : "Plugged in, charging";
    // The time is shown only when the power state is known and the estimate is not negative: 9900
    // seconds give "On battery · 2h 45m left".
    if (battery.power_plugged.has_value() && battery.seconds_left >= 0)
        return "On battery · " + duration_text(battery.seconds_left) + " left";
    return "On battery";
}

}  // namespace

std::string system_drive(platform::Host& host) {
    if (host.os() != platform::OsKind::Windows) return "/";
    auto drive = host.env("SystemDrive").value_or("");
    if (drive.empty()) drive = "C:";
    // The backslash is needed because a bare "C:" means the current folder of that drive, not its
    // root.
    return drive + "\\";
}

LiveFigures read_live_figures(platform::Host& host, const DeviceSummary* summary, double now) {
    LiveFigures figures;
    auto* metrics = host.metrics();
    if (!metrics) {
        figures.failure = "no system-metrics facility on this platform";
        return figures;
    }
    if (const auto load = metrics->cpu_percent_since_last_call()) {
        // The figures passed in below are 0 without a summary, but that 0 is just there to avoid
        // reading through a null pointer; "?" is what shows.
        const auto count = [&](int value) { return summary ? std::to_string(value) : std::string("?"); };
        figures.cpu = TileFigures{*load, fmt::format("{:.0f}%", *load),
                                  count(summary ? summary->cores : 0) + " cores · " +
                                      count(summary ? summary->threads : 0) + " threads"};
    } else {
        note(figures, "CPU", load.reason());
    }
    if (const auto memory = metrics->virtual_memory()) {
        figures.memory = TileFigures{memory->percent, fmt::format("{:.0f}%", memory->percent),
                                     fmt::format("{:.1f} GB of {:.1f} GB in use", memory->used / GB,
                                                 memory->total / GB)};
    } else {
        note(figures, "memory", memory.reason());
    }
    const auto drive = system_drive(host);
    if (const auto usage = metrics->disk_usage(drive)) {
        auto shown = drive;
        // "C:\" is shown as "C:", while "/" stays as it is.
        if (shown.size() > 1 && shown.back() == '\\') shown.pop_back();
        figures.disk = TileFigures{usage->percent, fmt::format("{:.0f}%", usage->percent),
                                   fmt::format("{:.0f} GB free of {:.0f} GB ({})", usage->free / GB,
                                               usage->total / GB, shown)};
    } else {
        note(figures, "system drive", usage.reason());
    }
    // Tested first so that a clock set back cannot produce a negative uptime.
    if (const auto boot = metrics->boot_time(); boot && now < *boot) {
        note(figures, "uptime", "the boot time is later than the system clock");
    } else if (boot) {
        figures.uptime = TileFigures{std::nullopt, duration_text(static_cast<std::int64_t>(now - *boot)),
                                     "Since last restart"};
    } else {
        note(figures, "uptime", boot.reason());
    }
    if (const auto battery = metrics->sensors_battery()) {
        figures.battery = TileFigures{battery->percent, fmt::format("{:.0f}%", battery->percent),
                                      battery_detail(*battery)};
    } else if (battery.failed()) {
        note(figures, "battery", battery.reason());
    }
    return figures;
}

// The narrower limit is tested first in both branches: a battery at 10 meets both tests and must
// turn red, not amber. The scale is reversed for the battery, where low is bad.
std::string tile_bar_color(bool battery, int percent) {
    if (battery) {
        if (percent <= 15) return "#dc3545";
        if (percent <= 30) return "#f0ad4e";
        return "#28a745";
    }
    if (percent >= 90) return "#dc3545";
    if (percent >= 75) return "#f0ad4e";
    return "#0053b3";
}

}  // namespace pexlo::device
