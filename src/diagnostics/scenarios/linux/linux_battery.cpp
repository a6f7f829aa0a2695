// Battery problems on Linux: each battery of /sys/class/power_supply with its level, state, wear, cycle
// count, the time its charge lasts at the present draw and its temperature, and the power profile
// (power-profiles-daemon, else the firmware's platform profile). The limits of the level and the wear
// are the Windows scenario's; a battery at 50 °C or more is hot (cells are rated for charging up to
// about 45 °C).
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/linux/power_sources.h"
#include "diagnostics/scenarios/linux/system_record.h"
#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::scenarios::linux_battery {

using components::Unchecked;
using components::linux_power::BatteryReading;
using components::linux_tools::run_tool;
using linux_system_record::LinuxRun;
using linux_system_record::tool_failed;
using linux_system_record::tool_text;

// Takes the power supplies once and sends them down one of three paths: unreadable, no battery, or
// one or more batteries. In the last case one_battery turns a reading into detail lines, results
// and problems, then power_profile and memory_users add what bears on how long a charge lasts. The
// functions share a LinuxRun, which gathers details for the saved file apart from the results and
// recommendations printed at the end. The closing verdict reads that same object, so it has to
// come after the battery and profile checks.
constexpr double HOT_BATTERY = 50;
// Also the stem of a second path: power_profile appends "_choices" to it to read the list of
// profiles the firmware offers.
constexpr const char* PLATFORM_PROFILE = "/sys/firmware/acpi/platform_profile";
constexpr std::string_view POWER_SAVER_ADVICE =
    "Consider the power-saver profile to make the charge last (powerprofilesctl set power-saver)";

// Whole minutes, rounded down: 5430 seconds gives "90 minutes", and less than a minute gives "0
// minutes".
std::string minutes(long long seconds) {
    return fmt::format("{} minutes", seconds / 60);
}

// The battery's own temperature in °C: sysfs writes tenths of a degree.
std::optional<double> temperature(const std::string& name) {
    // A name such as BAT0 leads to /sys/class/power_supply/BAT0/temp. Text that does not parse as
    // a number leaves the temperature unknown rather than 0, so the caller prints "not reported"
    // and skips the heat check.
    const auto value = platform::parse_number(platform::machine_text(
        platform::machine_path(components::linux_power::POWER_SUPPLY_FOLDER, name) + "/temp"));
    if (!value) return std::nullopt;
    // A reading of 315 becomes 31.5 °C.
    return *value / 10;
}

// While charging, the time to the last full charge at the present rate.
std::optional<long long> seconds_to_full(const BatteryReading& battery) {
    // The rate must be above zero because it is the divisor below, and a full charge not above the
    // present one would give a time of zero or less. The status check matters because a rate alone
    // does not tell here whether the battery is filling or draining.
    if (!probe::iequals(battery.status, "Charging") || !battery.now || !battery.full || !battery.rate ||
        *battery.rate <= 0 || *battery.full <= *battery.now) {
        return std::nullopt;
    }
    // Charge over rate is in hours whether the pair is µWh and µW or µAh and µA, so the unit does
    // not matter. With 30000000 now, 50000000 full and a rate of 20000000 this is 1 hour, 3600
    // seconds, shown as "60 minutes".
    return std::llround((*battery.full - *battery.now) / *battery.rate * 3600);
}

