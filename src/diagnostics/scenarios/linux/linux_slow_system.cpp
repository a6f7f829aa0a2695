// A slow Linux system: the processor's load over a sampled second and the processes behind it, memory
// and swap with the pages swapped in that second (/proc/vmstat), the kernel's pressure stall figures
// (/proc/pressure), and every mounted file system that is nearly full.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/system_record.h"
#include "diagnostics/scenarios/linux/system_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_slow_system {

using linux_system_record::LinuxRun;

// Used for the processor list and the memory list alike. The two headings in the details spell out
// the number 5, so they have to change together with it.
constexpr std::size_t TOP_PROCESSES = 5;
// The Windows limits for the load, the memory and a disk.
constexpr double HIGH_CPU = 80;
// These two limits are percentages compared with >, so memory at exactly 80 or a file system at
// exactly 90 is not reported.
constexpr double HIGH_MEMORY = 80;
constexpr double FULL_DISK = 90;
// Pressure stall limits, in percent of the last ten seconds during which tasks waited: a tenth of the
// time waiting for memory is already felt as stutter; the processor and the disks are judged only when
// waiting takes a large share.
constexpr double MEMORY_PRESSURE = 10;
// The pressure limits are compared with >=, unlike the ones above: a share of exactly 40 already
// counts.
constexpr double CPU_PRESSURE = 40;
constexpr double IO_PRESSURE = 20;
// Pages moved to or from swap within the sampled second that make the machine crawl (4 MiB/s with 4 KiB
// pages).
constexpr long long HEAVY_SWAPPING = 1024;

constexpr std::string_view PSI_ADVICE = "Add psi=1 to the kernel command line to let this check run";

std::string gb(std::uint64_t bytes) {
    return gigabytes(static_cast<double>(bytes));
}

// --- /proc/pressure ------------------------------------------------------------------------------

struct Pressure {
    // The name is also the file's name below /proc/pressure, and judge_pressure compares it to
    // choose the limit and the wording.
    std::string resource;  // "cpu", "memory", "io"
    // Empty when the file could not be read or its figure could not be parsed; judge_pressure
    // passes over a resource without some10.
    std::optional<double> some10, full10;
    std::string text;  // the file as the kernel wrote it
    // Set whenever some10 is missing, and it then holds the reason that is shown in place of the
    // text.
    std::optional<components::Unchecked> unreadable;
};

// "some avg10=1.53 avg60=0.87 avg300=0.29 total=..." and the same for "full".
std::optional<double> avg10(std::string_view text, std::string_view kind) {
    for (const auto line : probe::split_lines(text)) {
        const auto words = probe::split_words(line);
        // The kind has to be the first word and avg10 the second, as the kernel writes them. For
        // "some avg10=1.53" the six characters "avg10=" are cut off and 1.53 is parsed; the longer
        // averages are not used.
        if (words.size() < 2 || words[0] != kind || !words[1].starts_with("avg10=")) continue;
        return platform::parse_number(words[1].substr(6));
    }
    return std::nullopt;
}

// Reads one resource and tells three failures apart: the file is missing, the file can't be read,
// or it was read but holds no usable figure. Each leaves a reason in unreadable, and the caller
// needs no further check of the file.
Pressure read_pressure(const std::string& resource) {
    Pressure pressure{resource, {}, {}, {}, {}};
    const auto path = "/proc/pressure/" + resource;
    const auto read = platform::read_machine_file(path);
    if (read.status == platform::FileRead::Status::NotFound) {
        pressure.unreadable = components::Unchecked{
            fmt::format("{} is missing: the kernel does not record pressure stalls", path),
            std::string(PSI_ADVICE)};
    } else if (!read.ok()) {
        // A kernel built with pressure stalls that were switched off at boot refuses the read.
        auto why = components::file_unreadable(read);
        // Only the advice is replaced; the reason stays the one made from the failed read. Other
        // errors, such as a lack of permission, keep their own advice, since a kernel option would
        // not help there.
        if (probe::icontains(read.error_text, "not supported")) why.advice = PSI_ADVICE;
        pressure.unreadable = why;
    } else {
        pressure.text = probe::trim(read.text);
        pressure.some10 = avg10(read.text, "some");
        pressure.full10 = avg10(read.text, "full");
        // Without this check a changed format would pass as "no pressure", because a missing
        // figure is never compared with a limit.
        if (!pressure.some10) {
            pressure.unreadable = components::Unchecked{
                fmt::format("{} holds no \"some avg10\" figure", path), "Run the diagnosis again"};
        }
    }
    return pressure;
}

