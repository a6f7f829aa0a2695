// The full system scan of the scenario console program: 17 rated steps, full_report.txt and a summary.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <optional>
#include <thread>

#include "diagnostics/components/status.h"
#include "diagnostics/scenarios/check_helpers.h"
#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/linux/further.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

using namespace checks;
using platform::say;

// Marks the printed lines that rated_items pairs with the listener's reasons and that
// update_status_items leaves out of its search.
constexpr std::string_view NOT_CHECKED_WORDS = components::NOT_CHECKED;
using probe::join;

// The ping of the connectivity step; a test host that is no host name is never put into the command.
std::string checked_ping(int count) {
    const auto host = public_test_host();
    // Thrown before ping_command builds its text. network_items makes the same test earlier to
    // give advice on the setting; this one keeps the rule for every caller of the function.
    if (!is_plain_host(host)) throw std::runtime_error("the test host is not a host name or address");
    return ping_command(count, host);
}

// Runs a printing check and returns its lines, for the full scan to rate.
std::vector<std::string> captured_lines(void (*check)()) {
    std::string printed;
    {
        // The capture lasts for this block, so the text has to be fetched before the brace. If the
        // check throws, leaving the block ends the capture as well, and later output is not
        // swallowed.
        platform::OutputCapture capture;
        check();
        printed = capture.text();
    }
    std::vector<std::string> lines;
    // Each piece is copied into a string of its own, because the captured text ends with this
    // function.
    for (const auto line : probe::split_lines(printed)) lines.emplace_back(line);
    return lines;
}

// "- 3 critical" -> "3 critical": the line without its leading "-" and blanks.
std::string without_bullet(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == '-' || probe::is_space(line[i]))) ++i;
    return std::string(line.substr(i));
}

// "(\d+) critical, (\d+) error": the critical count when the line has that form.
std::optional<long> critical_count(std::string_view line) {
    // Tries each place where the words occur until one has digits on both sides. In "- System log:
    // 3 critical, 12 error event(s)" the first place fits and the result is 3.
    for (std::size_t at = line.find(" critical, "); at != std::string_view::npos; at = line.find(" critical, ", at + 1)) {
        // Walks back from the space before "critical" to the first digit of the number.
        std::size_t begin = at;
        while (begin > 0 && probe::is_ascii_digit(line[begin - 1])) --begin;
        // 11 is the length of " critical, ", so i starts at the second number. Change both
        // together.
        std::size_t i = at + 11;
        const std::size_t digits = i;
        while (i < line.size() && probe::is_ascii_digit(line[i])) ++i;
        // Goes on searching if either number is missing or " error" does not follow.
        if (begin == at || i == digits || line.compare(i, 6, " error") != 0) continue;
        return std::stol(std::string(line.substr(begin, at - begin)));
    }
    return std::nullopt;
}

void progress_line(int current, int total, std::string_view text) {
    constexpr int width = 30;
    // The bar is 30 characters wide: step 1 of 17 gives 1.76, rounded to 2 filled ones, and step
    // 17 fills all 30. The caller must pass a total above zero and a current step no larger than
    // it, or the length of the dashes would go below zero.
    const int filled = static_cast<int>(std::lround(width * static_cast<double>(current) / total));
    platform::say_raw(fmt::format("[{}{}] {}/{} {}\r", std::string(static_cast<std::size_t>(filled), '='),
                                  std::string(static_cast<std::size_t>(width - filled), '-'), current, total, text));
    // The line ends in a carriage return so that the next one overwrites it. Without a line break
    // the output could stay in the buffer, hence the flush.
    platform::flush_output();
}

// --- The full scan's own probes --------------------------------------------------------------------------

void blue_screen_items(std::vector<ReportItem>& items) {
    Minidumps minidumps;
    try {
        minidumps = list_minidumps();
    } catch (...) {
        items.push_back(not_checked_item("Blue Screen", unchecked(std::current_exception())));
        return;
    }
    const auto [status, n] = minidumps;
    using Status = platform::DirectoryListing::Status;
    // Each status has its own answer. Listed gives a real result, and a refused or failed listing
    // is "not checked". A folder that does not exist is "Unknown": nothing prevented the look, but
    // there was nothing to judge by.
    switch (status) {
        case Status::Listed: {
            if (n > 0) {
                items.push_back({"Blue Screen", "Needs Attention", fmt::format("{} minidump files found. Recent BSODs detected.", n)});
            } else {
                items.push_back({"Blue Screen", "OK", "No minidump files found. No recent BSODs detected."});
            }
            return;
        }
        case Status::AccessDenied:
            items.push_back(not_checked_item("Blue Screen", unchecked("Access denied to Minidump directory.")));
            return;
        case Status::NotFound:
            items.push_back({"Blue Screen", "Unknown", "Minidump directory not found."});
            return;
        case Status::Failed:
            items.push_back(not_checked_item("Blue Screen", unchecked("Error checking BSOD status.")));
            return;
    }
}