// plugged: whether mains power feeds the machine, told after the first battery's level only.
void one_battery(LinuxRun& run, const BatteryReading& battery, std::optional<bool> plugged, bool named,
                 bool first) {
    // With several batteries the lines start with the battery's name, as in "BAT0: Battery level:
    // 80%"; a single battery gets no prefix.
    const auto prefix = named ? battery.name + ": " : std::string();
    // Drivers report either charge or energy, and the one flag picks the unit for now, full and
    // design here and for the draw (µA or µW) below. The figures are printed as they were
    // reported, without conversion.
    const auto unit = battery.charge_units ? "µAh" : "µWh";
    const auto figure = [](const std::optional<double>& value) {
        return value ? probe::plain_number(*value) : std::string("not reported");
    };
    const auto celsius = temperature(battery.name);
    // The raw figures go into the details before anything is judged, and a missing one is written
    // as "not reported", so the saved file shows what the verdicts below rest on.
    run.detail_group({
        fmt::format("Battery {} (/sys/class/power_supply/{}):", battery.name, battery.name),
        "Manufacturer: " +
            (battery.manufacturer.empty() ? std::string("not reported") : battery.manufacturer),
        "Model: " + (battery.model.empty() ? std::string("not reported") : battery.model),
        "Technology: " + (battery.technology.empty() ? std::string("not reported") : battery.technology),
        "Status: " + (battery.status.empty() ? std::string("not reported") : battery.status),
        "Level: " +
            (battery.percent ? probe::plain_number(*battery.percent) + "%" : std::string("not reported")),
        fmt::format("Charge Now / Full / Design ({}): {} / {} / {}", unit, figure(battery.now),
                    figure(battery.full), figure(battery.design)),
        fmt::format("Draw ({}): {}", battery.charge_units ? "µA" : "µW", figure(battery.rate)),
        "Cycle Count: " +
            (battery.cycle_count ? std::to_string(*battery.cycle_count) : std::string("not reported")),
        "Temperature: " + (celsius ? fmt::format("{:.1f}°C", *celsius) : std::string("not reported")),
    });

    if (battery.percent) {
        const auto percent = *battery.percent;
        run.results.push_back(prefix + "Battery level: " + probe::plain_number(percent) + "%");
        // The branches run from the lowest limit up, so one level gets at most one message: 9% is
        // critical, 10% is low, 20% can get the power-saver advice and 50% gets none. The two
        // problems are raised even while mains power is connected.
        if (percent < 10) {
            run.problem(prefix + "Critical battery level detected!",
                        "Charge immediately to prevent data loss.");
        } else if (percent < 20) {
            run.problem(prefix + "Low battery level.", "Connect to power source soon.");
        } else if (percent < 50 && plugged == false) {
            // Comparing the optional with false holds only when mains power is known to be absent;
            // an unknown state gives no advice.
            run.advise(std::string(POWER_SAVER_ADVICE));
        }
    } else {
        // The reason found while reading the battery is preferred, and the general wording stands
        // in when there was none.
        run.not_checked(prefix + "battery level",
                        battery.unreadable.value_or(Unchecked{
                            fmt::format("{} reports neither its capacity nor its charge", battery.name),
                            "The battery's driver does not report it; cat /sys/class/power_supply/" +
                                battery.name + "/uevent shows what it does report"}));
    }
    // Mains power belongs to the machine, not to a battery, so it is told once, and left out when
    // its state is unknown.
    if (first && plugged)
        run.results.emplace_back(*plugged ? "Power adapter: Connected" : "Power adapter: Disconnected");
    if (!battery.status.empty()) run.results.push_back(prefix + "Battery state: " + battery.status);
    if (const auto left = battery.seconds_left())
        run.results.push_back(prefix + "Estimated time remaining: " + minutes(*left));
    if (const auto to_full = seconds_to_full(battery))
        run.results.push_back(prefix + "Estimated time to full charge: " + minutes(*to_full));

    if (const auto health = battery.health_percent()) {
        run.results.push_back(
            fmt::format("{}Battery health: {:.1f}% (wear {:.1f}%)", prefix, *health, 100 - *health));
        // A health of exactly 50% counts as degraded and exactly 75% raises no problem. At 62.5%
        // the line above reads "62.5% (wear 37.5%)" and this gives the degraded message.
        if (*health < 50) {
            run.problem(prefix + "Poor battery health detected.", "Consider replacing the battery.");
        } else if (*health < 75) {
            run.problem(prefix + "Degraded battery health.",
                        "Monitor battery performance and consider replacement.");
        }
    } else {
        run.not_checked(
            prefix + "battery health",
            Unchecked{
                fmt::format("{} does not report its last full charge and its design capacity", battery.name),
                "The battery's driver does not report them; the maker's tools may show the wear"});
    }
    // Drivers without a counter report 0.
    if (battery.cycle_count && *battery.cycle_count > 0)
        run.results.push_back(fmt::format("{}Charge cycles: {}", prefix, *battery.cycle_count));
    if (celsius) {
        run.results.push_back(fmt::format("{}Battery temperature: {:.1f}°C", prefix, *celsius));
        // The limit itself counts as hot, so 50.0 °C raises the problem.
        if (*celsius >= HOT_BATTERY) {
            run.problem(fmt::format("{}Battery is hot ({:.1f}°C).", prefix, *celsius),
                        "Let the computer cool down and keep its vents free; heat wears the battery faster");
        }
    }
}

