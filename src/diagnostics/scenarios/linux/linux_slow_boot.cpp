// A slow boot on Linux: systemd's record of the last start (systemd-analyze time, blame, critical-chain),
// the enabled services and the desktop's autostart entries (XDG autostart). The limits are the Windows
// scenario's: a boot over 60 seconds is slow, over 30 moderate; more than 50 services or 15 startup
// programs are many.
#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/scenarios/linux/autostart.h"
#include "diagnostics/scenarios/linux/system_record.h"
#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_slow_boot {

using components::Unchecked;
using components::linux_tools::run_tool;
using linux_system_record::LinuxRun;
using linux_system_record::tool_failed;
using linux_system_record::tool_text;

// Both limits are in seconds and are compared with > against the unrounded total, so a boot of
// exactly 60 seconds is moderate and one of exactly 30 is good. MODERATE_BOOT also decides whether
// the summary names the slowest units.
constexpr double SLOW_BOOT = 60;
constexpr double MODERATE_BOOT = 30;
constexpr std::size_t MANY_SERVICES = 50;
// More than 15 programs is a problem, 11 to 15 a moderate result with advice, 1 to 10 a plain
// count. judge_startup_count tests this limit first, so it has to stay above SOME_STARTUP_PROGRAMS
// or the moderate case can't be reached.
constexpr std::size_t MANY_STARTUP_PROGRAMS = 15;
constexpr std::size_t SOME_STARTUP_PROGRAMS = 10;
constexpr std::size_t BLAMED_UNITS = 10;  // in the details
constexpr std::size_t NAMED_UNITS = 3;    // in the summary of a slow boot

constexpr std::string_view BLAME_ADVICE =
    "See which services delay the boot with systemd-analyze blame and systemd-analyze critical-chain; "
    "disable what you do not need with sudo systemctl disable <name>";

// A span as systemd writes it: "1min 15.298s", "950ms", "2h 3min", "12us".
std::optional<double> span_seconds(std::string_view text) {
    // Seconds per unit, with a month as 30.4375 days and a year as 365.25 days. The whole suffix
    // after the number has to equal an entry, so the order of the table doesn't matter and "min"
    // can't be mistaken for "ms". Microseconds are listed in both spellings.
    static const std::pair<std::string_view, double> UNITS[] = {
        {"month", 2629800}, {"min", 60},   {"ms", 1e-3}, {"us", 1e-6}, {"\u00b5s", 1e-6},
        {"y", 31557600},    {"w", 604800}, {"d", 86400}, {"h", 3600},  {"s", 1},
    };
    const auto words = probe::split_words(text);
    // Text without any word gives nullopt rather than zero, so that callers can tell a missing
    // span from a very short one.
    if (words.empty()) return std::nullopt;
    double seconds = 0;
    for (const auto word : words) {
        // Splits a word where its leading digits and dots end: "15.298s" becomes the number 15.298
        // and the unit "s".
        std::size_t digits = 0;
        while (digits < word.size() && (probe::is_ascii_digit(word[digits]) || word[digits] == '.')) ++digits;
        const auto number = platform::parse_number(word.substr(0, digits));
        const auto unit = word.substr(digits);
        const auto* factor =
            std::find_if(std::begin(UNITS), std::end(UNITS), [&](const auto& u) { return u.first == unit; });
        // One bad word rejects the whole span, because a partial sum would look like a valid but
        // shorter time. A bare number without a unit fails here too, since no entry has an empty
        // name.
        if (digits == 0 || !number || factor == std::end(UNITS)) return std::nullopt;
        seconds += *number * factor->second;
    }
    // "1min 15.298s" has added up to 60 + 15.298 = 75.298 by now.
    return seconds;
}

// The total is the figure systemd prints after the equals sign, not the sum of the phases, so the
// two can differ slightly through rounding. Phases keep the printed order, and one that can't be
// parsed is left out without spoiling the total.
struct BootTiming {
    double total = 0;
    std::vector<std::pair<std::string, double>> phases;  // ("kernel", 4.5)
};

