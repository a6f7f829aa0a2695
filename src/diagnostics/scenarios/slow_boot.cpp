/*
 * Gathers evidence on why Windows starts slowly and turns it into a printed summary and a details
 * file; on Linux a separate routine takes over. One BootCheck passes through the probes in turn,
 * each adding raw output to its details and, where it can judge, a finding and advice. Two flags
 * on it carry the verdict: one for a serious finding, one for a probe that could not run. Probes
 * with a try block record their own exceptions, so that the later ones still run. The closing
 * advice depends on both flags and so has to come after the last probe.
 */
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

// Asks for at most five events, which Get-WinEvent returns newest first by default. That order
// lets check_boot_events take the first duration in the text as that of the last boot.
constexpr std::string_view BOOT_EVENTS_COMMAND =
    "powershell -NoProfile \"Get-WinEvent -FilterHashtable "
    "@{LogName='Microsoft-Windows-Diagnostics-Performance/Operational'; ID=100} -MaxEvents 5 | "
    "Format-List TimeCreated, Message\"";
// The _SCRIPT constants hold bare PowerShell for ps_json and end in ConvertTo-Json; the _COMMAND
// constants are full command lines whose printed text is used as it comes. The names after
// Select-Object are the keys that list_startup_programs reads, so the two must change together.
constexpr std::string_view STARTUP_JSON_SCRIPT =
    "Get-CimInstance -ClassName Win32_StartupCommand | Select-Object Name, Command, Location | ConvertTo-Json";
constexpr std::string_view MACHINE_RUN_COMMAND =
    "powershell -NoProfile \"Get-ItemProperty HKLM:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\"";
constexpr std::string_view USER_RUN_COMMAND =
    "powershell -NoProfile \"Get-ItemProperty HKCU:\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\"";
// StartMode='Auto' picks services by how they are set to start, so stopped ones are counted too;
// State shows which is which.
constexpr std::string_view SERVICES_SCRIPT =
    "Get-CimInstance Win32_Service -Filter \"StartMode='Auto'\" | Select-Object Name, DisplayName, State | "
    "ConvertTo-Json";
// The value is printed as a line such as "HiberbootEnabled : 1", the form hiberboot_value looks
// for.
constexpr std::string_view FAST_STARTUP_COMMAND =
    "powershell -NoProfile \"Get-ItemProperty -Path 'HKLM:\\SYSTEM\\CurrentControlSet\\Control\\Session "
    "Manager\\Power' -Name HiberbootEnabled -ErrorAction SilentlyContinue\"";
constexpr std::string_view DISK_HEALTH_SCRIPT =
    "Get-PhysicalDisk | Select-Object FriendlyName, MediaType, HealthStatus, OperationalStatus | ConvertTo-Json";
constexpr std::string_view CONFIGURATION_COMMAND =
    "powershell -NoProfile \"Get-CimInstance -ClassName Win32_ComputerSystem | Select-Object TotalPhysicalMemory, "
    "NumberOfProcessors\"";

// The limits are compared with >, so 50 services raise nothing and 51 do.
constexpr std::size_t MANY_SERVICES = 50;
// Must stay above SOME_STARTUP_PROGRAMS, because judge_startup_count tests this limit first: 16
// programs are high, 11 to 15 moderate.
constexpr std::size_t MANY_STARTUP_PROGRAMS = 15;
constexpr std::size_t SOME_STARTUP_PROGRAMS = 10;

// The state shared by the probes of one run. results and recommendations feed the summary, details
// the file; entries keep the order in which they were added.
struct BootCheck {
    std::vector<std::string> results;
    std::vector<std::string> recommendations;
    std::vector<std::string> details{"=== Slow Boot Time Technical Details ===", ""};
    // Once true it stays true: a good result from a later probe does not clear it.
    bool problem_found = false;
    bool unchecked = false;  // some probe could not run

    // Records a probe that gave no answer; the flag keeps diagnose_slow_boot from calling the boot
    // normal. details is left alone, so callers add their own error text there.
    void not_checked(std::string_view what, std::string_view why, std::string_view program = {}) {
        add_not_checked(results, recommendations, what, why, program);
        unchecked = true;
    }

