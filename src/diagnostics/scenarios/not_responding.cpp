// System not responding: hung applications, processor and memory load, critical system errors, full
// disks and a pending restart.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

using namespace std::chrono_literals;

using Run = RunRecord;

// Turns a failed metric into an exception carrying its reason, so that a check can read its
// metrics in a straight line and report any failure from its single catch block.
template <typename T>
T required(platform::MetricResult<T> result) {
    if (!result) throw std::runtime_error(result.reason());
    return std::move(result).value();
}

// Writes each hung application with PID and window title to the details, but only its name to the
// printed results. If the search throws, the check is recorded as not run and returns early, so
// "No hung processes detected." appears only after a search that completed.
void hung_applications(Run& run) {
    std::vector<HungApplication> hung;
    try {
        hung = find_hung_windows();
    } catch (const std::exception& e) {
        run.details.push_back(std::string("Hung window check failed: ") + e.what());
        run.detail_group({"Applications Not Responding:", not_checked_text(e.what())});
        run.not_checked("hung applications", e.what());
        return;
    }
    run.details.emplace_back("Applications Not Responding:");
    for (const auto& app : hung) run.details.push_back(fmt::format("PID {}: {} - \"{}\"", app.pid, app.name, app.title));
    // The heading is already in the details, so an empty list still needs a line under it; the
    // empty entry that follows closes the group.
    if (hung.empty()) run.details.emplace_back("None");
    run.details.emplace_back();
    if (hung.empty()) {
        run.results.emplace_back("No hung processes detected.");
        return;
    }
    run.results.push_back(fmt::format("Found {} hung process(es):", hung.size()));
    for (const auto& app : hung) run.results.push_back("  \u2022 " + app.name);
    run.recommendations.emplace_back("End unresponsive tasks using Task Manager (Ctrl+Shift+Esc).");
    run.recommendations.emplace_back("Save your work before ending processes.");
    run.problem_found = true;
}

// Measures first and judges afterwards. A metric that cannot be read throws through required()
// before any threshold is tested, so the check ends as not checked and never as a half-judged
// load.
void load(Run& run, platform::Metrics& metrics) {
    try {
        // The system figure covers the same second as the per-process sampling.
        (void)metrics.cpu_percent_since_last_call();
        // This call spends the sampling second. The discarded CPU reading above starts the
        // system-wide interval and the reading below ends it, so the three calls have to stay in
        // this order.
        auto processes = required(metrics.processes(1000ms));
        const double cpu = required(metrics.cpu_percent_since_last_call());
        const auto memory = required(metrics.virtual_memory());

        // The block is built in a local list and reaches the details only when complete. The
        // process count is taken here, before the list is filtered and cut to ten, so it covers
        // all processes returned.
        std::vector<std::string> entries = {
            "System Performance at Scan Time:",
            fmt::format("CPU Usage: {:.1f}%", cpu),
            fmt::format("Memory Usage: {:.1f}% ({} GB / {} GB)", memory.percent,
                        gigabytes(static_cast<double>(memory.used)), gigabytes(static_cast<double>(memory.total))),
            fmt::format("Running Processes: {}", processes.size()),
            "",
            "Top 10 CPU-consuming processes:",
        };
        // Per process as the facility reports it (not divided by the processors), the idle process included.
        std::erase_if(processes, [](const auto& p) { return !p.cpu_percent.has_value(); });
        // The comparator dereferences cpu_percent, which is why entries without a value are erased
        // first. The stable sort keeps processes of equal load in the order in which they were
        // reported.
        std::stable_sort(processes.begin(), processes.end(),
                         [](const auto& a, const auto& b) { return *a.cpu_percent > *b.cpu_percent; });
        // Cutting after the sort keeps the ten busiest. The size test matters because resize would
        // otherwise pad a shorter list with empty processes.
        if (processes.size() > 10) processes.resize(10);
        for (const auto& process : processes) {
            // Resident memory as a share of the total: 2 GB of 16 GB gives 12.5%. A total of zero
            // would divide by zero, so it yields 0.0, and a process without a memory figure counts
            // as zero.
            const double share = memory.total == 0 ? 0.0
                                                   : static_cast<double>(process.rss.value_or(0)) /
                                                         static_cast<double>(memory.total) * 100.0;
            entries.push_back(fmt::format("PID {}: {} - CPU: {:.1f}%, Memory: {:.1f}%", process.pid, process.name,
                                          *process.cpu_percent, share));
        }
        entries.emplace_back();
        run.details.insert(run.details.end(), entries.begin(), entries.end());

        // The limits are exclusive: 95.0% falls to the lower branch and 85.0% reports nothing.
        // Only the upper branch marks a problem, but both add advice, and that is enough to
        // suppress the closing all-clear. Memory below follows the same pattern.
        if (cpu > 95) {
            run.results.push_back(fmt::format("Extremely high CPU usage detected: {:.1f}%", cpu));
            run.recommendations.emplace_back("Check Task Manager for CPU-intensive processes.");
            run.problem_found = true;
        } else if (cpu > 85) {
            run.results.push_back(fmt::format("High CPU usage detected: {:.1f}%", cpu));
            run.recommendations.emplace_back("Monitor CPU usage and close unnecessary applications.");
        }
        if (memory.percent > 95) {
            run.results.push_back(fmt::format("Critical memory usage: {:.1f}%", memory.percent));
            run.recommendations.emplace_back("Close memory-intensive applications immediately.");
            run.problem_found = true;
        } else if (memory.percent > 85) {
            run.results.push_back(fmt::format("High memory usage: {:.1f}%", memory.percent));
            run.recommendations.emplace_back("Consider closing some applications to free memory.");
        }
    } catch (const std::exception& e) {
        run.detail_group({"Performance Analysis:", std::string("Error measuring performance: ") + e.what()});
        run.not_checked("processor and memory load", e.what());
    }
}