// Reads the three files first, writes them to the details, and only then judges them, so the
// details hold one unbroken block whatever is found.
void judge_pressure(LinuxRun& run) {
    std::vector<Pressure> all;
    for (const char* resource : {"cpu", "memory", "io"}) all.push_back(read_pressure(resource));
    run.detail("Pressure Stall Information (/proc/pressure, percent of time tasks waited):");
    std::optional<components::Unchecked> unreadable;
    for (const auto& p : all) {
        if (p.unreadable) {
            run.detail(fmt::format("{}: Not checked: {}", p.resource, p.unreadable->reason));
            // The first reason is kept and the later ones show up only in the details, which gives
            // the summary one line instead of up to three.
            if (!unreadable) unreadable = p.unreadable;
            continue;
        }
        for (const auto line : probe::split_lines(p.text))
            run.detail(fmt::format("{}: {}", p.resource, probe::trim(line)));
    }
    run.detail("");
    // One reason covers the three files: they share the kernel's switch.
    if (unreadable) run.not_checked("pressure stall information", *unreadable);
    for (const auto& p : all) {
        if (!p.some10) continue;
        // At most one branch applies, as each names its resource. Three resources over their
        // limits therefore give three separate problems.
        const auto share = *p.some10;
        if (p.resource == "memory" && share >= MEMORY_PRESSURE) {
            run.problem(
                fmt::format("High memory pressure: tasks waited for memory {:.1f}% of the last 10 seconds.",
                            share),
                "The system is short of memory: close programs you do not need or add RAM (free -h and "
                "vmstat 1 show the memory and the swapping)");
        } else if (p.resource == "cpu" && share >= CPU_PRESSURE) {
            run.problem(
                fmt::format("Processes waited for the processor {:.1f}% of the last 10 seconds.", share),
                "Close unnecessary processes or check for background tasks (top, sorted by CPU with P)");
        } else if (p.resource == "io" && share >= IO_PRESSURE) {
            run.problem(fmt::format("Processes waited for the disks {:.1f}% of the last 10 seconds.", share),
                        "See which processes read and write the most with sudo iotop (or pidstat -d 1), and "
                        "whether a disk is failing (sudo smartctl -a /dev/sda)");
        }
    }
}

// --- /proc/vmstat --------------------------------------------------------------------------------

struct SwapCounters {
    // Both count up from the start of the system, so one reading says nothing about the present;
    // the caller subtracts two of them.
    long long in = 0, out = 0;  // pages since boot
};

// Reads the counters once. The caller passes the same unreadable to both readings, and the first
// reason is kept; a nullopt result therefore means that unreadable is set, which the caller relies
// on when it dereferences it.
std::optional<SwapCounters> swap_counters(std::optional<components::Unchecked>& unreadable) {
    const auto read = platform::read_machine_file("/proc/vmstat");
    if (!read.ok()) {
        if (!unreadable) unreadable = components::file_unreadable(read);
        return std::nullopt;
    }
    std::optional<long long> in, out;
    for (const auto line : probe::split_lines(read.text)) {
        const auto words = probe::split_words(line);
        // Each counter is a name and a number; lines of another shape are skipped before words[1]
        // is used.
        if (words.size() != 2) continue;
        if (words[0] == "pswpin") in = platform::parse_integer<long long>(words[1]);
        if (words[0] == "pswpout") out = platform::parse_integer<long long>(words[1]);
    }
    // Kernels without swap support do not count: then nothing was swapped.
    return SwapCounters{in.value_or(0), out.value_or(0)};
}

// --- Processes -----------------------------------------------------------------------------------

