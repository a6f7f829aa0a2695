// Battery problems: charge, wear, the active power plan and heat, and the battery report that Windows
// writes into the reports folder.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/engine_protocol.h"
#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/host.h"
#include "probe/text.h"
#include "probe/units.h"

namespace pexlo::scenarios {
namespace {

// Six properties are selected, and PowerShell prints objects with more than four properties as a
// list of "Name : value" lines. capacity_from depends on that layout; with four or fewer the
// output would be a table and no capacity could be read.
constexpr const char* WMI_BATTERY_COMMAND =
    "powershell -NoProfile \"Get-CimInstance Win32_Battery | Select-Object Name, BatteryStatus, "
    "EstimatedChargeRemaining, DesignCapacity, FullChargeCapacity, Chemistry\"";
constexpr const char* TOP_MEMORY_COMMAND =
    "powershell -NoProfile \"Get-CimInstance Win32_Process | Sort-Object WorkingSetSize -Descending | "
    "Select-Object -First 10 Name, WorkingSetSize\"";

// powercfg may leave the previous report in place when it fails; only a file this fresh is its answer.
constexpr auto REPORT_FRESHNESS = std::chrono::seconds(2);


// Looks only at the start of the text, so output that mentions an error further on still counts as
// an answer.
bool is_error(std::string_view text) {
    return text.rfind("Error", 0) == 0;
}

// The value between the first and the second colon of the first line naming the property, as a whole
// number; none when that is not a number (WMI leaves many batteries' capacities empty).
std::optional<long long> capacity_from(std::string_view listing, std::string_view property) {
    // "DesignCapacity : 50000" gives 50000. A line that names the property but has no colon is
    // passed over; the first one with a colon decides, even if its value is unusable.
    for (const auto line : probe::split_lines(listing)) {
        if (!probe::contains(line, property)) continue;
        const auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        auto value = line.substr(first + 1);
        value = value.substr(0, value.find(':'));
        const auto text = probe::trim(value);
        std::string_view digits = text;
        // std::from_chars accepts a leading minus sign but no plus sign.
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        long long number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole text must be a number: "50000 mWh", an empty value and a figure too large for
        // long long all give nullopt.
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// Unreadable is kept apart from Absent so that a failed reading is not reported as a computer
// without a battery. battery_wear and the final verdict depend on the difference.
enum class BatteryState { Present, Absent, Unreadable };

BatteryState battery_record(RunRecord& run, platform::Metrics& metrics) {
    const auto facility = metrics.name();
    const auto battery = metrics.sensors_battery();
    // The failure test has to come before the test for an empty reading, or an error could be
    // taken for a missing battery.
    if (battery.failed()) {
        run.detail_group({fmt::format("Battery Detection ({}):", facility), "Error reading battery: " + battery.error_text});
        run.not_checked("battery", battery.error_text);
        return BatteryState::Unreadable;
    }
    if (!battery) {
        run.results.emplace_back("No battery detected (desktop computer or battery not recognized).");
        run.detail_group({fmt::format("Battery Detection ({}):", facility), "No battery found via " + facility});
        return BatteryState::Absent;
    }
    const auto percent = battery->percent;
    const bool plugged = battery->power_plugged.value_or(false);
    // The facility's markers for "unlimited" and "unknown" are negative; only a real figure is a time.
    const bool estimated = battery->seconds_left >= 0;
    // Whole minutes, rounded down: 5400 seconds give 90 and 119 seconds give 1. The text is also
    // built for a negative marker but is then not used.
    const auto minutes = fmt::format("{} minutes", battery->seconds_left / 60);
    run.detail_group({fmt::format("Basic Battery Information ({}):", facility),
                      "Battery Percent: " + probe::plain_number(percent) + "%",
                      plugged ? "Plugged In: True" : "Plugged In: False",
                      "Time Left: " + (estimated ? minutes : "N/A")});
    run.results.push_back("Battery level: " + probe::plain_number(percent) + "%");
    run.results.emplace_back(plugged ? "Power adapter: Connected" : "Power adapter: Disconnected");
    if (estimated) run.results.push_back("Estimated time remaining: " + minutes);
    // The limits are exclusive, so exactly 10 is low and exactly 20 is no problem. From 20 to
    // below 50 there is only advice, and only without the adapter; problem_found stays as it was.
    if (percent < 10) {
        run.results.emplace_back("Critical battery level detected!");
        run.recommendations.emplace_back("Charge immediately to prevent data loss.");
        run.problem_found = true;
    } else if (percent < 20) {
        run.results.emplace_back("Low battery level.");
        run.recommendations.emplace_back("Connect to power source soon.");
        run.problem_found = true;
    } else if (percent < 50 && !plugged) {
        run.recommendations.emplace_back("Consider enabling battery saver mode.");
    }
    return BatteryState::Present;
}

// Works out wear as full charge capacity against design capacity. When either is missing it
// returns without a health line, and none of these early exits marks a problem.
void battery_wear(RunRecord& run, BatteryState battery) {
    const auto query = run_command_outcome(WMI_BATTERY_COMMAND, 30s);
    const auto& text = query.text;
    run.detail_group({"Detailed Battery Information (WMI):", text.empty() ? "No battery information available via WMI" : text});
    // Without a battery there is no wear to miss.
    if (query.failed() && battery != BatteryState::Absent) run.not_checked("battery health", query.failure(), "PowerShell");
    if (text.empty() || is_error(text) || !probe::contains(text, "Name") ||
        !probe::contains(text, "FullChargeCapacity") || !probe::contains(text, "DesignCapacity")) {
        return;
    }
    const auto full = capacity_from(text, "FullChargeCapacity");
    const auto design = capacity_from(text, "DesignCapacity");
    // A design capacity of 0 would mean a division by zero, and a full capacity of 0 would be
    // reported as 0% health. Both are treated as values that were not supplied.
    if (!full || !design || *full == 0 || *design == 0) return;
    // The casts keep the fraction: whole-number division would give 0 for 30000 / 50000 instead of
    // 60.0%, which lands in the degraded band from 50 to below 75.
    const double health = static_cast<double>(*full) / static_cast<double>(*design) * 100.0;
    run.results.push_back(fmt::format("Battery health: {:.1f}%", health));
    if (health < 50) {
        run.results.emplace_back("Poor battery health detected.");
        run.recommendations.emplace_back("Consider replacing the battery.");
        run.problem_found = true;
    } else if (health < 75) {
        run.results.emplace_back("Degraded battery health.");
        run.recommendations.emplace_back("Monitor battery performance and consider replacement.");
        run.problem_found = true;
    }
}

void battery_report(RunRecord& run) {
    try {
        const auto folder = std::filesystem::path(app::REPORTS_FOLDER);
        // The folder has to exist before powercfg is given a path inside it; a folder that is
        // already there is no error.
        std::filesystem::create_directories(folder);
        const auto report = folder / "battery-report.html";
        const auto command = fmt::format("powercfg /batteryreport /output \"{}\"", platform::path_to_utf8(report));
        // Taken before the command runs, and from the clock that file times use, so that it can be
        // compared with last_write_time.
        const auto started = std::filesystem::file_time_type::clock::now();
        const auto text = run_command(command, 60s);
        std::error_code error;
        // The overloads with an error_code store a failure there instead of throwing; a failed
        // time query then makes written false.
        const bool exists = std::filesystem::is_regular_file(report, error);
        const auto modified = exists ? std::filesystem::last_write_time(report, error) : decltype(started){};
        // A report stamped one second before the start still counts, one from ten minutes earlier
        // does not.
        const bool written = !is_error(text) && exists && !error && modified >= started - REPORT_FRESHNESS;
        run.detail_group({"Windows Battery Report Generation:", "Command: " + command,
                          "Result: " + (text.empty() ? std::string("Battery report generated successfully") : text)});
        if (written) {
            run.results.emplace_back("Windows battery report generated.");
            run.recommendations.push_back("Check detailed battery report at: " +
                                          platform::path_to_utf8(std::filesystem::absolute(report)));
        }
    } catch (const std::exception& e) {
        // A failure here, such as a folder that cannot be created, goes into the details only, and
        // the remaining checks still run.
        run.detail_group({"Windows Battery Report Generation:", std::string("Error generating battery report: ") + e.what()});
    }
}

// The name in the last parentheses at the very end ("... (Balanced)", "... (High performance) *").
std::optional<std::string> plan_name(std::string_view scheme) {
    auto text = probe::trim_view(scheme);
    if (!text.empty() && text.back() == '*') text = probe::trim_view(text.substr(0, text.size() - 1));
    if (text.empty() || text.back() != ')') return std::nullopt;
    // The search starts just before the closing bracket, and the nearest bracket must be an
    // opening one: "(Balanced)" gives "Balanced", while "(a (b))" is refused because another
    // closing bracket comes first. The last test refuses an empty "()".
    const auto open = text.find_last_of("()", text.size() - 2);
    if (open == std::string_view::npos || text[open] != '(' || open + 2 == text.size()) return std::nullopt;
    return std::string(text.substr(open + 1, text.size() - open - 2));
}

void power_plan(RunRecord& run) {
    const auto query = run_command_outcome("powercfg /getactivescheme", 30s);
    const auto& text = query.text;
    run.detail_group({"Active Power Scheme:", text.empty() ? "Unable to retrieve power scheme" : text});
    // A failed query is noted as not checked and ends here; one that succeeded but gave no
    // readable plan name gets a result line instead.
    if (query.failed()) {
        run.not_checked("active power plan", query.failure(), "powercfg");
        return;
    }
    const auto name = text.empty() || is_error(text) ? std::nullopt : plan_name(text);
    if (!name) {
        run.results.emplace_back("Could not determine the active power plan.");
        return;
    }
    // Lower case makes the comparison independent of capitals. Plans with other names, "Balanced"
    // for one, are reported without advice.
    const auto lowered = probe::lower(*name);
    if (lowered == "high performance" || lowered == "ultimate performance") {
        run.results.push_back(*name + " power plan active.");
        run.recommendations.emplace_back("Consider using balanced or power saver mode for better battery life.");
    } else if (lowered == "power saver") {
        run.results.emplace_back("Power saver mode active.");
    } else {
        run.results.push_back("Active power plan: " + *name + ".");
    }
}

void heat(RunRecord& run) {
    const auto [readings, error] = read_thermal_zones();
    std::string shown;
    for (const auto& reading : readings) {
        if (!shown.empty()) shown += ", ";
        shown += fmt::format("{}: {:.1f}°C", reading.zone, reading.celsius);
    }
    if (readings.empty()) shown = error.empty() ? "Unable to retrieve thermal data" : error;
    run.detail_group({"Thermal Information:", shown});
    // "No valid thermal readings": the query ran and no zone was in range; any other error did not run.
    if (readings.empty() && !error.empty() && error != "No valid thermal readings") run.not_checked("temperatures", error);
    if (readings.empty()) return;
    run.results.emplace_back("Thermal monitoring data available.");
    // One zone strictly above 80 is enough for the advice; a reading of exactly 80.0 is not.
    if (std::any_of(readings.begin(), readings.end(), [](const auto& r) { return r.celsius > 80; }))
        run.recommendations.emplace_back("High temperatures can affect battery life.");
}

}  // namespace

void diagnose_battery_problems(const app::Scenario& scenario) {
    // Linux has its own procedure and leaves before a heading is printed or a probe is run here.
    if (platform::host().os() == platform::OsKind::Linux) return linux_diagnose_battery_problems(scenario);
    auto& metrics = metrics_facility();
    print_heading(scenario.heading_title);
    if (platform::host().os() != platform::OsKind::Windows) {
        print_summary({not_checked_text(fmt::format("{} (battery diagnostics available only on Windows systems)",
                                                    NOT_ON_THIS_SYSTEM))},
                      {"Use built-in battery diagnostics for your operating system."});
        return;
    }
    RunRecord run;
    run.details = {"=== Battery Problems Technical Details ===", ""};
    // Has to come first: battery_wear needs the state to decide whether a failed query is worth
    // noting.
    const auto battery = battery_record(run, metrics);
    battery_wear(run, battery);
    battery_report(run);
    power_plan(run);
    {
        const auto text = run_command(TOP_MEMORY_COMMAND, 30s);
        run.detail_group({"Top Memory-Using Processes (affects battery life):",
                          text.empty() ? "Unable to retrieve process information" : text});
    }
    // The command is only named for the user; it is not run here.
    run.detail_group({"Energy Efficiency Analysis:",
                      fmt::format("Command available: powercfg /energy /output {}\\energy-report.html /duration 5",
                                  app::REPORTS_FOLDER),
                      "Note: Run as Administrator for detailed energy analysis"});
    heat(run);
    // The details are complete at this point, as the verdict below only adds recommendations.
    save_details(scenario.details_file, run.details);

    // A battery that could not be read is neither: it gets no verdict of its own.
    if (battery == BatteryState::Absent && run.recommendations.empty()) {
        // Added only when no other step has given advice, for instance about the power plan.
        run.recommendations.emplace_back("No battery present - battery checks do not apply to this system.");
    } else if (battery == BatteryState::Present && !run.problem_found) {
        // "Functioning normally" needs every probe to have run.
        if (!run.unchecked) run.recommendations.emplace_back("Battery appears to be functioning normally.");
        // These tips follow whenever a battery is present and no problem was found, even if a
        // probe was left unchecked and the verdict above was withheld.
        run.recommendations.insert(run.recommendations.end(),
                                   {"Keep battery healthy by avoiding deep discharges.",
                                    "Use battery saver mode when needed.",
                                    "Check Windows battery settings for optimization."});
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
