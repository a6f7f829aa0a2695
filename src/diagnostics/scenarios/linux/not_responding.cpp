// System not responding on Linux: processes stuck in uninterruptible sleep, pressure stall figures,
// out-of-memory kills in the kernel log, nearly full file systems by mount point and a restart that
// updates wait for.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/text.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace linux_not_responding {

using namespace std::chrono_literals;
using linux_kernel::add_unchecked;
using linux_kernel::Boot;
using linux_kernel::KernelLog;
using linux_kernel::message_line;
using linux_kernel::oom_kill;
using linux_kernel::parse_pressure;
using linux_kernel::parse_process_stat;
using linux_kernel::percent_text;
using linux_kernel::PRIORITY_ERROR;
using linux_kernel::ProcessStat;
using linux_kernel::read_kernel_log;
using linux_kernel::uses_apt;
using ListingStatus = platform::DirectoryListing::Status;

constexpr std::string_view REBOOT_REQUIRED = "/var/run/reboot-required";
constexpr std::string_view REBOOT_PACKAGES = "/var/run/reboot-required.pkgs";

// Pressure over the last ten seconds, in percent of the time: "some" tasks stalled, or "full": all of
// them at once. High is where the slow-system scenario calls it high, so that both say the same of one
// machine; critical is where the desktop stops answering: every task stalled a fifth of the time, or the
// processor nearly always busy. The processor has no meaningful "full" figure for the whole system.
constexpr double CPU_HIGH = 40, CPU_CRITICAL = 90;
constexpr double MEMORY_HIGH = 10, IO_HIGH = 20, FULL_HIGH = 5, FULL_CRITICAL = 20;

// The pid is kept beside the parsed figures because the second read looks the same processes up by
// it.
struct Blocked {
    int pid = 0;
    ProcessStat stat;
};

// The processes whose state is D ("disk sleep"); nullopt when no process could be read at all.
std::optional<std::vector<Blocked>> blocked(const std::vector<int>& pids) {
    std::vector<Blocked> found;
    // Tells "no process is blocked", an empty list, from "no process could be read", nullopt. It
    // is set once a stat file has been read and parsed, whatever the state in it.
    bool any = false;
    for (const int pid : pids) {
        const auto read = platform::read_machine_file(fmt::format("/proc/{}/stat", pid));
        if (!read.ok()) continue;  // ended meanwhile, or hidden from this user
        const auto stat = parse_process_stat(read.text);
        if (!stat) continue;
        any = true;
        if (stat->state == 'D') found.push_back({pid, *stat});
    }
    if (!any) return std::nullopt;
    return found;
}

// One second between the two reads: the metrics facility measures the processor over it (a recorded
// machine answers at once); without the facility the scenario waits itself.
std::string sampled_second() {
    // The measurement itself provides the pause between the two reads. If the facility is missing
    // or gives no figure, control falls through to the sleep, so the second read does not follow
    // immediately.
    if (auto* metrics = platform::host().metrics()) {
        if (const auto cpu = metrics->cpu_percent(1000ms)) return fmt::format("{}%", percent_text(*cpu));
    }
    std::this_thread::sleep_for(1s);
    return "not measured";
}

