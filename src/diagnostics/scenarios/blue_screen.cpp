/*
 * Gathers signs of blue screens and their likely causes: minidumps, unexpected shutdown events,
 * memory and disk load, and device problem codes. diagnose_blue_screen hands a Linux host to its
 * own routine and otherwise runs the checks in turn, each adding to one shared Findings. The event
 * text and the device lines come back as return values and go into the details file, which is
 * saved before the summary is printed. A check that cannot run is noted in the findings, and the
 * next one still runs.
 */
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

// Marks one event in the text output of wevtutil; the number has to agree with the EventID in the
// query.
constexpr std::string_view SHUTDOWN_EVENT = "Event ID: 41";
// The query returns at most this many events.
constexpr std::size_t MAX_SHUTDOWN_EVENTS = 5;

// The cast to int gives the problem code as a plain number, with a null code becoming 0, which is
// the form has_problem_code compares.
constexpr std::string_view DEVICES_SCRIPT =
    "Get-PnpDevice -PresentOnly | Select-Object FriendlyName, Status, Class, "
    "@{Name=\"ProblemCode\";Expression={[int]$_.ConfigManagerErrorCode}} | ConvertTo-Json";

constexpr std::string_view WARNING_ICON = "\u26a0\ufe0f";
constexpr std::string_view OK_ICON = "\u2705";
constexpr std::string_view UNKNOWN_ICON = "\u2753";

// The checks only append, so both lists keep the order in which diagnose_blue_screen calls them.
struct Findings {
    std::vector<std::string> results;
    std::vector<std::string> recommendations;

    void not_checked(std::string_view what, std::string_view why, std::string_view program = {}) {
        add_not_checked(results, recommendations, what, why, program);
    }
};

// Has no catch of its own: an exception from list_minidumps is left to the caller, which records
// it.
void check_minidumps(Findings& found) {
    const auto [status, dumps] = list_minidumps();
    using Status = platform::DirectoryListing::Status;
    switch (status) {
        case Status::Listed: {
            if (dumps > 0) {
                found.results.push_back(
                    fmt::format("Found {} minidump file(s). Analyze with BlueScreenView or Event Viewer.", dumps));
                found.recommendations.emplace_back("Analyze minidump files for error codes and drivers involved.");
            } else {
                found.results.emplace_back("No minidump files found. Check Event Viewer (System logs) for Event ID 1001.");
            }
            break;
        }
        case Status::AccessDenied:
            found.not_checked("minidump files", "Minidump directory requires administrator rights to read");
            break;
        case Status::Failed:
            found.not_checked("minidump files", "Error accessing Minidump directory");
            break;
        // A missing directory is an answer rather than a failed check, so it becomes a plain
        // result with advice to turn dumps on.
        case Status::NotFound:
            found.results.emplace_back(
                "Minidump directory not found. Enable minidumps in System Properties > Advanced > Startup and Recovery.");
            found.recommendations.emplace_back("Enable minidump creation for future BSOD analysis.");
            break;
    }
}

// Counts matches that do not overlap, since the search resumes behind the last one: "aa" in "aaaa"
// gives 2. The part must not be empty, or the search would find the same position again and never
// end.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// The event text, whatever it is, goes into the details.
std::string check_unexpected_shutdowns(Findings& found) {
    // The count in /c:5 and MAX_SHUTDOWN_EVENTS must change together. With /rd:true the newest
    // events come first, so the limit drops the oldest ones.
    const auto query = run_command_outcome(
        fmt::format("wevtutil qe System /q:\"*[System[(EventID=41) and {}]]\" /c:5 /rd:true /f:text", EVENT_WINDOW_XPATH),
        30s);
    const auto& events = query.text;
    // A query that succeeds without a matching event adds no result; the details then carry
    // whatever text it gave.
    if (query.failed()) {
        found.not_checked("unexpected shutdowns", query.failure(), "wevtutil");
    } else if (probe::contains(events, SHUTDOWN_EVENT)) {
        // The marker may turn up more than once within an event's text, so the count is held to
        // what the query can return: 7 matches are still reported as 5.
        const auto count = std::min(occurrences(events, SHUTDOWN_EVENT), MAX_SHUTDOWN_EVENTS);
        found.results.push_back(
            fmt::format("{} unexpected shutdown(s) in the last 7 days. Likely BSOD or power related.", count));
        found.recommendations.emplace_back("Check for hardware issues and update drivers.");
    }
    // Copies the text out, as the reference points into the local query.
    return events;
}