std::vector<std::string> busiest(const std::vector<platform::ProcessInfo>& processes, int logical,
                                 std::optional<platform::ProcessInfo>& top) {
    // Pointers into the caller's list avoid copying every process for the sort. They are used only
    // inside this function; what leaves it are finished lines and a copy of the first process.
    std::vector<const platform::ProcessInfo*> measured;
    for (const auto& process : processes) {
        // PID 0 is not a program that can be closed, and a process without a measured figure can't
        // be ranked.
        if (process.pid != 0 && process.cpu_percent) measured.push_back(&process);
    }
    // Stable, so that processes with equal load keep the order in which they were listed.
    std::stable_sort(measured.begin(), measured.end(),
                     [](const auto* a, const auto* b) { return *a->cpu_percent > *b->cpu_percent; });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min(measured.size(), TOP_PROCESSES); ++i) {
        const auto& p = *measured[i];
        // The figure of a process is relative to one logical processor. Divided by their number it
        // becomes a share of the whole machine: 200 on 8 processors is 25%. logical must not be
        // zero; the caller keeps it at 1 or more.
        const double share = *p.cpu_percent / logical;
        // The warning sign marks a process that takes more than half of the whole machine, not
        // half of one processor.
        lines.push_back(fmt::format("{} PID {}: {} - {:.1f}% CPU", share > 50 ? "\u26a0\ufe0f" : "\u2705",
                                    p.pid, p.name, share));
    }
    // top keeps the undivided cpu_percent, so whoever prints it has to divide by logical again.
    // With nothing measured it stays as the caller passed it.
    if (!measured.empty()) top = *measured.front();
    return lines;
}

// The counterpart of busiest for resident memory: processes without a figure are left out, the
// rest are sorted from large to small, and the first is handed back through top.
std::vector<std::string> largest(const std::vector<platform::ProcessInfo>& processes,
                                 std::optional<platform::ProcessInfo>& top) {
    std::vector<const platform::ProcessInfo*> measured;
    for (const auto& process : processes) {
        if (process.rss) measured.push_back(&process);
    }
    std::stable_sort(measured.begin(), measured.end(),
                     [](const auto* a, const auto* b) { return *a->rss > *b->rss; });
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < std::min(measured.size(), TOP_PROCESSES); ++i) {
        const auto& p = *measured[i];
        lines.push_back(fmt::format("PID {}: {} - {} GB", p.pid, p.name, gb(*p.rss)));
    }
    if (!measured.empty()) top = *measured.front();
    return lines;
}

// --- File systems --------------------------------------------------------------------------------