// Finds processes in state D twice, a second apart, and reports those that were in it both times.
// Ordinary disk access puts a process in that state for a moment, so a single read would accuse
// healthy programs.
void uninterruptible_sleep(RunRecord& run) {
    const std::string caption = "Processes in Uninterruptible Sleep (state D in two reads one second apart):";
    const auto listing = platform::list_machine_folder("/proc");
    std::vector<int> pids;
    for (const auto& name : listing.names) {
        // /proc also holds entries such as "self" and "meminfo"; names that are not positive whole
        // numbers are dropped.
        if (const auto pid = platform::parse_integer<int>(name); pid && *pid > 0) pids.push_back(*pid);
    }
    // An empty pid list is treated like one in which no process could be read, so both lead to the
    // not-checked report and not to a false "none".
    auto first = pids.empty() ? std::nullopt : blocked(pids);
    if (!first) {
        // This reason stands when /proc was listed but held nothing readable; the two tests below
        // replace it when the listing itself failed.
        components::Unchecked why{"no process could be read in /proc", "Run the diagnosis again"};
        if (listing.status == ListingStatus::NotFound) {
            why = {"/proc is not mounted", "Run the diagnosis on a system with /proc mounted"};
        } else if (listing.status != ListingStatus::Listed) {
            why = components::folder_unreadable("/proc", listing);
        }
        add_unchecked(run, "processes in uninterruptible sleep", why);
        run.detail_group({caption, not_checked_text(why.reason)});
        return;
    }
    std::vector<Blocked> stuck;
    // When the first read finds nothing blocked, the pause and the second read are skipped, so a
    // healthy system is not held up and its details carry no load figure.
    if (!first->empty()) {
        const auto load = sampled_second();
        std::vector<int> again;
        for (const auto& process : *first) again.push_back(process.pid);
        // The second read covers just the pids found in the first. If all of them have ended
        // meanwhile, blocked returns nullopt, which here means that nothing is stuck and becomes
        // an empty list.
        stuck = blocked(again).value_or(std::vector<Blocked>{});
        run.details.push_back(fmt::format("Processor load over the sampled second: {}", load));
    }
    run.details.push_back(caption);
    for (const auto& process : stuck) {
        run.details.push_back(fmt::format("PID {}: {}{}", process.pid, process.stat.name,
                                          process.stat.kernel_thread ? " (kernel thread)" : ""));
    }
    if (stuck.empty()) run.details.emplace_back("None");
    // Called without arguments, this adds an empty line that separates the section from the next
    // one.
    run.details.emplace_back();
    if (stuck.empty()) {
        run.results.emplace_back("No processes stuck in uninterruptible sleep.");
        return;
    }
    run.results.push_back(
        fmt::format("Found {} process(es) stuck in uninterruptible sleep (waiting for a disk, a network file "
                    "system or a driver):",
                    stuck.size()));
    for (const auto& process : stuck)
        run.results.push_back(fmt::format("  \u2022 {} (PID {})", process.stat.name, process.pid));
    run.recommendations.emplace_back(
        "Processes in uninterruptible sleep cannot be ended, not even with kill -9: check the disks (sudo "
        "smartctl -a /dev/sdX), the network shares (findmnt -t nfs,nfs4,cifs) and the kernel log (journalctl "
        "-k -b 0 -p warning).");
    run.recommendations.emplace_back("Save your work; a restart clears them.");
    run.problem_found = true;
}

// Turns the ten-second averages into at most one finding per resource. The processor is judged by
// its "some" figure alone and returns early; memory and I/O use both figures.
void judge_pressure(RunRecord& run, std::string_view resource, const linux_kernel::Pressure& p) {
    const auto ten = percent_text(p.some_avg10);
    if (resource == "cpu") {
        // The limits belong to the higher step: 39.9 is silent, 40 is high and 90 is critical.
        if (p.some_avg10 < CPU_HIGH) return;
        const bool critical = p.some_avg10 >= CPU_CRITICAL;
        run.results.push_back(
            fmt::format("{} processor pressure: tasks waited for a processor {}% of the last 10 seconds.",
                        critical ? "Critical" : "High", ten));
        run.recommendations.emplace_back(
            "Find the busy processes with top and close the ones you do not need.");
        if (critical) run.problem_found = true;
        return;
    }
    const bool memory = resource == "memory";
    // Either figure is enough to report. Memory at some 8 and full 6 is high because 6 reaches 5,
    // while I/O at some 15 and full 2 stays silent because both are below their limits of 20 and
    // 5.
    if (p.some_avg10 < (memory ? MEMORY_HIGH : IO_HIGH) && p.full_avg10 < FULL_HIGH) return;
    // Critical looks at the "full" figure alone: some 80 with full 10 is still just high.
    const bool critical = p.full_avg10 >= FULL_CRITICAL;
    run.results.push_back(fmt::format(
        "{} {} pressure: some tasks stalled {}% and all tasks {}% of the last 10 seconds.",
        critical ? "Critical" : "High", memory ? "memory" : "I/O", ten, percent_text(p.full_avg10)));
    run.recommendations.emplace_back(memory ? "Close memory-hungry programs (top, then M to sort by memory) "
                                              "or add memory or swap (free -h shows both)."
                                            : "Find what keeps the disks busy (sudo iotop, or iostat -x 1) "
                                              "and check the disks' health (sudo smartctl -a /dev/sdX).");
    // High pressure leaves the flag alone, but the advice added above already keeps the scenario
    // from saying that nothing was found.
    if (critical) run.problem_found = true;
}