void check_memory(Findings& found) {
    try {
        const auto memory = metrics_facility().virtual_memory();
        // Thrown only to reach the catch below, so that a missing metric and a failing call are
        // reported the same way.
        if (!memory) throw std::runtime_error(memory.reason());
        found.results.push_back(fmt::format("Memory usage: {:.1f}%.", memory->percent));
        // Compares the unrounded figure: 90.04 is printed as 90.0% and still brings the advice,
        // while exactly 90 does not.
        if (memory->percent > 90)
            found.recommendations.emplace_back("High memory usage detected. Test RAM or upgrade if needed.");
    } catch (const std::exception& e) {
        found.not_checked("memory usage", e.what());
    }
}

void check_disk(Findings& found) {
    try {
        // Measures the drive of the current directory, which need not be the system drive.
        const auto drive = platform::path_to_utf8(platform::host().current_drive_root());
        const auto usage = metrics_facility().disk_usage(drive);
        if (!usage) throw std::runtime_error(usage.reason());
        found.results.push_back(fmt::format("Disk usage: {:.1f}%.", usage->percent));
        if (usage->percent > 90) found.recommendations.emplace_back("Disk nearly full. Free up space.");
    } catch (const std::exception& e) {
        found.not_checked("disk usage", e.what());
    }
}

// A numeric code is a problem unless it is 0. Any other value is judged by its text, where empty
// and "0" mean no problem, so a code given as the string "0" is not counted.
bool has_problem_code(const Json& code) {
    if (const auto number = probe::number_of(code)) return *number != 0;
    const auto text = probe::text_of(code);
    return !text.empty() && text != "0";
}

// Returns one line per device for the details, while the findings get only the number of devices
// with a problem code. If the query throws, the lines collected so far are kept and the failure
// follows them.
std::vector<std::string> check_devices(Findings& found) {
    std::vector<std::string> entries{"Full driver dump:"};
    try {
        const auto devices = ps_json(std::string(DEVICES_SCRIPT), 60s);
        entries.emplace_back("Driver status summary with icons:");
        std::size_t with_errors = 0;
        for (const auto& device : devices) {
            const auto code = probe::field_or_null(device, "ProblemCode");
            const auto status = probe::record_text_or(device, "Status", "Unknown");
            std::string_view icon = UNKNOWN_ICON;
            // The problem code outranks the status: code 22 with status "OK" gets the warning icon
            // and is counted. Code 0 with status "Error" keeps the question mark and is not.
            if (has_problem_code(code)) {
                icon = WARNING_ICON;
                ++with_errors;
            } else if (status == "OK") {
                icon = OK_ICON;
            }
            entries.push_back(fmt::format("{} {} | Status: {} | ProblemCode: {}", icon,
                                          probe::record_text_or(device, "FriendlyName", "Unknown device"), status,
                                          probe::record_text_or(device, "ProblemCode", "0")));
        }
        if (with_errors > 0) {
            found.results.push_back(fmt::format("{} drivers found with errors.", with_errors));
            found.recommendations.emplace_back("Update or reinstall problematic drivers via Device Manager.");
        }
    } catch (const std::exception& e) {
        entries.push_back(fmt::format("Driver query failed: {}", e.what()));
        found.not_checked("drivers", e.what());
    }
    return entries;
}

}  // namespace

void diagnose_blue_screen(const app::Scenario& scenario) {
    if (platform::host().os() == platform::OsKind::Linux) return diagnose_blue_screen_on_linux(scenario);
    print_heading(scenario.heading_title);
    Findings found;
    try {
        // This check is wrapped here because it lets exceptions through; without the catch, one
        // would end the whole diagnostic.
        check_minidumps(found);
    } catch (const std::exception& e) {
        found.not_checked("minidump files", e.what());
    }
    const auto events = check_unexpected_shutdowns(found);
    check_memory(found);
    check_disk(found);
    const auto device_entries = check_devices(found);

    std::vector<std::string> details{
        "Blue screen diagnostics - " + platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S"),
        "",
        "Unexpected shutdown events (last 7 days):",
        events.empty() ? std::string("None") : events,
        "",
    };
    // The device lines come last, below the blank entry that closes the event section.
    details.insert(details.end(), device_entries.begin(), device_entries.end());
    save_details(scenario.details_file, details);

    // Has to follow all the checks, as an empty list means that none of them had any advice.
    if (found.recommendations.empty()) found.recommendations.emplace_back("No action required.");
    print_summary(found.results, found.recommendations);
}

}  // namespace pexlo::scenarios