// "Startup finished in 7.2s (firmware) + 3.1s (loader) + 2.5s (kernel) + 1min 2.3s (userspace) = 1min 15.2s".
std::optional<BootTiming> parse_boot_timing(std::string_view text) {
    for (const auto line : probe::split_lines(text)) {
        const auto start = line.find("Startup finished in ");
        const auto equals = line.rfind(" = ");
        // Both markers have to be on the line and in this order; other lines of the output are
        // passed over.
        if (start == std::string_view::npos || equals == std::string_view::npos || equals < start) continue;
        const auto total = span_seconds(line.substr(equals + 3));
        // The first line with both markers decides: if its total can't be read, no later line is
        // tried.
        if (!total) return std::nullopt;
        BootTiming timing{*total, {}};
        // 20 is the length of "Startup finished in ", so this slice runs from the first phase up
        // to the equals sign. Changing the search text means changing both numbers.
        auto phases = line.substr(start + 20, equals - start - 20);
        while (!phases.empty()) {
            const auto plus = phases.find(" + ");
            const auto phase = probe::trim_view(phases.substr(0, plus));
            // Cuts "7.2s (firmware)" at position 4: the span is "7.2s", and the name starts at 6
            // and is 15 - 4 - 3 = 8 characters long, which drops the closing bracket.
            const auto open = phase.rfind(" (");
            if (open != std::string_view::npos && phase.ends_with(")")) {
                if (const auto seconds = span_seconds(phase.substr(0, open)))
                    timing.phases.emplace_back(std::string(phase.substr(open + 2, phase.size() - open - 3)),
                                               *seconds);
            }
            // The last phase has no " + " after it: the substr above then took all that was left,
            // and the empty view set here ends the loop.
            phases = plus == std::string_view::npos ? std::string_view() : phases.substr(plus + 3);
        }
        return timing;
    }
    return std::nullopt;
}

// "   25.103s imagined-backup.service" (the span may be several words: "1min 2.5s").
std::vector<std::pair<std::string, double>> parse_blame(std::string_view text) {
    std::vector<std::pair<std::string, double>> units;
    for (const auto line : probe::split_lines(text)) {
        const auto trimmed = probe::trim_view(line);
        // The unit name is the last word, so the last space separates it from the span. Searching
        // from the front would cut "1min 2.5s some.service" after "1min".
        const auto space = trimmed.rfind(' ');
        if (space == std::string_view::npos) continue;
        // A line whose front part is not a span is skipped, so stray messages in the output don't
        // become units.
        if (const auto seconds = span_seconds(trimmed.substr(0, space)))
            units.emplace_back(std::string(trimmed.substr(space + 1)), *seconds);
    }
    // The order is the one systemd-analyze blame printed, slowest first. slowest_units takes the
    // head of this list without sorting it again.
    return units;
}

std::string seconds_text(double seconds) {
    return fmt::format("{:.1f} s", seconds);
}

// Why systemd could not tell, by what systemd-analyze said.
Unchecked analyze_failed(const components::Completed& done) {
    // Both streams are searched, so it doesn't matter on which of them the message arrived.
    const auto said = done.err + done.out;
    if (probe::icontains(said, "not been booted with systemd")) {
        // The name of process 1 tells the reader which init is running instead; when it can't be
        // read, the sentence goes without it.
        const auto init = platform::machine_text("/proc/1/comm");
        return {init.empty() ? std::string("this system was not started by systemd")
                             : fmt::format("this system was not started by systemd (process 1 is {})", init),
                "This check reads systemd's record of the boot; on this system dmesg shows how long the "
                "kernel's part took"};
    }
    if (probe::icontains(said, "not yet finished")) {
        return {"the boot has not finished yet",
                "Run the diagnosis again once the system has finished starting (systemctl list-jobs shows "
                "what is still starting)"};
    }
    // Any other failure gets the general wording for a failed tool.
    return tool_failed("systemd-analyze", done);
}

// Records when the system started and how long it has been up. Each way to fail leaves the reason
// twice, in the details under the usual heading and as a check that was not made, and then
// returns; the rest of the diagnosis goes on.
void boot_moment(LinuxRun& run) {
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) {
        run.detail_group(
            {"Boot Time Information:", "Not checked: the system-metrics facility is not available"});
        run.not_checked("boot time", components::metrics_failed(
                                         "boot time", "the system-metrics facility is not available"));
        return;
    }
    const auto boot = metrics->boot_time();
    if (!boot) {
        run.detail_group({"Boot Time Information:", "Not checked: " + boot.reason()});
        run.not_checked("boot time", components::metrics_failed("boot time", boot.reason()));
        return;
    }
    // Seconds since the Unix epoch, the same scale as the boot time, so that the two can be
    // compared and subtracted.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The fraction is floored because time_t is used here for whole seconds.
    const auto booted =
        "System booted at: " +
        platform::local_time_text(static_cast<std::time_t>(std::floor(*boot)), "%Y-%m-%d %H:%M:%S");
    // A clock set back after the start can put the boot in the future; that is said in words
    // instead of printing negative hours. Otherwise a difference of 5400 seconds reads "1.5
    // hours".
    const auto uptime =
        now < *boot ? std::string("Current uptime: unknown - the boot time is later than the system clock")
                    : fmt::format("Current uptime: {:.1f} hours", (now - *boot) / 3600.0);
    run.detail_group({"Boot Time Information:", booted, uptime});
    run.results.push_back(booted);
}