// The source completes the sentence, as in "Active platform profile: balanced." Case is ignored
// for the comparison, while the profile is printed as it was reported.
void judge_profile(LinuxRun& run, const std::string& profile, const std::string& source) {
    const auto lowered = probe::lower(profile);
    if (lowered == "performance") {
        run.results.push_back(fmt::format("Performance {} active.", source));
        // The performance profile gives advice rather than a problem, since it is a setting and
        // not a fault of the battery.
        run.advise(
            "Consider the balanced or power-saver profile for better battery life (powerprofilesctl set "
            "balanced)");
    } else if (lowered == "power-saver" || lowered == "low-power" || lowered == "quiet" ||
               lowered == "cool") {
        // The daemon calls its saving profile "power-saver", while the firmware's platform profile
        // uses names such as "low-power", "quiet" and "cool"; they are treated alike.
        run.results.push_back(fmt::format("Power saver mode active ({} {}).", source, profile));
    } else {
        run.results.push_back(fmt::format("Active {}: {}.", source, profile));
    }
}

// power-profiles-daemon's profile, which the desktop shows and sets; else the firmware's own.
void power_profile(LinuxRun& run) {
    // Both sources are asked before either is judged, so the details show the two side by side
    // even when the daemon's answer settles the result.
    const auto daemon = run_tool({"powerprofilesctl", "get"}, "power-profiles-daemon");
    const auto firmware = platform::read_machine_file(PLATFORM_PROFILE);
    const auto choices = platform::machine_text(std::string(PLATFORM_PROFILE) + "_choices");
    run.detail_group({"Power Profile (powerprofilesctl get):", tool_text(daemon)});
    run.detail_group(
        {std::string("Platform Profile (") + PLATFORM_PROFILE + "):",
         firmware.ok() ? probe::trim(firmware.text) + (choices.empty() ? "" : " (choices: " + choices + ")")
                       : "Not available: " + firmware.error_text});
    // The daemon's answer counts when the command ran, exited with 0 and printed something;
    // otherwise the firmware's profile is tried.
    if (daemon.done && daemon.done->exit_code == 0 && !probe::trim(daemon.done->out).empty()) {
        judge_profile(run, probe::trim(daemon.done->out), "power profile");
        return;
    }
    if (firmware.ok() && !probe::trim(firmware.text).empty()) {
        judge_profile(run, probe::trim(firmware.text), "platform profile");
        return;
    }
    // Neither told: the daemon's reason, unless the firmware's file exists and could not be read.
    if (firmware.status != platform::FileRead::Status::NotFound) {
        run.not_checked("power profile", components::file_unreadable(firmware));
    } else if (!daemon.done) {
        // The daemon's reason is used in this branch because the command gave no result at all;
        // when it did run, the branch below builds the reason from that result.
        run.not_checked(
            "power profile",
            Unchecked{fmt::format("the firmware offers no platform profile and {}", daemon.unchecked.reason),
                      daemon.unchecked.advice});
    } else {
        run.not_checked("power profile", tool_failed("powerprofilesctl", *daemon.done));
    }
}