    // Appends one line per argument, left to right, an order the comma fold guarantees. An empty
    // string serves as the blank line between sections.
    template <typename... Entries>
    void add(Entries&&... entries) {
        (details.emplace_back(std::forward<Entries>(entries)), ...);
    }
};

// A small cursor over a text for the patterns of outside output: blanks, digits, fixed words.
class Scanner {
  public:
    // Holds a view, so the text must outlive the scanner. The start must not lie beyond the end of
    // the text; the callers pass the end of a match or a position inside the text, which meets
    // this.
    Scanner(std::string_view text, std::size_t at) : text_(text), at_(at) {}
    void skip_blanks() {
        while (at_ < text_.size() && probe::is_space(text_[at_])) ++at_;
    }
    // Moves past the word only on a match; on a mismatch the position stays where it was.
    bool take(std::string_view word) {  // any letter case
        if (at_ + word.size() > text_.size() || !probe::iequals(text_.substr(at_, word.size()), word)) return false;
        at_ += word.size();
        return true;
    }
    // Gives the run of digits at the position as a view into the scanned text, empty when there is
    // none.
    std::string_view digits() {
        const auto start = at_;
        while (at_ < text_.size() && probe::is_ascii_digit(text_[at_])) ++at_;
        return text_.substr(start, at_ - start);
    }

  private:
    std::string_view text_;
    std::size_t at_;
};

// from_chars takes a range and needs no terminating zero, so it can read digits from the middle of
// a text. No digits, a stray character or a number beyond 64 bits gives nullopt instead of a wrong
// value.
std::optional<std::uint64_t> whole_number(std::string_view digits) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

// Milliseconds to whole seconds, a half going to the even neighbour.
std::uint64_t rounded_seconds(std::uint64_t ms) {
    auto seconds = ms / 1000;
    const auto rest = ms % 1000;
    // 45500 ms gives 45 with a rest of 500; 45 is odd, so the result is 46. 60500 ms stays at 60,
    // which check_boot_events rates as moderate, while 60501 ms becomes 61 and slow.
    if (rest > 500 || (rest == 500 && seconds % 2 == 1)) ++seconds;
    return seconds;
}

// "Boot Duration : 45500ms" (any letter case) in seconds; else the first "N second(s)".
std::optional<std::uint64_t> boot_duration_seconds(std::string_view text) {
    // The scanners and digit views below point into this copy, so it has to live as long as they
    // do.
    const auto lowered = probe::lower(text);
    for (auto at = lowered.find("boot duration"); at != std::string::npos; at = lowered.find("boot duration", at + 1)) {
        // 13 is the length of "boot duration". An occurrence not followed by a colon, digits and
        // "ms", or one whose number is too large, is passed over and the search goes on.
        Scanner scan(lowered, at + 13);
        scan.skip_blanks();
        if (!scan.take(":")) continue;
        scan.skip_blanks();
        const auto digits = scan.digits();
        scan.skip_blanks();
        if (digits.empty() || !scan.take("ms")) continue;
        if (const auto ms = whole_number(digits)) return rounded_seconds(*ms);
    }
    for (std::size_t at = 0; at < lowered.size(); ++at) {
        // Starts only at the first digit of a run. Otherwise a number too large for 64 bits would
        // be tried again from its second digit and could yield a wrong value.
        if (!probe::is_ascii_digit(lowered[at]) || (at > 0 && probe::is_ascii_digit(lowered[at - 1]))) continue;
        Scanner scan(lowered, at);
        const auto digits = scan.digits();
        scan.skip_blanks();
        // The stem accepts both "12 second" and "12 seconds". "500 milliseconds" does not match,
        // since the word after the blanks must begin with "second".
        if (scan.take("second")) {
            if (const auto seconds = whole_number(digits)) return *seconds;
        }
    }
    return std::nullopt;
}