// systemd's account of the boot: whether it took long enough to name the slowest units; nullopt when
// systemd could not give one (then blame and the chain have nothing to say either).
std::optional<bool> boot_duration(LinuxRun& run) {
    const auto ran = run_tool({"systemd-analyze", "time"}, "systemd", std::chrono::seconds(30));
    // The tool's text goes into the details before anything is judged, so it is there for the
    // failing paths below as well.
    run.detail_group({"Boot Duration (systemd-analyze time):", tool_text(ran)});
    // Without a completed run the reason is in ran.unchecked; with one, a non-zero exit code is
    // explained by analyze_failed from what the tool printed.
    if (!ran.done) {
        run.not_checked("boot duration", ran.unchecked);
        return std::nullopt;
    }
    if (ran.done->exit_code != 0) {
        run.not_checked("boot duration", analyze_failed(*ran.done));
        return std::nullopt;
    }
    const auto timing = parse_boot_timing(ran.done->out);
    if (!timing) {
        run.not_checked("boot duration",
                        Unchecked{"systemd-analyze time printed no \"Startup finished\" line",
                                  "Run systemd-analyze time yourself to see what it reports"});
        // The tool itself worked, so this is false and not nullopt: the caller still asks for
        // blame and the chain, but the summary doesn't name units for a boot of unknown length.
        return false;
    }
    std::string parts;
    // Builds "firmware 7.2 s, kernel 2.5 s"; the separator is left out while the text is still
    // empty.
    for (const auto& [phase, seconds] : timing->phases) {
        parts += fmt::format("{}{} {}", parts.empty() ? "" : ", ", phase, seconds_text(seconds));
    }
    // Only the printed figure is rounded. The comparisons below use the exact total, so 60.4
    // seconds is reported as "60 seconds" and still counts as slow.
    const auto rounded = std::llround(timing->total);
    const auto of = parts.empty() ? std::string() : "; " + parts;
    if (timing->total > SLOW_BOOT) {
        run.problem(fmt::format("Last boot took {} seconds (slow{})", rounded, of),
                    "Boot time is slower than optimal (should be under 60 seconds).");
        run.advise(std::string(BLAME_ADVICE));
    } else if (timing->total > MODERATE_BOOT) {
        run.results.push_back(fmt::format("Last boot took {} seconds (moderate{})", rounded, of));
        run.advise("Boot time could be improved.");
        run.advise(std::string(BLAME_ADVICE));
    } else {
        run.results.push_back(fmt::format("Last boot took {} seconds (good{})", rounded, of));
    }
    // True for slow and moderate boots alike, since the same limit lies below both.
    return timing->total > MODERATE_BOOT;
}

// Lists the slowest units in the details in any case and, when name_them is set, the first few in
// the summary too. Name them only for a boot that took long; after a good one they would read like
// a finding.
void slowest_units(LinuxRun& run, bool name_them) {
    const auto ran =
        run_tool({"systemd-analyze", "blame", "--no-pager"}, "systemd", std::chrono::seconds(30));
    if (!ran.done || ran.done->exit_code != 0) {
        run.detail_group({"Slowest Units (systemd-analyze blame):", tool_text(ran)});
        run.not_checked("slowest units", ran.done ? analyze_failed(*ran.done) : ran.unchecked);
        return;
    }
    const auto units = parse_blame(ran.done->out);
    run.detail(fmt::format("Slowest Units (systemd-analyze blame, first {}):", BLAMED_UNITS));
    // The smaller of the two sizes bounds the loop, because a system may list fewer than ten
    // units.
    for (std::size_t i = 0; i < std::min(units.size(), BLAMED_UNITS); ++i)
        run.detail(fmt::format("{} - {}", units[i].first, seconds_text(units[i].second)));
    if (units.empty()) run.detail("No unit listed");
    run.detail("");
    if (!name_them || units.empty()) return;
    std::vector<std::string> named;
    for (std::size_t i = 0; i < std::min(units.size(), NAMED_UNITS); ++i)
        named.push_back(fmt::format("{} ({})", units[i].first, seconds_text(units[i].second)));
    run.results.push_back("Slowest to start: " + probe::join(named, ", "));
}

// The chain is meant for reading only: its text goes into the details, and nothing in it is judged
// or added to the summary.
void critical_chain(LinuxRun& run) {
    const auto ran =
        run_tool({"systemd-analyze", "critical-chain", "--no-pager"}, "systemd", std::chrono::seconds(30));
    run.detail_group({"Critical Chain (systemd-analyze critical-chain):", tool_text(ran)});
}