// Writes to the details alone, so neither a long list nor a failure here changes the results or
// the verdict.
void memory_users(LinuxRun& run) {
    run.detail("Top Memory-Using Processes (affects battery life):");
    auto* metrics = platform::host().metrics();
    // A missing metrics facility is turned into a failed result of the same type, so the check
    // below handles both cases.
    const auto processes =
        metrics ? metrics->processes(std::chrono::milliseconds(0))
                : platform::MetricResult<std::vector<platform::ProcessInfo>>(
                      platform::metric_failure("the system-metrics facility is not available"));
    if (!processes) {
        run.detail_group({"Unable to retrieve process information: " + processes.reason()});
        return;
    }
    std::vector<platform::ProcessInfo> sorted;
    for (const auto& process : *processes) {
        // The sort and the printing both dereference rss, so processes without a figure have to be
        // dropped first.
        if (process.rss) sorted.push_back(process);
    }
    // Processes of equal size keep the order in which they were listed.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return *a.rss > *b.rss; });
    // Stops at ten, or sooner when fewer processes have a figure; an empty list prints nothing.
    for (std::size_t i = 0; i < std::min<std::size_t>(sorted.size(), 10); ++i)
        run.detail(fmt::format("{} (PID {}): {} GB", sorted[i].name, sorted[i].pid,
                               gigabytes(static_cast<double>(*sorted[i].rss))));
    run.detail("");
}

}  // namespace pexlo::scenarios::linux_battery

namespace pexlo::scenarios {

void linux_diagnose_battery_problems(const app::Scenario& scenario) {
    using namespace linux_battery;
    print_heading(scenario.heading_title);
    LinuxRun run;
    // The assignment replaces the whole list, so it has to come before the first detail group.
    run.details = {"=== Battery Problems Technical Details ===", ""};
    const auto supplies = components::linux_power::read_power_supplies();
    run.detail_group({"Power Supplies (/sys/class/power_supply):",
                      supplies.unchecked       ? "Not checked: " + supplies.unchecked->reason
                      : supplies.names.empty() ? std::string("None")
                                               : probe::join(supplies.names, ", ")});
    // True means the supplies were read and hold at least one battery; false covers both an
    // unreadable folder and a machine without one, which the verdict below tells apart.
    const bool present = !supplies.unchecked && !supplies.batteries.empty();
    if (supplies.unchecked) {
        run.not_checked("battery", *supplies.unchecked);
    } else if (supplies.batteries.empty()) {
        run.results.emplace_back("No battery detected (desktop computer or battery not recognized).");
    } else {
        const auto plugged = supplies.plugged();
        const bool named = supplies.batteries.size() > 1;
        // The loop binds references into the vector, so comparing addresses finds the first
        // battery; iterating over copies would break that test.
        for (const auto& battery : supplies.batteries)
            one_battery(run, battery, plugged, named, &battery == &supplies.batteries.front());
        // The profile only matters for how long a charge lasts.
        power_profile(run);
        memory_users(run);
    }
    save_details(scenario.details_file, run.details);

    // A battery that could not be read is neither present nor absent: it gets no verdict of its own.
    if (!supplies.unchecked && !present && run.recommendations.empty()) {
        // Needs a successful read that found no battery, so a failed read does not end up as "No
        // battery present".
        run.advise("No battery present - battery checks do not apply to this system.");
    } else if (present && !run.problem_found) {
        // "Functioning normally" needs every probe to have run.
        if (!run.unchecked) run.recommendations.emplace_back("Battery appears to be functioning normally.");
        run.advise("Keep battery healthy by avoiding deep discharges.");
        run.advise("Use the power-saver profile when needed (powerprofilesctl set power-saver).");
        // The front battery exists here because present requires a list that is not empty; with
        // several batteries the command names the first one as an example.
        run.advise(fmt::format("See the battery's own figures with cat /sys/class/power_supply/{}/uevent.",
                               supplies.batteries.front().name));
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