void performance_items(std::vector<ReportItem>& items) {
    try {
        // All three values are read before the first item is added, so a failure gives a single
        // "System Performance" item and no half-filled group.
        const double cpu = cpu_over_one_second();
        const double memory = memory_percent();
        const double disk = current_drive_percent();
        items.push_back(cpu > 80 ? ReportItem{"CPU Usage", "Needs Attention", fmt::format("High CPU usage: {}%.", percent(cpu))}
                                 : ReportItem{"CPU Usage", "OK", fmt::format("Usage: {}%.", percent(cpu))});
        items.push_back(memory > 80
                            ? ReportItem{"Memory Usage", "Needs Attention", fmt::format("High memory usage: {}%.", percent(memory))}
                            : ReportItem{"Memory Usage", "OK", fmt::format("Usage: {}%.", percent(memory))});
        // The disk limit is 90, against 80 for CPU and memory. The limits themselves still count
        // as OK.
        items.push_back(disk > 90 ? ReportItem{"Disk Usage", "Needs Attention", fmt::format("Disk nearly full: {}%.", percent(disk))}
                                  : ReportItem{"Disk Usage", "OK", fmt::format("Usage: {}%.", percent(disk))});
    } catch (...) {
        items.push_back(not_checked_item("System Performance", unchecked(std::current_exception())));
    }
}

void network_items(std::vector<ReportItem>& items) {
    // Tested up front so that the item can name the setting to change, instead of the general text
    // for an exception from checked_ping.
    if (!is_plain_host(public_test_host())) {
        items.push_back(not_checked_item("Internet Connectivity", {"the test host is not a host name or address",
                                                                   "Set PEXLO_CONNECTIVITY_HOST to a host name or address."}));
        return;
    }
    try {
        const auto ping = run_command_outcome(checked_ping(2), std::chrono::seconds(30));
        // A ping that never started says nothing about the connection.
        if (ping.not_run) {
            // Comes before the look at the output, because a ping that did not start has no reply
            // in its text and would read as a lost connection.
            items.push_back(not_checked_item("Internet Connectivity", unchecked(*ping.not_run, "ping")));
        } else if (has_connectivity(ping.text)) {
            items.push_back({"Internet Connectivity", "OK", "Internet connectivity is working."});
        } else {
            items.push_back({"Internet Connectivity", "Needs Attention", "No internet connectivity detected."});
        }
    } catch (...) {
        items.push_back(not_checked_item("Internet Connectivity", unchecked(std::current_exception())));
    }
}

void driver_items(std::vector<ReportItem>& items) {
    try {
        // An empty list is rated OK, so a query that fails has to arrive here as an exception.
        const auto devices = get_problem_devices();
        if (!devices.empty()) {
            items.push_back({"Drivers", "Needs Attention",
                             fmt::format("{} problematic device(s) found. Check Device Manager.", devices.size())});
        } else {
            items.push_back({"Drivers", "OK", "No driver errors detected."});
        }
    } catch (...) {
        items.push_back(not_checked_item("Drivers", unchecked(std::current_exception())));
    }
}

void boot_items(std::vector<ReportItem>& items) {
    try {
        const double boot = value_of(metrics_facility().boot_time(), "boot time");
        // Both are seconds since the epoch, so the difference is the uptime in seconds.
        const double uptime = static_cast<double>(std::time(nullptr)) - boot;
        // Happens when the clock was set back after the start. Without this case the next one
        // would print negative minutes.
        if (uptime < 0) {
            items.push_back({"Boot Time", "Unknown", "The boot time is later than the system clock; the uptime is unknown."});
        } else if (uptime < 3600) {
            // 1800 seconds print as 30 minutes and 9000 as 2.5 hours; from exactly 3600 on the
            // text is in hours.
            items.push_back({"Boot Time", "OK", fmt::format("System booted recently ({:.0f} minutes ago).", uptime / 60)});
        } else {
            items.push_back({"Boot Time", "OK", fmt::format("System has been running for {:.1f} hours.", uptime / 3600)});
        }
    } catch (...) {
        items.push_back(not_checked_item("Boot Time", unchecked(std::current_exception())));
    }
}