void enabled_services(LinuxRun& run) {
    const auto ran =
        run_tool({"systemctl", "list-unit-files", "--state=enabled", "--no-legend", "--no-pager"}, "systemd",
                 std::chrono::seconds(30));
    if (!ran.done || ran.done->exit_code != 0) {
        run.detail_group({"Enabled Services (systemctl list-unit-files --state=enabled):", tool_text(ran)});
        run.not_checked("enabled services", ran.done ? tool_failed("systemctl", *ran.done) : ran.unchecked);
        return;
    }
    // Services are kept by name, while units counts every non-empty line, so timers, sockets and
    // other enabled units show up only in the second number of the heading.
    std::vector<std::string> services;
    std::size_t units = 0;
    for (const auto line : probe::split_lines(ran.done->out)) {
        const auto words = probe::split_words(line);
        if (words.empty()) continue;
        ++units;
        // The unit name is the first column; the columns after it hold its state and are not
        // needed.
        if (words.front().ends_with(".service")) services.emplace_back(words.front());
    }
    run.detail(fmt::format("Enabled Services ({} of {} enabled units):", services.size(), units));
    run.details.insert(run.details.end(), services.begin(), services.end());
    if (services.empty()) run.detail("No enabled service");
    run.detail("");
    if (services.size() > MANY_SERVICES) {
        run.problem(fmt::format("High number of enabled services: {}", services.size()),
                    "Review the enabled services (systemctl list-unit-files --state=enabled) and disable "
                    "what you do not need: sudo systemctl disable <name>");
    }
}

// The autostart entries by file name, the user's replacing the system's of the same name.
std::size_t startup_programs(LinuxRun& run) {
    const auto autostart = linux_autostart::read_autostart();
    run.detail("Startup Programs (XDG autostart):");
    for (const auto& unread : autostart.unread) {
        run.detail("Not checked: " + unread.why.reason);
        // A folder that couldn't be read may hide any number of entries, so it also counts as a
        // check not made. Other unread items are only mentioned in the details.
        if (unread.folder) run.not_checked(unread.what, unread.why);
    }
    std::size_t count = 0;
    for (const auto& entry : autostart.entries) {
        // Entries that this desktop doesn't start are still listed, marked "(not started)", but
        // are left out of the count that is judged later.
        const bool starts = entry.starts_in(autostart.desktops);
        if (starts) ++count;
        run.detail(fmt::format("{} | {} | {}{}", entry.name.empty() ? entry.file : entry.name, entry.exec,
                               entry.path, starts ? "" : " (not started)"));
    }
    if (autostart.entries.empty()) run.detail("No autostart entries found");
    run.detail("");
    return count;
}

// Turns the count from startup_programs into a problem, a moderate result or a plain line. Zero
// adds nothing to the summary, because the details already say what was found.
void judge_startup_count(LinuxRun& run, std::size_t count) {
    if (count > MANY_STARTUP_PROGRAMS) {
        run.problem(fmt::format("High number of startup programs: {}", count),
                    "Disable unnecessary startup programs in your desktop's startup settings, or remove "
                    "their entries from ~/.config/autostart");
    } else if (count > SOME_STARTUP_PROGRAMS) {
        run.results.push_back(fmt::format("Moderate number of startup programs: {}", count));
        run.advise("Review startup programs and disable unused ones.");
    } else if (count > 0) {
        run.results.push_back(fmt::format("Startup programs: {}", count));
    }
}

}  // namespace pexlo::scenarios::linux_slow_boot

namespace pexlo::scenarios {

// Runs the probes in turn on one LinuxRun, which gathers the details, results, recommendations and
// the two flags problem_found and unchecked. The closing advice depends on both flags, so it has
// to come after the last probe.
void linux_diagnose_slow_boot(const app::Scenario& scenario) {
    using namespace linux_slow_boot;
    print_heading(scenario.heading_title);
    LinuxRun run;
    run.details = {"=== Slow Boot Time Technical Details ===", ""};
    boot_moment(run);
    // Without systemd's record neither blame nor the chain can answer: one reason covers the three.
    if (const auto slow = boot_duration(run)) {
        slowest_units(run, *slow);
        critical_chain(run);
    }
    enabled_services(run);
    // The argument is evaluated first, so the list of programs is in the details before the count
    // is judged.
    judge_startup_count(run, startup_programs(run));
    // Nothing below adds to the details, so they are complete when they are saved here.
    save_details(scenario.details_file, run.details);

    // Moderate findings alone still count as normal; a probe that could not run leaves nothing to call
    // normal.
    if (!run.problem_found) {
        if (!run.unchecked) run.recommendations.emplace_back("Boot performance appears normal.");
        run.advise("Regularly review startup programs for optimal performance.");
        run.advise("Keep your system updated and restart occasionally.");
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