// Images that are full by design (snaps, installation media) and file systems nobody can write to.
bool always_full(const platform::Partition& partition) {
    for (const char* type : {"squashfs", "iso9660", "erofs", "udf"}) {
        if (partition.fstype == type) return true;
    }
    // The options are compared as whole items between commas. In "rw,errors=remount-ro" the items
    // are "rw" and "errors=remount-ro"; neither equals "ro", so the file system is judged. A plain
    // search for "ro" would have dropped it.
    const auto options = probe::lower(partition.options);
    std::size_t start = 0;
    while (start <= options.size()) {
        // After the last comma find returns npos, and the minimum turns that into the end of the
        // text. start then becomes size + 1, which ends the loop; an empty text is compared once
        // and doesn't match.
        const auto end = std::min(options.find(',', start), options.size());
        if (options.compare(start, end - start, "ro") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Lists the usage of each mounted file system that can fill up and reports those above FULL_DISK.
// One that can't be measured is noted and the loop goes on with the next.
void judge_file_systems(LinuxRun& run, platform::Metrics& metrics) {
    run.detail("File Systems:");
    const auto partitions = metrics.disk_partitions(false);
    if (!partitions) {
        run.detail("Not checked: " + partitions.reason());
        run.detail("");
        run.not_checked("file systems",
                        components::metrics_failed("mounted file systems", partitions.reason()));
        return;
    }
    std::set<std::string> seen;
    for (const auto& partition : *partitions) {
        // The mount point is recorded before always_full is asked, so a second entry for the same
        // path is skipped, and seen holds the images and read-only mounts as well. That is why an
        // empty seen at the end means that nothing at all was listed.
        if (!seen.insert(partition.mountpoint).second || always_full(partition)) continue;
        const auto usage = metrics.disk_usage(partition.mountpoint);
        // A file system that is gone by the time it is measured is no failed check, so it is
        // passed over without a line.
        if (usage.status == platform::MetricStatus::NotPresent) continue;
        if (!usage) {
            run.detail(fmt::format("{} ({}, {}): Not checked: {}", partition.mountpoint, partition.fstype,
                                   partition.device, usage.reason()));
            run.not_checked("usage of " + partition.mountpoint,
                            components::metrics_failed("file system usage", usage.reason()));
            continue;
        }
        run.detail(fmt::format("{} ({}, {}): {:.1f}% used, {} GB free of {} GB", partition.mountpoint,
                               partition.fstype, partition.device, usage->percent, gb(usage->free),
                               gb(usage->total)));
        // Each full file system is a problem of its own, with its mount point in the advice so
        // that the command can be copied.
        if (usage->percent > FULL_DISK) {
            run.problem(
                fmt::format("File system {} is nearly full ({:.1f}% used).", partition.mountpoint,
                            usage->percent),
                fmt::format("Free up space on {}: sudo du -xh -d1 {} | sort -h shows what fills it, df -h "
                            "every file system",
                            partition.mountpoint, partition.mountpoint));
        }
    }
    if (seen.empty()) run.detail("No mounted file system reported");
    run.detail("");
}

}  // namespace pexlo::scenarios::linux_slow_system

namespace pexlo::scenarios {

// Takes all samples first, then writes the details, then judges, so that the work of reporting
// doesn't fall into the measured second. Missing figures go to not_checked on the way, which later
// decides whether the summary may say that nothing was found.
void linux_diagnose_slow_system(const app::Scenario& scenario) {
    using namespace linux_slow_system;
    print_heading(scenario.heading_title);
    auto& metrics = metrics_facility();
    LinuxRun run;

    // One second of sampling serves the processes, the whole system and the swapping: the system figure
    // is the load between the call before and the call after it.
    std::optional<components::Unchecked> vmstat_unreadable;
    const auto swapped_before = swap_counters(vmstat_unreadable);
    (void)metrics.cpu_percent_since_last_call();
    // This call takes the second that everything else is measured over. The swap counters and the
    // processor figure are read on both sides of it, so moving one of them inside or past it would
    // change what its difference covers.
    const auto processes = metrics.processes(std::chrono::milliseconds(1000));
    const auto cpu = metrics.cpu_percent_since_last_call();
    const auto swapped_after = swap_counters(vmstat_unreadable);
    const auto memory = metrics.virtual_memory();
    const auto swap = metrics.swap_memory();
    // An unknown or zero count becomes 1, because the figures of the processes are divided by it.
    // With 1 they are shown as measured.
    const int logical = std::max(1, metrics.cpu_count(true).value_or(1));

    // Both stay empty when the process list failed or held no measured process; the messages below
    // then leave out the name.
    std::optional<platform::ProcessInfo> busiest_process, largest_process;
    std::vector<std::string> top_cpu, top_memory;
    if (processes) {
        top_cpu = busiest(*processes, logical, busiest_process);
        top_memory = largest(*processes, largest_process);
    }

    if (cpu) {
        run.detail(fmt::format("CPU Usage: {:.1f}%", *cpu));
    } else {
        run.detail("CPU Usage: Not checked: " + cpu.reason());
        run.not_checked("CPU usage", components::metrics_failed("CPU usage", cpu.reason()));
    }
    // The load average is only background for the reader: it is not judged, and when the file is
    // empty or shorter than three words the line is left out.
    if (const auto load = platform::machine_text("/proc/loadavg"); !load.empty()) {
        const auto words = probe::split_words(load);
        if (words.size() >= 3)
            run.detail(
                fmt::format("Load Average (1, 5, 15 minutes): {} {} {}", words[0], words[1], words[2]));
    }
    if (memory) {
        run.detail(fmt::format("Memory Usage: {:.1f}% ({} GB / {} GB)", memory->percent, gb(memory->used),
                               gb(memory->total)));
    } else {
        run.detail("Memory Usage: Not checked: " + memory.reason());
        run.not_checked("memory usage", components::metrics_failed("memory usage", memory.reason()));
    }
    if (swap) {
        // A total of zero means that no swap is set up, which is said in words instead of as 0% of
        // nothing.
        run.detail(swap->total == 0 ? std::string("Swap Usage: no swap space")
                                    : fmt::format("Swap Usage: {:.1f}% ({} GB / {} GB)", swap->percent,
                                                  gb(swap->used), gb(swap->total)));
    }
    // Has a value only when both readings worked. Zero means that swapping was measured and there
    // was none, which is different from empty.
    std::optional<long long> swapped_pages;
    if (swapped_before && swapped_after) {
        // The difference is kept at zero or above, so a counter that went backwards doesn't cancel
        // pages counted in the other direction. With 500 to 1100 in and 200 to 700 out, the sum is
        // 600 + 500 = 1100, which is over the limit.
        const auto in = std::max(0LL, swapped_after->in - swapped_before->in);
        const auto out = std::max(0LL, swapped_after->out - swapped_before->out);
        swapped_pages = in + out;
        run.detail(fmt::format("Swap Activity (sampled second): {} pages in, {} pages out", in, out));
        run.detail(fmt::format("Swapped Since Boot: {} pages in, {} pages out", swapped_after->in,
                               swapped_after->out));
    } else {
        // At least one reading failed to get here, and that reading left its reason, so the
        // dereference has a value.
        run.detail("Swap Activity: Not checked: " + vmstat_unreadable->reason);
    }
    run.detail("");

    if (cpu && *cpu > HIGH_CPU) {
        run.problem(busiest_process
                        ? fmt::format("High CPU usage detected (busiest: {}, PID {}, {:.1f}% CPU).",
                                      busiest_process->name, busiest_process->pid,
                                      *busiest_process->cpu_percent / logical)
                        : std::string("High CPU usage detected."),
                    "Close unnecessary processes or check for background tasks (top, sorted by CPU with P)");
    }
    if (memory && memory->percent > HIGH_MEMORY) {
        run.problem(largest_process
                        ? fmt::format("High memory usage detected (largest: {}, PID {}, {} GB).",
                                      largest_process->name, largest_process->pid, gb(*largest_process->rss))
                        : std::string("High memory usage detected."),
                    "Close programs you do not need or add RAM (free -h, and top sorted by memory with M)");
    }
    if (swapped_pages && *swapped_pages >= HEAVY_SWAPPING) {
        run.problem(
            fmt::format("Heavy swapping: {} pages moved to or from swap within one second.", *swapped_pages),
            "The system is short of memory: close programs you do not need or add RAM (free -h and vmstat 1 "
            "show the memory and the swapping)");
    }
    // Recorded after the findings from the sample and before the pressure check, with the same
    // reason that the details give.
    if (!swapped_pages) run.not_checked("swap activity", *vmstat_unreadable);
    judge_pressure(run);
    judge_file_systems(run, metrics);

    run.detail("Top 5 CPU-consuming processes:");
    if (!processes) {
        run.detail("Not checked: " + processes.reason());
        run.not_checked("processes", components::metrics_failed("process list", processes.reason()));
    }
    // Both lists are empty when the processes could not be read; the reason was written under the
    // first heading just above.
    run.details.insert(run.details.end(), top_cpu.begin(), top_cpu.end());
    run.detail("");
    run.detail("Top 5 memory-using processes:");
    run.details.insert(run.details.end(), top_memory.begin(), top_memory.end());
    // The details are complete here; what follows only changes the summary.
    write_details(scenario.details_file, run.details);

    // Nothing found is only "no problems" when every figure was read.
    if (!run.problem_found && !run.unchecked) run.results.emplace_back("No performance problems found.");
    if (!run.problem_found)
        run.advise("Keep your system clean, update software regularly, and restart occasionally");
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