void battery_items(std::vector<ReportItem>& items) {
    try {
        // Thrown inside the try block, so on other systems it ends as a "not checked" item.
        if (!is_windows_host()) throw NotAvailable();
        const auto battery = metrics_facility().sensors_battery();
        // Handled before value_of, so that a machine without a battery is "Unknown" and not
        // treated as a failed reading.
        if (battery.status == platform::MetricStatus::NotPresent) {
            items.push_back({"Battery", "Unknown", "No battery detected (desktop?)."});
            return;
        }
        const double level = value_of(battery, "battery").percent;
        if (level < 20) {
            items.push_back({"Battery", "Needs Attention", fmt::format("Low battery: {}%.", probe::plain_number(level))});
        } else {
            items.push_back({"Battery", "OK", fmt::format("Battery: {}%.", probe::plain_number(level))});
        }
    } catch (...) {
        items.push_back(not_checked_item("Battery", unchecked(std::current_exception())));
    }
}

void hung_items(std::vector<ReportItem>& items) {
    try {
        std::vector<std::string> names;
        // The names are collected first because the message lists them all. No names means OK, so
        // a failing search has to throw.
        for (const auto& application : find_hung_windows()) names.push_back(application.name);
        if (!names.empty()) {
            items.push_back({"Hung Processes", "Needs Attention", fmt::format("Hung processes detected: {}.", join(names, ", "))});
        } else {
            items.push_back({"Hung Processes", "OK", "No hung processes found."});
        }
    } catch (...) {
        items.push_back(not_checked_item("Hung Processes", unchecked(std::current_exception())));
    }
}

using LineRating = std::function<void(const std::string&, std::vector<ReportItem>&)>;

// A printing check rated line by line; rate() adds the items of one line. What the check could not look
// at it told the listener: those lines become items of their own, "not checked" with the advice,
// whatever their words would match.
void rated_items(std::vector<ReportItem>& items, void (*check)(), const ReportItem& failure, const LineRating& rate) {
    try {
        // Has to exist before the check starts and on the same thread, otherwise the reasons would
        // be lost.
        UncheckedListener listener;
        const auto lines = captured_lines(check);
        const auto heard = listener.take();
        std::size_t next = 0;
        for (const auto& line : lines) {
            // Lines and reasons are matched by order: the first "not checked" line takes the first
            // reason, and so on. Once the reasons are used up, such a line is rated like any
            // other.
            if (next < heard.size() && probe::contains(line, NOT_CHECKED_WORDS)) {
                items.push_back(not_checked_item(failure.name, heard[next++]));
            } else {
                rate(line, items);
            }
        }
        // Reasons for which no printed line was found still get an item, so nothing unchecked
        // drops out of the report.
        for (; next < heard.size(); ++next) items.push_back(not_checked_item(failure.name, heard[next]));
    } catch (...) {
        // Items added before the exception stay in the list; this one joins them.
        items.push_back(failure);
    }
}

// The rating of a check whose lines are "Unknown" when they report an error and "OK" when they hold one
// of the markers; other lines are left out.
LineRating error_else_ok(std::string name, std::initializer_list<std::string_view> markers) {
    // The markers are copied into a vector because the array behind an initializer_list is gone
    // after the call, while the returned function runs later. The views inside stay valid as long
    // as they point to string literals, as the callers below pass.
    return [name = std::move(name), markers = std::vector<std::string_view>(markers)](
               const std::string& line, std::vector<ReportItem>& out) {
        // Tested first, so a line with both "Error" and a marker counts as "Unknown".
        if (probe::contains(line, "Error")) {
            out.push_back({name, "Unknown", line});
        } else if (std::any_of(markers.begin(), markers.end(),
                               [&](std::string_view marker) { return probe::contains(line, marker); })) {
            out.push_back({name, "OK", line});
        }
    };
}

// The update status: the first line that says nothing is pending, else the first that says something is,
// else the first error; a pending restart that could not be read is not checked instead.
void update_status_items(std::vector<ReportItem>& items) {
    constexpr std::string_view NAME = "Update Status";
    try {
        UncheckedListener listener;
        const auto printed = captured_lines(&diagnose_update_status);
        for (const auto& why : listener.take()) items.push_back(not_checked_item(std::string(NAME), why));
        std::vector<std::string> lines;
        for (const auto& line : printed) {
            // The line for a failed check names "pending updates" and would match the search for
            // pending ones below, so it is taken out after its reason became an item.
            if (!probe::contains(line, NOT_CHECKED_WORDS)) lines.push_back(line);
        }
        // Each search covers all lines, so the kind of line decides and not its position in the
        // output.
        const auto find = [&](auto predicate) { return std::find_if(lines.begin(), lines.end(), predicate); };
        // Has to come before the next search: "No pending updates" also contains "pending updates"
        // and would otherwise be reported as needing attention. If no search finds a line, no item
        // is added here.
        if (auto it = find([](const std::string& l) {
                return probe::contains(l, "No pending updates") || probe::contains(l, "up to date");
            });
            it != lines.end()) {
            items.push_back({std::string(NAME), "OK", *it});
        } else if (auto pending = find([](const std::string& l) {
                       return probe::contains(l, "You have updates pending") || probe::icontains(l, "pending updates");
                   });
                   pending != lines.end()) {
            items.push_back({std::string(NAME), "Needs Attention", *pending});
        } else if (auto error = find([](const std::string& l) { return probe::contains(l, "Error"); }); error != lines.end()) {
            items.push_back({std::string(NAME), "Unknown", *error});
        }
    } catch (...) {
        items.push_back({std::string(NAME), "Unknown", "Error checking update status."});
    }
}

}  // namespace