// Reads the three pressure files separately, so that one that cannot be read does not cost the
// verdict on the others. The raw figures go to the details and the parsed ones to judge_pressure.
void pressure_stalls(RunRecord& run) {
    run.details.emplace_back("Pressure Stall Information (/proc/pressure):");
    // Missing files are counted instead of reported one by one, so a kernel without this feature
    // gives one note after the loop and not three.
    std::size_t absent = 0;
    for (const std::string_view resource : {"cpu", "memory", "io"}) {
        const auto path = fmt::format("/proc/pressure/{}", resource);
        const auto read = platform::read_machine_file(path);
        if (read.status == platform::FileRead::Status::NotFound) {
            ++absent;
            run.details.push_back(fmt::format("{}: not present", resource));
            continue;
        }
        if (!read.ok()) {
            auto why = components::file_unreadable(read);
            // A file that is present but cannot be read, for a reason other than access rights, is
            // taken as accounting that is switched off, so the advice becomes the kernel option.
            // Where access was denied, the advice from file_unreadable stays.
            if (read.status != platform::FileRead::Status::AccessDenied)
                why.advice =
                    "Start the kernel with psi=1 on its command line, which switches pressure stall "
                    "information on";
            add_unchecked(run, fmt::format("{} pressure", resource), why);
            run.details.push_back(fmt::format("{}: {}", resource, not_checked_text(why.reason)));
            continue;
        }
        const auto pressure = parse_pressure(read.text);
        // The trimmed text is kept in a variable because the lines in the loop are views into it.
        // They are written before the parse result is tested, so figures that cannot be understood
        // are still visible in the details.
        const auto figures = probe::trim(read.text);
        for (const auto line : probe::split_lines(figures))
            run.details.push_back(fmt::format("{}: {}", resource, line));
        if (!pressure) {
            add_unchecked(run, fmt::format("{} pressure", resource),
                          {fmt::format("{} holds no pressure figures", path), "Run the diagnosis again"});
            continue;
        }
        judge_pressure(run, resource, *pressure);
    }
    run.details.emplace_back();
    // The 3 is the number of resources in the loop above and has to change with that list.
    if (absent == 3) {
        add_unchecked(run, "pressure stall information",
                      {"no /proc/pressure: the kernel reports none",
                       "A kernel built with pressure stall information (CONFIG_PSI) and started with psi=1 "
                       "reports it"});
    } else if (absent > 0) {
        add_unchecked(run, "pressure stall information",
                      {"some files of /proc/pressure are missing", "Run the diagnosis again"});
    }
}