// The date-time's default text: microseconds only when there is a fraction.
std::string boot_moment_text(double boot, bool with_fraction) {
    // floor goes down for times before 1970 too, where a plain cast would go up, so the fraction
    // below is never negative.
    auto whole = static_cast<std::time_t>(std::floor(boot));
    auto micros = static_cast<long>(std::nearbyint((boot - std::floor(boot)) * 1e6));
    // A fraction such as .9999997 rounds to 1000000 microseconds, which would print as seven
    // digits; it is carried into the next second instead.
    if (micros >= 1'000'000) {
        ++whole;
        micros = 0;
    }
    auto text = platform::local_time_text(whole, "%Y-%m-%d %H:%M:%S");
    // Leading zeros matter here: 5 microseconds must read .000005, not .5.
    if (with_fraction && micros != 0) text += fmt::format(".{:06}", micros);
    return text;
}

void check_boot_time(BootCheck& run) {
    try {
        const auto boot = metrics_facility().boot_time();
        // A missing reading is thrown so that it takes the same path as other errors: the reason
        // goes into the details and the probe counts as not checked.
        if (!boot) throw std::runtime_error(boot.reason());
        const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // A boot after "now" means a wrong clock or a wrong record; a negative uptime would hide that.
        const auto uptime = now < *boot ? std::string("Current uptime: unknown - the boot time is later than the system clock")
                                        : fmt::format("Current uptime: {:.1f} hours", (now - *boot) / 3600.0);
        // The details get the fraction, the summary whole seconds. uptime is passed as an lvalue,
        // so add copies it and it can be used again below.
        run.add("Boot Time Information:", "System booted at: " + boot_moment_text(*boot, true), uptime, "");
        run.results.push_back("System booted at: " + boot_moment_text(*boot, false));
        run.results.push_back(uptime);
    } catch (const std::exception& e) {
        run.add("Boot Time Information:", fmt::format("Error retrieving boot time: {}", e.what()), "");
        run.not_checked("boot time", e.what());
    }
}

// Sorts the query into four cases: no events recorded, a command that did not run, a run that
// failed, and text to read a duration from.
void check_boot_events(BootCheck& run) {
    try {
        const auto query = run_command_outcome(std::string(BOOT_EVENTS_COMMAND), 60s);
        const auto& events = query.text;
        run.add("Windows Boot Performance Events:");
        if (query.failed()) {
            run.add("Boot performance log requires administrator rights (or no boot events recorded).", events, "");
            // Get-WinEvent fails on a log without such events: that is an answer, not a refusal.
            if (probe::icontains(events, "No events were found")) return;
            // not_run carries the reason when the command did not run; the remaining failures are
            // put down to missing rights.
            if (query.not_run) {
                run.not_checked("boot performance log", *query.not_run, "PowerShell");
            } else {
                run.results.push_back(not_checked_text("Boot performance log requires administrator rights"));
                // The search keeps this advice from appearing twice when it is already in the
                // list.
                if (std::find(run.recommendations.begin(), run.recommendations.end(), RUN_AS_ADMINISTRATOR) ==
                    run.recommendations.end())
                    run.recommendations.emplace_back(RUN_AS_ADMINISTRATOR);
                run.unchecked = true;
            }
            return;
        }
        run.add(events.empty() ? std::string("No boot performance events found") : events, "");
        const auto seconds = events.empty() ? std::nullopt : boot_duration_seconds(events);
        // Text without a readable duration stays in the details but gives no finding, and it does
        // not count as unchecked.
        if (!seconds) return;
        // 61 seconds and up are slow, 31 to 60 moderate, 30 and below good; only slow marks a
        // problem.
        if (*seconds > 60) {
            run.results.push_back(fmt::format("Last boot took {} seconds (slow)", *seconds));
            run.recommendations.emplace_back("Boot time is slower than optimal (should be under 60 seconds).");
            run.problem_found = true;
        } else if (*seconds > 30) {
            run.results.push_back(fmt::format("Last boot took {} seconds (moderate)", *seconds));
            run.recommendations.emplace_back("Boot time could be improved.");
        } else {
            run.results.push_back(fmt::format("Last boot took {} seconds (good)", *seconds));
        }
    } catch (const std::exception& e) {
        run.add("Windows Boot Performance Events:", fmt::format("Error retrieving boot performance data: {}", e.what()),
                "");
        run.not_checked("boot performance log", e.what());
    }
}