// Asks the System log for critical events (level 1) and errors (level 2) within the shared time
// window, newest first and at most 100, then counts them in the text output.
void critical_errors(Run& run) {
    const auto query = fmt::format(
        "wevtutil qe System /q:\"*[System[(Level=1 or Level=2) and {}]]\" /c:100 /rd:true /f:text", EVENT_WINDOW_XPATH);
    const auto outcome = run_command_outcome(query, 30s);
    const auto& text = outcome.text;
    // Written before the failure test, so the details also keep the error text of a query that
    // failed.
    run.detail_group({"Critical System Errors (last 7 days, newest 100):",
                      text.empty() ? "No critical errors in the last 7 days" : text});
    if (outcome.failed()) {
        run.not_checked("critical system errors", outcome.failure(), "wevtutil");
        return;
    }
    // An empty answer means that no event matched. Text that begins with "Error" or lacks the
    // "Event ID" label holds nothing to count, so neither produces a finding.
    if (text.empty() || text.rfind("Error", 0) == 0 || !probe::contains(text, "Event ID")) return;
    // Counts the label rather than parsing the events, resuming one character past each hit. Three
    // labels print as "3"; 100 or more print as "100+", since the real number may be higher.
    std::size_t count = 0;
    for (auto at = text.find("Event ID"); at != std::string::npos; at = text.find("Event ID", at + 1)) ++count;
    // The query stops at 100 events.
    const auto shown = count >= 100 ? std::string("100+") : std::to_string(count);
    run.results.push_back(fmt::format("Found {} critical system error(s) in the last 7 days.", shown));
    run.recommendations.emplace_back("Check Event Viewer for detailed error information.");
    run.problem_found = true;
}