// Searches the kernel log of two boots and gathers lines for the details and victims for the
// summary. Nothing is written until both are done, because the "None" under the caption depends on
// the victims of both.
void oom_kills(RunRecord& run) {
    std::vector<std::string> lines;
    std::vector<std::string> victims;
    const struct {
        Boot boot;
        const char* label;
    } boots[] = {{Boot::Current, "this boot"}, {Boot::Previous, "previous boot"}};
    for (const auto& [boot, label] : boots) {
        const auto log = read_kernel_log(boot, PRIORITY_ERROR);
        // A boot whose log could not be read is noted as unchecked and the loop goes on, so kills
        // in the other boot are still reported.
        if (!log.read()) {
            add_unchecked(run, fmt::format("out-of-memory kills, {}", label), *log.unchecked);
            lines.push_back(fmt::format("{}: {}", label, not_checked_text(log.unchecked->reason)));
            continue;
        }
        // The log was read from another source here, so the messages below still count; the
        // details just say where they came from and why.
        if (!log.journal_failure.empty()) {
            lines.push_back(fmt::format("{}: read with {} (the journal could not be read: {})", label,
                                        log.source, log.journal_failure));
        }
        for (const auto& message : log.messages) {
            const auto kill = oom_kill(message.text);
            if (!kill) continue;
            lines.push_back(fmt::format("{}: {}", label, message_line(message)));
            // A kill of "worker" with PID 4321 becomes "worker (PID 4321, this boot)", so that the
            // summary shows which boot it belongs to.
            victims.push_back(fmt::format("{} (PID {}, {})", kill->name.empty() ? "unnamed" : kill->name,
                                          kill->pid, label));
        }
    }
    run.details.emplace_back("Out-of-Memory Kills (kernel log, this boot and the previous one):");
    // "None" means that no kill was found in what could be read; a not-checked line for a boot may
    // follow it.
    if (victims.empty()) run.details.emplace_back("None");
    run.details.insert(run.details.end(), lines.begin(), lines.end());
    run.details.emplace_back();
    // The summary gets no "no kills" sentence, which would claim too much when one of the logs was
    // not read.
    if (victims.empty()) return;
    run.results.push_back(fmt::format("{} out-of-memory kill(s) in the kernel log: {}.", victims.size(),
                                      probe::join(victims, ", ")));
    run.recommendations.emplace_back(
        "The kernel ended programs when memory ran out: close memory-hungry programs and add swap or memory "
        "(free -h shows both).");
    run.problem_found = true;
}

// File systems that cannot fill up (read-only images and discs) are left out.
bool can_fill(const platform::Partition& partition) {
    // Images of these types are packed full when they are made, so they would show up as having no
    // space left although nothing is wrong.
    for (const auto type : {"squashfs", "iso9660", "udf", "erofs"}) {
        if (partition.fstype == type) return false;
    }
    // Goes through the comma-separated mount options and compares whole words. In
    // "rw,relatime,errors=remount-ro" no option equals "ro", so that file system is kept; a plain
    // search for the letters would have dropped it.
    for (auto rest = std::string_view(partition.options); !rest.empty();) {
        const auto comma = rest.find(',');
        if (rest.substr(0, comma) == "ro") return false;
        // Without this break the loop would not end: npos plus one wraps to zero, so nothing would
        // be removed from the rest.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return !partition.mountpoint.empty();
}

// Checks how much space is free on each mount point that can fill up. Without the facility or its
// partition list the whole part is unchecked; one mount whose usage cannot be read just gets a
// line in the details.
void disk_space(RunRecord& run) {
    run.details.emplace_back("Disk Space Information:");
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) {
        add_unchecked(run, "disk space",
                      {"the system-metrics facility is not available", "Run the diagnosis again"});
        run.detail_group({not_checked_text("the system-metrics facility is not available")});
        return;
    }
    const auto partitions = metrics->disk_partitions(false);
    if (!partitions) {
        add_unchecked(run, "disk space", {partitions.reason(), "Run the diagnosis again"});
        run.detail_group({not_checked_text(partitions.reason())});
        return;
    }
    std::vector<std::string> seen;
    for (const auto& partition : *partitions) {
        if (!can_fill(partition)) continue;
        // The partition list can name a mount point more than once; the first entry is used, so
        // the same warning is not repeated.
        if (std::find(seen.begin(), seen.end(), partition.mountpoint) != seen.end()) continue;
        seen.push_back(partition.mountpoint);
        const auto& mount = partition.mountpoint;
        const auto usage = metrics->disk_usage(mount);
        if (!usage) {
            run.details.push_back(fmt::format("{} {}", mount, not_checked_text(usage.reason())));
            continue;
        }
        // The share comes from the reported percentage and not from the two sizes, so it need not
        // match their ratio exactly. A usage of 96.2 percent gives 3.8 percent free.
        const double free_share = 100.0 - usage->percent;
        run.details.push_back(fmt::format("{} {} GB free of {} GB ({:.1f}% free)", mount,
                                          gigabytes(static_cast<double>(usage->free)),
                                          gigabytes(static_cast<double>(usage->total)), free_share));
        // Both limits are strict: 4.9% free is critical, 5% is low, and 15% is not mentioned in
        // the summary. The critical step alone sets the problem flag.
        if (free_share < 5) {
            run.results.push_back(
                fmt::format("Critical low disk space on {}: {:.1f}% free", mount, free_share));
            run.recommendations.push_back(
                fmt::format("Free up disk space on {} immediately (df -h {}; sudo du -xh -d1 {} | sort -h "
                            "shows what fills it).",
                            mount, mount, mount));
            run.problem_found = true;
        } else if (free_share < 15) {
            run.results.push_back(fmt::format("Low disk space on {}: {:.1f}% free", mount, free_share));
            run.recommendations.push_back(fmt::format("Consider cleaning up {} (df -h {}).", mount, mount));
        }
    }
    run.details.emplace_back();
}