bool is_not_checked(const ReportItem& item) {
    // Decided by the status text alone, so the wording of the status is part of the interface.
    return components::is_not_checked(item.status);
}

namespace {

void print_summary_of(const std::vector<ReportItem>& items) {
    say("\nSummary:");
    // Pointers into the caller's list, valid because the list does not change while the summary is
    // printed.
    std::vector<const ReportItem*> issues, unchecked_items;
    for (const auto& item : items) {
        // Items with the status "Unknown" go into neither list. They are shown in the report
        // itself but don't affect the summary.
        if (item.status == "Needs Attention") issues.push_back(&item);
        if (is_not_checked(item)) unchecked_items.push_back(&item);
    }
    if (issues.empty() && unchecked_items.empty()) {
        say("No major problems found. Your system appears healthy!");
        say("Recommendations: Keep your system updated, restart occasionally, and monitor for issues. If you notice any "
            "problems, use the individual diagnostics one by one for targeted checks.");
        return;
    }
    if (issues.empty()) {
        // Worded more carefully than the healthy message above, since some checks gave no result.
        say("No major problems found by the checks that ran.");
    } else {
        say(fmt::format("{} issue(s) found. Please review the following recommendations:", issues.size()));
        for (std::size_t i = 0; i < issues.size(); ++i) {
            say(fmt::format("{}. {}: {}", i + 1, issues[i]->name, issues[i]->message));
        }
    }
    // Unchecked is neither healthy nor a problem: listed apart, with what lets each check run.
    if (!unchecked_items.empty()) {
        say(fmt::format("{} check(s) could not run:", unchecked_items.size()));
        for (std::size_t i = 0; i < unchecked_items.size(); ++i) {
            say(fmt::format("{}. {}: {} - {}", i + 1, unchecked_items[i]->name, unchecked_items[i]->status,
                            unchecked_items[i]->message));
        }
    }
    // The other branch is reached only with unchecked items and no issues, because a result
    // without either has already returned above.
    if (!issues.empty()) {
        say(linux_further::on_linux()
                ? "Recommendations: Address each issue one by one as listed above. For further help, consult your "
                  "distribution's documentation or a technician."
                : "Recommendations: Address each issue one by one as listed above. For further help, consult Windows Help or a "
                  "technician.");
    } else {
        say("Recommendations: Let the checks that could not run do so as listed above, then scan again. Keep your system "
            "updated and restart occasionally.");
    }
}

}  // namespace