// Returns the count instead of judging it, so that diagnose_slow_boot can place that finding after
// the others. The count is set after the loop, so an error leaves it at 0.
std::size_t list_startup_programs(BootCheck& run) {
    run.add("Startup Programs (Win32_StartupCommand):");
    std::size_t count = 0;
    try {
        const auto programs = ps_json(std::string(STARTUP_JSON_SCRIPT), 60s);
        for (const auto& program : programs) {
            run.add(fmt::format("{} | {} | {}", probe::record_text(program, "Name"), probe::record_text(program, "Command"),
                                probe::record_text(program, "Location")));
        }
        if (programs.empty()) run.add("No startup programs found");
        count = programs.size();
    } catch (const std::exception& e) {
        run.add(fmt::format("Error retrieving startup programs: {}", e.what()));
        run.not_checked("startup programs", e.what());
    }
    run.add("");
    return count;
}

// For output that is shown but not judged: it goes to the details alone, and neither the findings
// nor the flags change.
void collect(BootCheck& run, std::string_view command, std::string_view caption, std::string_view replacement) {
    const auto output = run_command(std::string(command), 30s);
    run.add(std::string(caption), output.empty() ? std::string(replacement) : output, "");
}

void check_services(BootCheck& run) {
    try {
        const auto services = ps_json(std::string(SERVICES_SCRIPT), 60s);
        // The heading needs the count, so it is added after the query; if the query throws, the
        // catch block adds a heading of its own.
        run.add(fmt::format("Auto-Start Services ({}):", services.size()));
        for (const auto& service : services) {
            run.add(fmt::format("{} - {} ({})", probe::record_text(service, "Name"), probe::record_text(service, "DisplayName"),
                                probe::record_text(service, "State")));
        }
        if (services.empty()) run.add("No auto-start services found");
        run.add("");
        if (services.size() > MANY_SERVICES) {
            run.results.push_back(fmt::format("High number of auto-start services: {}", services.size()));
            run.recommendations.emplace_back("Review and disable unnecessary services.");
            run.problem_found = true;
        }
    } catch (const std::exception& e) {
        run.add("Auto-Start Services:", fmt::format("Error retrieving auto-start services: {}", e.what()), "");
        run.not_checked("auto-start services", e.what());
    }
}

// The value after "HiberbootEnabled :", when the text holds one.
std::optional<std::uint64_t> hiberboot_value(std::string_view text) {
    for (auto at = text.find("HiberbootEnabled"); at != std::string_view::npos; at = text.find("HiberbootEnabled", at + 1)) {
        // 16 is the length of "HiberbootEnabled". A mention of the name without a colon and digits
        // after it is skipped, and the search moves on.
        Scanner scan(text, at + 16);
        scan.skip_blanks();
        if (!scan.take(":")) continue;
        scan.skip_blanks();
        const auto digits = scan.digits();
        if (digits.empty()) continue;
        // Only zero or not zero matters, however long the number.
        return digits.find_first_not_of('0') == std::string_view::npos ? 0 : 1;
    }
    return std::nullopt;
}

void check_fast_startup(BootCheck& run) {
    const auto query = run_command_outcome(std::string(FAST_STARTUP_COMMAND), 30s);
    const auto& output = query.text;
    // Added before the failure check, so that the text of a failed query reaches the details as
    // well.
    run.add("Fast Startup Status:", output.empty() ? std::string("Fast startup setting not found") : output, "");
    if (query.failed()) {
        run.not_checked("Fast Startup", query.failure(), "PowerShell");
        return;
    }
    const auto value = hiberboot_value(output);
    if (!value) return;
    // Either setting is reported, but neither sets problem_found: a disabled Fast Startup earns no
    // more than a hint.
    if (*value == 0) {
        run.results.emplace_back("Fast Startup is disabled.");
        run.recommendations.emplace_back("Consider enabling Fast Startup for faster boot times.");
    } else {
        run.results.emplace_back("Fast Startup is enabled.");
    }
}