// The marker file's existence decides whether a restart is due; the package list and the marker's
// own text just add wording to the report.
void pending_restart(RunRecord& run) {
    const std::string caption = "Pending Restart (/var/run/reboot-required):";
    const auto marker = platform::read_machine_file(REBOOT_REQUIRED);
    if (marker.status == platform::FileRead::Status::NotFound) {
        // A missing marker means "no restart" just where apt is used. Elsewhere its absence proves
        // nothing, so the check is reported as not done.
        if (uses_apt()) {
            run.detail_group({caption, "No restart required"});
            return;
        }
        const components::Unchecked why{
            "this system does not mark a pending restart in /var/run/reboot-required",
            "Its update tool tells it (Fedora: sudo dnf needs-restarting -r)"};
        add_unchecked(run, "pending restart", why);
        run.detail_group({caption, not_checked_text(why.reason)});
        return;
    }
    if (!marker.ok()) {
        const auto why = components::file_unreadable(marker);
        add_unchecked(run, "pending restart", why);
        run.detail_group({caption, not_checked_text(why.reason)});
        return;
    }
    std::vector<std::string> packages;
    const auto listed = platform::read_machine_file(REBOOT_PACKAGES);
    for (const auto line : probe::split_lines(listed.text)) {
        auto name = probe::trim(line);
        // Blank lines are dropped and a package listed several times is named once, in the order
        // of first appearance.
        if (!name.empty() && std::find(packages.begin(), packages.end(), name) == packages.end())
            packages.push_back(name);
    }
    run.results.push_back(packages.empty() ? std::string("System restart required for updates.")
                                           : fmt::format("System restart required for updates ({}).",
                                                         probe::join(packages, ", ")));
    run.recommendations.emplace_back("Restart your computer to complete pending updates.");
    // An empty marker file still means that a restart is due, so a fixed text takes the place of
    // its contents.
    run.detail_group({caption, probe::trim(marker.text).empty() ? std::string("Restart required")
                                                                : probe::trim(marker.text)});
}

}  // namespace linux_not_responding

// Runs the five checks one after another on a shared record; none needs the result of another, so
// their order just sets the order of the report. The details are saved before the closing
// sentences are added, which go to the summary alone.
void diagnose_not_responding_on_linux(const app::Scenario& scenario) {
    using namespace linux_not_responding;
    print_heading(scenario.heading_title);
    RunRecord run;
    run.details = {"=== System Not Responding Technical Details ===", ""};
    uninterruptible_sleep(run);
    pressure_stalls(run);
    oom_kills(run);
    disk_space(run);
    pending_restart(run);
    save_details(scenario.details_file, run.details);

    // The all-clear depends on the recommendations and not on the problem flag, because high
    // pressure, low disk space and a pending restart leave that flag unset. A new check must
    // therefore add a recommendation with its finding, or this text would contradict it.
    if (run.recommendations.empty()) {
        run.results.emplace_back("No system responsiveness issues detected.");
        run.recommendations.insert(
            run.recommendations.end(),
            {"System appears to be running normally.", "If you experience freezes, restart the computer.",
             "Watch top for any unusual process activity."});
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