void diagnose_full_system(const FullScanPace& pace) {
    say("=== Full System Scan ===");
    // The position of a text is its step number: the first belongs to case 1. A new step needs its
    // text and its case at the same place; the total follows from the array.
    static constexpr std::string_view STEPS[] = {
        "Scanning system...",          "Scanning performance...",       "Scanning network...",
        "Scanning drivers...",         "Scanning boot time...",         "Scanning battery...",
        "Scanning for hung processes...", "Scanning security...",        "Scanning hardware...",
        "Scanning software...",        "Scanning hardware temperature & health...", "Testing network speed...",
        "Analyzing event logs...",     "Checking update status...",     "Checking resource usage history...",
        "Analyzing startup impact...", "Generating HTML report...",
    };
    constexpr int total = static_cast<int>(std::size(STEPS));
    const bool linux_host = linux_further::on_linux();
    // Filled in the order of the steps, which is also the order of the printed report, the saved
    // file and the summary.
    std::vector<ReportItem> items;
    const auto append = [&](std::vector<ReportItem> more) { items.insert(items.end(), more.begin(), more.end()); };

    for (int step = 1; step <= total; ++step) {
        progress_line(step, total, STEPS[step - 1]);
        // Keeps each progress line on screen for a moment before its step begins; tests pass a
        // shorter wait.
        std::this_thread::sleep_for(pace.step_wait);
        switch (step) {
            case 1: linux_host ? linux_further::kernel_crash_items(items) : blue_screen_items(items); break;
            case 2: performance_items(items); break;
            case 3: network_items(items); break;
            case 4: linux_host ? linux_further::driver_items(items) : driver_items(items); break;
            case 5: boot_items(items); break;
            case 6: linux_host ? linux_further::battery_items(items) : battery_items(items); break;
            case 7: linux_host ? linux_further::hung_items(items) : hung_items(items); break;
            case 8: append(diagnose_security()); break;
            case 9: append(diagnose_hardware()); break;
            case 10: append(diagnose_software()); break;
            case 11:
                // The item passed here has two uses: it is added as it stands if the check throws,
                // and its name labels the parts that were not checked.
                rated_items(items, &diagnose_temperature_health,
                            {"Temperature & Health", "Unknown", "Error checking temperature/health."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (probe::contains(line, "Warning")) {
                                    out.push_back({"Temperature & Health", "Needs Attention", line});
                                } else if (probe::contains(line, "normal") || probe::contains(line, "OK")) {
                                    out.push_back({"Temperature & Health", "OK", line});
                                }
                            });
                break;
            case 12:
                rated_items(items, &diagnose_network_speed, {"Network Speed", "Unknown", "Error running speed test."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                // Covers a speed test that broke off. A missing client normally
                                // reaches the listener first and becomes a "not checked" item
                                // without getting here.
                                if (probe::contains(line, "Error") || probe::contains(line, "not installed")) {
                                    out.push_back({"Network Speed", "Unknown", line});
                                } else if (probe::contains(line, "Download Speed") || probe::contains(line, "Upload Speed")) {
                                    out.push_back({"Network Speed", "OK", line});
                                }
                            });
                break;
            case 13:
                rated_items(items, &diagnose_event_log, {"Event Log", "Unknown", "Error analyzing event logs."},
                            [](const std::string& line, std::vector<ReportItem>& out) {
                                if (const auto critical = critical_count(line)) {
                                    // Only critical events call for attention. "0 critical, 12
                                    // error" is rated OK, and the number of errors stays visible
                                    // in the message.
                                    out.push_back({"Event Log", *critical > 0 ? "Needs Attention" : "OK", without_bullet(line)});
                                } else if (probe::contains(line, "could not be read") || probe::contains(line, "timed out")) {
                                    out.push_back({"Event Log", "Unknown", without_bullet(line)});
                                }
                            });
                break;
            case 14: update_status_items(items); break;
            case 15:
                // The percent sign is in the sample lines but not in the history lines, so a
                // complete run adds five OK items, one per sample.
                rated_items(items, &diagnose_resource_history,
                            {"Resource History", "Unknown", "Error checking resource usage."},
                            error_else_ok("Resource History", {"%", "GPU"}));
                break;
            case 16:
                rated_items(items, &diagnose_startup_impact,
                            {"Startup Impact", "Unknown", "Error analyzing startup impact."},
                            error_else_ok("Startup Impact", {"Startup Programs"}));
                break;
            case 17:
                // Works on the full_report.txt that is already on disk, because this scan saves
                // its own further down. If there is none, the printed hint holds neither "Error"
                // nor the marker and the step adds no item.
                rated_items(items, &diagnose_html_report, {"HTML Report", "Unknown", "Error generating HTML report."},
                            error_else_ok("HTML Report", {"HTML report generated"}));
                break;
            default: break;
        }
    }

    // Eighty blanks cover the last progress line, and the carriage return puts the report at the
    // start of the row.
    platform::say_raw(std::string(80, ' ') + "\r");
    say("\n--- Full System Report ---");
    std::string report;
    for (const auto& item : items) {
        // diagnose_html_report picks its colours from this form; it looks for ": Not checked" with
        // the colon, so the status must follow the name directly.
        const auto line = fmt::format("{}: {} - {}", item.name, item.status, item.message);
        say(line);
        report += line + "\n";
    }
    bool saved = false;
    try {
        platform::write_file_atomic("full_report.txt", report);
        saved = true;
    } catch (const std::exception& e) {
        // A report that can't be saved does not end the scan: the summary still follows and the
        // closing line uses the flag.
        say(std::string("Warning: Could not save full_report.txt: ") + e.what());
    }

    print_summary_of(items);
    // The closing line tells what happened to the file, not what was meant to happen.
    say(saved ? "\nReport saved to full_report.txt." : "\nReport not saved: full_report.txt could not be written.");
}

}  // namespace pexlo::scenarios