std::string joined_states(const Json& states) {
    // The field may hold one value or a list: ["OK", "Degraded"] becomes "OK, Degraded", while a
    // single value is used as it is.
    if (!states.is_array()) return probe::value_text(states);
    std::string text;
    for (const auto& state : states) {
        if (!text.empty()) text += ", ";
        text += probe::value_text(state);
    }
    return text;
}

void check_disk_health(BootCheck& run) {
    try {
        const auto disks = ps_json(std::string(DISK_HEALTH_SCRIPT), 30s);
        run.add("Disk Health Status:");
        bool unhealthy = false;
        for (const auto& disk : disks) {
            const auto health = probe::record_text(disk, "HealthStatus");
            run.add(fmt::format("{} ({}): Health {}, Status {}", probe::record_text(disk, "FriendlyName"),
                                probe::record_text(disk, "MediaType"), health,
                                joined_states(probe::field_or_null(disk, "OperationalStatus"))));
            const auto lowered = probe::lower(health);
            // Text other than "healthy", in any letter case, counts as a warning; an empty status
            // does not, since it says nothing about the disk. The flag is read after the loop, so
            // several bad disks still give one warning.
            if (!lowered.empty() && lowered != "healthy") unhealthy = true;
        }
        if (disks.empty()) run.add("Unable to retrieve disk health");
        run.add("");
        if (unhealthy) {
            run.results.emplace_back("Disk health warning detected.");
            run.recommendations.emplace_back("Check disk health - failing disk can cause slow boot.");
            run.problem_found = true;
        }
    } catch (const std::exception& e) {
        run.add("Disk Health Status:", fmt::format("Error checking disk health: {}", e.what()), "");
        run.not_checked("disk health", e.what());
    }
}

// A count of 0 may mean an empty list or a failed query, so it adds no line; 1 to 10 is reported
// without advice.
void judge_startup_count(BootCheck& run, std::size_t count) {
    if (count > MANY_STARTUP_PROGRAMS) {
        run.results.push_back(fmt::format("High number of startup programs: {}", count));
        run.recommendations.emplace_back("Disable unnecessary startup programs in Task Manager.");
        run.problem_found = true;
    } else if (count > SOME_STARTUP_PROGRAMS) {
        run.results.push_back(fmt::format("Moderate number of startup programs: {}", count));
        run.recommendations.emplace_back("Review startup programs and disable unused ones.");
    } else if (count > 0) {
        run.results.push_back(fmt::format("Startup programs: {}", count));
    }
}

}  // namespace

void diagnose_slow_boot(const app::Scenario& scenario) {
    // The commands below are Windows ones, so Linux branches off before a heading is printed here.
    if (platform::host().os() == platform::OsKind::Linux) return linux_diagnose_slow_boot(scenario);
    print_heading(scenario.heading_title);
    BootCheck run;
    // The call order sets the order of the sections in the details file and of the findings in the
    // summary.
    check_boot_time(run);
    check_boot_events(run);
    const auto startup_count = list_startup_programs(run);
    collect(run, MACHINE_RUN_COMMAND, "Registry Startup Entries (HKLM Run):", "No registry startup entries found");
    collect(run, USER_RUN_COMMAND, "User Startup Entries (HKCU Run):", "No user startup entries found");
    check_services(run);
    check_fast_startup(run);
    check_disk_health(run);
    collect(run, CONFIGURATION_COMMAND, "System Configuration:", "Unable to retrieve system configuration");
    judge_startup_count(run, startup_count);
    // Has to follow the last probe, or the sections added later would be absent from the file.
    save_details(scenario.details_file, run.details);

    // Moderate findings alone still count as normal; a probe that could not run leaves nothing to call
    // normal.
    if (!run.problem_found) {
        if (!run.unchecked) run.recommendations.emplace_back("Boot performance appears normal.");
        run.recommendations.emplace_back("Regularly review startup programs for optimal performance.");
        run.recommendations.emplace_back("Keep your system updated and restart occasionally.");
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