// Judges each mounted partition by its free share. A failed listing throws through required() and
// marks the whole check as not run, whereas a single partition whose usage cannot be read is just
// passed over.
void disk_space(Run& run, platform::Metrics& metrics) {
    run.details.emplace_back("Disk Space Information:");
    try {
        for (const auto& partition : required(metrics.disk_partitions(false))) {
            // Optical media and partitions without a file system are left out, as their free space
            // says nothing about the health of the system.
            if (probe::contains(partition.options, "cdrom") || partition.fstype.empty()) continue;
            const auto usage = metrics.disk_usage(partition.mountpoint);
            if (!usage) continue;
            // Strips trailing backslashes so that "C:\" prints as "C:". The loop also copes with a
            // device name made up only of backslashes, which ends empty.
            auto caption = partition.device;
            while (!caption.empty() && caption.back() == '\\') caption.pop_back();
            // Derived from the used percentage, not from the byte counts printed beside it. 95.1%
            // used leaves 4.9% and is critical; exactly 5% free is only low, and exactly 15% is
            // not reported.
            const double free_share = 100.0 - usage->percent;
            // "on C: 4.9% free", not "on C:: ..."; a caption without its own colon gets one.
            const auto on = caption.ends_with(':') ? caption : caption + ":";
            run.details.push_back(fmt::format("{} {} GB free of {} GB ({:.1f}% free)", caption,
                                              gigabytes(static_cast<double>(usage->free)),
                                              gigabytes(static_cast<double>(usage->total)), free_share));
            if (free_share < 5) {
                run.results.push_back(fmt::format("Critical low disk space on {} {:.1f}% free", on, free_share));
                run.recommendations.push_back(fmt::format("Free up disk space on drive {} immediately.", caption));
                run.problem_found = true;
            } else if (free_share < 15) {
                run.results.push_back(fmt::format("Low disk space on {} {:.1f}% free", on, free_share));
                run.recommendations.push_back(fmt::format("Consider cleaning up drive {}.", caption));
            }
        }
        run.details.emplace_back();
    } catch (const std::exception& e) {
        run.detail_group({"Disk Space Analysis:", std::string("Error checking disk space: ") + e.what()});
        run.not_checked("disk space", e.what());
    }
}

// Reports a restart as a result with advice but leaves problem_found alone. Both sources together
// join as "Windows Update, Component servicing" in the details.
void pending_restart(Run& run) {
    try {
        // An empty list means that no source asks for a restart: reboot_pending throws when it
        // found none but could not read them all, and that case goes to the catch block.
        const auto reasons = reboot_pending();
        std::string joined;
        for (const auto& reason : reasons) joined += (joined.empty() ? "" : ", ") + reason;
        if (!reasons.empty()) {
            run.results.emplace_back("System restart required for Windows updates.");
            run.recommendations.emplace_back("Restart your computer to complete pending updates.");
        }
        run.detail_group({"Windows Update Status:",
                          reasons.empty() ? "No pending restart required" : "Restart pending (" + joined + ")"});
    } catch (const std::exception& e) {
        run.detail_group({"Windows Update Status:", std::string("Error checking update status: ") + e.what()});
        run.not_checked("pending restart", e.what());
    }
}

}  // namespace

// Hands over to the Linux scenario before anything is printed, so only one heading appears.
// Elsewhere the metrics facility is fetched before the heading, and a host without one throws
// before any output. The checks then run in a fixed order, which is also the order of their
// entries in the summary and the details file.
void diagnose_system_not_responding(const app::Scenario& scenario) {
    if (platform::host().os() == platform::OsKind::Linux) return diagnose_not_responding_on_linux(scenario);
    auto& metrics = metrics_facility();
    print_heading(scenario.heading_title);
    Run run;
    run.details = {"=== System Not Responding Technical Details ===", ""};
    hung_applications(run);
    load(run, metrics);
    critical_errors(run);
    disk_space(run, metrics);
    pending_restart(run);
    save_details(scenario.details_file, run.details);

    // The all-clear depends on there being no advice, not on problem_found, so a finding of the
    // milder kind, such as 90% memory use, also prevents it.
    if (run.recommendations.empty()) {
        run.results.emplace_back("No system responsiveness issues detected.");
        run.recommendations.insert(run.recommendations.end(),
                                   {"System appears to be running normally.",
                                    "If you experience freezes, restart the computer.",
                                    "Monitor Task Manager for any unusual process activity."});
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
