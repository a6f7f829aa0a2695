// Kernel crashes on Linux: the crash records the kernel saved (pstore, and the copies systemd keeps),
// kdump's dumps in /var/crash, panics and oops reports in the kernel log of the previous boot and of
// this one, earlier boots that ended without a clean shutdown, machine checks, memory and disk usage,
// and drivers that logged errors.
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace linux_blue_screen {

using linux_kernel::add_unchecked;
using linux_kernel::Boot;
using linux_kernel::BootEntry;
using linux_kernel::driver_of;
using linux_kernel::ends_with_shutdown;
using linux_kernel::is_machine_check;
using linux_kernel::is_oops;
using linux_kernel::is_panic;
using linux_kernel::KernelLog;
using linux_kernel::log_caption;
using linux_kernel::message_line;
using linux_kernel::PRIORITY_ERROR;
using linux_kernel::PRIORITY_WARNING;
using linux_kernel::read_boot_list;
using linux_kernel::read_boot_tail;
using linux_kernel::read_kernel_log;
using linux_kernel::upgrade_command;
using linux_kernel::uses_apt;
using ListingStatus = platform::DirectoryListing::Status;

using linux_kernel::CRASH_FOLDER;
using linux_kernel::is_kernel_crash_record;
using linux_kernel::PSTORE;
using linux_kernel::PSTORE_ARCHIVE;
// The earlier boots asked how they ended, the latest first.
constexpr std::size_t EARLIER_BOOTS = 3;
// The newest messages of a log that the details keep.
constexpr std::size_t DETAIL_MESSAGES = 200;

// The state the probes share. Those that can show a crash take the whole Scan and set its flags;
// the memory, disk and driver probes take only the RunRecord, so they cannot. The two flags are
// read together once all probes have run: a crash without any dump leads to the advice to set up
// kdump.
struct Scan {
    RunRecord run;
    bool crashed = false;         // some sign of a kernel crash was found
    bool no_dumps_found = false;  // /var/crash is missing or holds no kernel dump
};

// Adds one block to the details: the caption, the lines, then a blank line that parts it from the
// next block. An empty list is written as "None", so a reader can tell a probe that found nothing
// from one that did not run.
void add_group(RunRecord& run, std::string caption, const std::vector<std::string>& lines) {
    run.details.push_back(std::move(caption));
    if (lines.empty()) run.details.emplace_back("None");
    run.details.insert(run.details.end(), lines.begin(), lines.end());
    run.details.emplace_back();
}

// A probe that could not run: its result, its advice and its entry in the details.
void unread(RunRecord& run, std::string_view what, std::string caption, const components::Unchecked& why) {
    add_unchecked(run, what, why);
    run.detail_group({std::move(caption), not_checked_text(why.reason)});
}

// The kernel writes its last messages into pstore when it crashes ("dmesg-efi-...", "dmesg-ramoops-0";
// the console and pmsg records are no crashes); systemd moves them into folders of its own at boot.
void crash_records(Scan& scan) {
    auto& run = scan.run;
    const std::string caption = "Kernel crash records (pstore):";
    // Asked before any listing, because pstore lies under /sys: without a readable sysfs, an empty
    // result would say nothing about crashes.
    if (const auto why = components::linux_tools::sysfs_unreadable())
        return unread(run, "kernel crash records", caption, *why);
    const auto listing = platform::list_machine_folder(PSTORE);
    // NotFound is let through on purpose: systemd's archive is a separate folder and may still
    // hold records of earlier crashes. The missing folder matters only if the archive has none
    // either.
    if (listing.status == ListingStatus::AccessDenied || listing.status == ListingStatus::Failed)
        return unread(run, "kernel crash records", caption, components::folder_unreadable(PSTORE, listing));
    std::vector<std::string> records;
    for (const auto& name : listing.names) {
        if (is_kernel_crash_record(PSTORE, name)) records.push_back(fmt::format("{}/{}", PSTORE, name));
    }
    // Names from the archive are taken without the is_kernel_crash_record filter that the live
    // folder needs, so each name there adds one to the count reported below.
    for (const auto& name : platform::machine_folder_names(PSTORE_ARCHIVE))
        records.push_back(fmt::format("{}/{}", PSTORE_ARCHIVE, name));
    // Finding nothing counts as "no crash" only if pstore could have held a record. A missing
    // folder, or a reason given by pstore_unmounted, turns the result into "not checked";
    // otherwise why is empty and the code goes on to report that there are no records.
    if (records.empty()) {
        const auto why =
            listing.status == ListingStatus::NotFound
                ? components::Unchecked{"the kernel keeps no crash records here (no /sys/fs/pstore)",
                                        "A kernel with pstore keeps them; kdump keeps whole dumps"}
                : linux_kernel::pstore_unmounted();
        if (why) return unread(run, "kernel crash records", caption, *why);
    }
    // Comes before the branch on emptiness so that the details get their block, with "None" if
    // need be, in both cases.
    add_group(run, caption, records);
    if (records.empty()) {
        run.results.emplace_back("No kernel crash records (pstore).");
        return;
    }
    run.results.push_back(fmt::format(
        "Found {} kernel crash record(s) (pstore). The kernel saved them when it crashed.", records.size()));
    run.recommendations.push_back(fmt::format(
        "Read the crash records (sudo ls -l {} {}): they hold the kernel's last messages before the crash.",
        PSTORE, PSTORE_ARCHIVE));
    run.problem_found = true;
    scan.crashed = true;
}

// kdump keeps a folder per crash, named by its time ("202612140741"); apport's reports of kernel crashes
// are "linux-image-*.crash". Other .crash files are programs that crashed, not the kernel.
void crash_dumps(Scan& scan) {
    auto& run = scan.run;
    const auto listing = platform::list_machine_folder(CRASH_FOLDER);
    // A missing folder and a folder without kernel dumps both set no_dumps_found. A folder that
    // cannot be read does not, since dumps may well be in it; kdump is then not advised, even if
    // another probe finds a crash.
    switch (listing.status) {
        case ListingStatus::NotFound:
            run.results.emplace_back("No /var/crash folder: kernel crash dumps are not kept.");
            scan.no_dumps_found = true;
            run.detail_group({"Kernel crash dumps (/var/crash):", "No such folder"});
            return;
        case ListingStatus::AccessDenied:
        case ListingStatus::Failed:
            return unread(run, "kernel crash dumps", "Kernel crash dumps (/var/crash):",
                          components::folder_unreadable(CRASH_FOLDER, listing));
        case ListingStatus::Listed:
            break;
    }
    std::vector<std::string> dumps;
    for (const auto& name : listing.names) {
        // The filter matters for the verdict: a report of a crashed program, if counted here,
        // would be announced as a kernel crash.
        if (is_kernel_crash_record(CRASH_FOLDER, name)) dumps.push_back(fmt::format("{}/{}", CRASH_FOLDER, name));
    }
    add_group(run, "Kernel crash dumps (/var/crash):", dumps);
    if (dumps.empty()) {
        run.results.emplace_back("No kernel crash dumps in /var/crash.");
        scan.no_dumps_found = true;
        return;
    }
    run.results.push_back(fmt::format("Found {} kernel crash dump(s) in /var/crash.", dumps.size()));
    run.recommendations.emplace_back(
        "Analyze the crash dumps in /var/crash: the dmesg file beside each dump names the error and the "
        "driver involved.");
    run.problem_found = true;
    scan.crashed = true;
}

std::vector<std::string> newest_lines(const KernelLog& log) {
    std::vector<std::string> lines;
    const auto& messages = log.messages;
    // The size is compared before subtracting because it is unsigned: with 50 messages, 50 - 200
    // would wrap to a huge index. With 250 messages first is 50, and the last 200 are kept.
    const auto first = messages.size() > DETAIL_MESSAGES ? messages.size() - DETAIL_MESSAGES : 0;
    for (auto i = first; i < messages.size(); ++i) lines.push_back(message_line(messages[i]));
    return lines;
}

// Writes to the details only. An unread log already has its result and advice from previous_boot
// or this_boot, so calling add_unchecked here would report it twice.
void log_details(RunRecord& run, std::string_view caption, const KernelLog& log) {
    if (!log.read()) {
        run.detail_group({fmt::format("{}:", caption), not_checked_text(log.unchecked->reason)});
        return;
    }
    add_group(run, log_caption(caption, log), newest_lines(log));
}

// "not syncing: Fatal exception in interrupt" of "Kernel panic - not syncing: ...".
std::string panic_reason(std::string_view message) {
    auto at = message.find("Kernel panic");
    // 12 is the length of "Kernel panic". The loops below strip the " - " that follows it and any
    // closing dots and spaces; the caller's sentence adds its own full stop. If nothing is left,
    // the fallback text keeps that sentence whole.
    auto rest = message.substr(at + 12);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == '.' || rest.back() == ' ')) rest.remove_suffix(1);
    return rest.empty() ? std::string("no reason given") : std::string(rest);
}

// Gives exactly one result: unread, nothing found, the panic, or the number of oops reports. An
// unread log returns early, so it is never taken for a boot without a crash.
void previous_boot(Scan& scan, const KernelLog& log) {
    auto& run = scan.run;
    if (!log.read()) {
        add_unchecked(run, "previous boot's kernel log", *log.unchecked);
        return;
    }
    const auto panic = std::find_if(log.messages.begin(), log.messages.end(),
                                    [](const auto& m) { return is_panic(m.text); });
    const auto oops = std::count_if(log.messages.begin(), log.messages.end(),
                                    [](const auto& m) { return is_oops(m.text); });
    if (panic == log.messages.end() && oops == 0) {
        run.results.emplace_back("No kernel panic or oops in the previous boot's log.");
        return;
    }
    // A panic outranks oops reports: the first one in the log is named with its reason, and the
    // oops count is then left out. With no panic and two oops reports the result reads "2 kernel
    // oops or BUG report(s) in the previous boot."
    if (panic != log.messages.end()) {
        run.results.push_back(
            fmt::format("Kernel panic in the previous boot: {}.", panic_reason(panic->text)));
    } else {
        run.results.push_back(fmt::format("{} kernel oops or BUG report(s) in the previous boot.", oops));
    }
    run.recommendations.emplace_back(
        "Read the previous boot's kernel log before the crash (journalctl -k -b -1 -p warning): it names the "
        "driver or the hardware involved.");
    run.problem_found = true;
    scan.crashed = true;
}

void this_boot(Scan& scan, const KernelLog& log) {
    auto& run = scan.run;
    if (!log.read()) {
        add_unchecked(run, "this boot's kernel log", *log.unchecked);
        return;
    }
    // A message that matches both tests is counted once. Panics are counted along with oops
    // reports here, not quoted by reason as for the previous boot.
    const auto oops = std::count_if(log.messages.begin(), log.messages.end(),
                                    [](const auto& m) { return is_oops(m.text) || is_panic(m.text); });
    // Unlike previous_boot, this adds no result when there is nothing to report.
    if (oops == 0) return;
    run.results.push_back(fmt::format("{} kernel oops or BUG report(s) in this boot.", oops));
    run.recommendations.emplace_back(
        "Save your work and restart: the kernel caught an error of its own in this boot (journalctl -k -b 0 "
        "-p err, or sudo dmesg, names the driver).");
    run.problem_found = true;
    scan.crashed = true;
}

void earlier_boots(Scan& scan) {
    auto& run = scan.run;
    const auto list = read_boot_list();
    const std::string caption = "Earlier boots (journalctl --list-boots):";
    if (list.unchecked) return unread(run, "how earlier boots ended", caption, *list.unchecked);
    std::vector<BootEntry> earlier;
    for (const auto& boot : list.boots) {
        // journalctl numbers the running boot 0 and earlier ones -1, -2 and so on. The running
        // boot has not ended, so it must stay out.
        if (boot.index < 0) earlier.push_back(boot);
    }
    // Descending order puts -1 first. It has to come before the resize, which would otherwise cut
    // off arbitrary boots, and it makes the first unclean boot found below the latest one.
    std::sort(earlier.begin(), earlier.end(), [](const auto& a, const auto& b) { return a.index > b.index; });
    if (earlier.size() > EARLIER_BOOTS) earlier.resize(EARLIER_BOOTS);
    // Having no earlier boot to look at is reported as "not checked", with advice on keeping the
    // journal, since it tells nothing about how those boots ended.
    if (earlier.empty()) {
        const components::Unchecked why{"the journal keeps no earlier boot",
                                        "Let the journal keep its logs across boots: sudo mkdir -p "
                                        "/var/log/journal, then sudo systemctl restart systemd-journald"};
        return unread(run, "how earlier boots ended", caption, why);
    }
    std::vector<std::string> lines;
    std::vector<std::string> tails;
    // Points into earlier, which must not be resized or sorted from here on.
    std::vector<const BootEntry*> unclean;
    // Counts only the boots whose end could be read, and is the total given in the results. If one
    // of three tails is unread and one of the others is unclean, the result says "1 of the last
    // 2".
    std::size_t decided = 0;
    for (const auto& boot : earlier) {
        const auto tail = read_boot_tail(boot);
        std::string ending;
        if (tail.unchecked) {
            ending = not_checked_text(tail.unchecked->reason);
            add_unchecked(run, fmt::format("how boot {} ended", boot.index), *tail.unchecked);
        } else if (ends_with_shutdown(tail.text)) {
            ending = "ended with a clean shutdown";
            ++decided;
        } else {
            ending = "ended without a clean shutdown";
            ++decided;
            unclean.push_back(&boot);
            // Gathered apart from lines so that the details show the list of boots in one piece
            // first, then the last log lines of each unclean boot.
            tails.push_back(fmt::format("Last lines of boot {}:", boot.index));
            for (const auto line : probe::split_lines(tail.text)) tails.emplace_back(line);
            tails.emplace_back();
        }
        lines.push_back(fmt::format("{} {} {}: {}", boot.index, boot.id, boot.span, ending));
    }
    add_group(run, caption, lines);
    run.details.insert(run.details.end(), tails.begin(), tails.end());
    // No tail could be read. Each boot has already been reported as not checked in the loop, so
    // there is no verdict to add.
    if (decided == 0) return;
    if (unclean.empty()) {
        run.results.push_back(
            fmt::format("The last {} earlier boot(s) ended with a clean shutdown.", decided));
        return;
    }
    run.results.push_back(
        fmt::format("{} of the last {} earlier boot(s) ended without a clean shutdown. Likely a kernel crash "
                    "or power related.",
                    unclean.size(), decided));
    // The latest unclean boot. If -1 ended cleanly but -2 and -3 did not, the result says "2 of
    // the last 3" and the advice points to journalctl -b -2 -e.
    const int index = unclean.front()->index;
    run.recommendations.push_back(fmt::format(
        "Check the power supply and the cooling, and read the end of boot {}'s log (journalctl -b {} -e).",
        index, index));
    run.problem_found = true;
    // A power cut leaves the same trace as a crash, so this is only a sign of one, yet it is
    // enough for the kdump advice: a dump would tell the two apart next time.
    scan.crashed = true;
}

// Adds up both boots into one result. It marks a problem but leaves scan.crashed alone: a machine
// check is a hardware report, not proof that the kernel went down, so on its own it does not lead
// to the kdump advice.
void machine_checks(Scan& scan, const KernelLog& previous, const KernelLog& current) {
    std::size_t events = 0;
    for (const auto* log : {&previous, &current}) {
        events +=
            static_cast<std::size_t>(std::count_if(log->messages.begin(), log->messages.end(),
                                                   [](const auto& m) { return is_machine_check(m.text); }));
    }
    if (events == 0) return;
    auto& run = scan.run;
    run.results.push_back(fmt::format(
        "{} machine-check event(s) in the kernel log: the processor reported hardware errors.", events));
    run.recommendations.emplace_back(
        "Machine checks point to the processor, the memory or overheating: test the memory (memtest86+ from "
        "the boot menu) and check the cooling; rasdaemon (sudo ras-mc-ctl --errors) decodes them.");
    run.problem_found = true;
}

// A missing metrics facility and a failed reading are both reported as not checked, the second
// with the reason the reading gives. High usage adds advice but does not set problem_found.
void memory_usage(RunRecord& run) {
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) {
        add_unchecked(run, "memory usage",
                      {"the system-metrics facility is not available", "Run the diagnosis again"});
        return;
    }
    const auto memory = metrics->virtual_memory();
    if (!memory) {
        add_unchecked(run, "memory usage", {memory.reason(), "Run the diagnosis again"});
        return;
    }
    run.results.push_back(fmt::format("Memory usage: {:.1f}%.", memory->percent));
    // The comparison uses the unrounded value and excludes 90 itself: 90.04 is shown as "90.0%"
    // and still brings the advice, while exactly 90 does not.
    if (memory->percent > 90)
        run.recommendations.emplace_back("High memory usage detected. Test RAM or upgrade if needed.");
}

// Works like memory_usage, with the same limit of 90. Only the file system at the host's current
// drive root is measured, so other mounted disks are not covered by the result.
void disk_usage(RunRecord& run) {
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) {
        add_unchecked(run, "disk usage",
                      {"the system-metrics facility is not available", "Run the diagnosis again"});
        return;
    }
    const auto root = platform::path_to_utf8(platform::host().current_drive_root());
    const auto usage = metrics->disk_usage(root);
    if (!usage) {
        add_unchecked(run, "disk usage", {usage.reason(), "Run the diagnosis again"});
        return;
    }
    run.results.push_back(fmt::format("Disk usage: {:.1f}%.", usage->percent));
    if (usage->percent > 90) run.recommendations.emplace_back("Disk nearly full. Free up space.");
}

// Errors (not warnings) that name a driver, in either boot; each driver once, in the order logged.
void driver_errors(RunRecord& run, const KernelLog& previous, const KernelLog& current) {
    std::vector<std::pair<std::string, std::size_t>> drivers;
    for (const auto* log : {&previous, &current}) {
        for (const auto& message : log->messages) {
            // Syslog priorities fall as severity rises, so a larger number means less severe. The
            // logs were read down to warnings for the details, and those must be skipped here.
            if (message.priority > PRIORITY_ERROR) continue;
            const auto driver = driver_of(message.text);
            if (driver.empty()) continue;
            // A linear search over a vector keeps the drivers in the order they first appear,
            // which a sorted map would lose. Errors from nvme, iwlwifi and nvme again give "2
            // driver(s) logged errors: nvme (2), iwlwifi (1)."
            auto known = std::find_if(drivers.begin(), drivers.end(),
                                      [&](const auto& d) { return d.first == driver; });
            if (known == drivers.end()) {
                drivers.emplace_back(driver, 1);
            } else {
                ++known->second;
            }
        }
    }
    if (drivers.empty()) return;
    std::vector<std::string> named;
    for (const auto& [driver, count] : drivers) named.push_back(fmt::format("{} ({})", driver, count));
    run.results.push_back(
        fmt::format("{} driver(s) logged errors: {}.", drivers.size(), probe::join(named, ", ")));
    run.recommendations.push_back(
        fmt::format("Read these drivers' messages (journalctl -k -p err) and keep the kernel and firmware up "
                    "to date ({}).",
                    upgrade_command()));
}

}  // namespace linux_blue_screen

// Runs the probes in turn on one Scan, saves the details, then prints the summary. Results and
// advice appear in the order the probes are called, so moving a call also changes the report.
void diagnose_blue_screen_on_linux(const app::Scenario& scenario) {
    using namespace linux_blue_screen;
    print_heading(scenario.heading_title);
    Scan scan;
    auto& run = scan.run;
    // This assigns the whole list, so it must come before the first probe; later it would wipe
    // what the probes had added.
    run.details = {
        "Blue screen diagnostics - " + platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S"),
        "",
    };
    crash_records(scan);
    crash_dumps(scan);
    // Both logs are read once and shared by the crash, machine-check, driver and details steps, so
    // all of them judge the same messages.
    const auto previous = read_kernel_log(Boot::Previous, PRIORITY_WARNING);
    const auto current = read_kernel_log(Boot::Current, PRIORITY_WARNING);
    previous_boot(scan, previous);
    this_boot(scan, current);
    earlier_boots(scan);
    machine_checks(scan, previous, current);
    memory_usage(run);
    disk_usage(run);
    driver_errors(run, previous, current);
    // The logs can add up to 200 lines each, so they go after the short blocks in the details.
    log_details(run, "Previous boot's kernel warnings and errors", previous);
    log_details(run, "This boot's kernel warnings and errors", current);
    // Details added after this call would not be in the saved file; from here on only
    // recommendations change.
    save_details(scenario.details_file, run.details);

    // Needs the verdict of every probe that can set crashed, so it cannot move up next to
    // crash_dumps: a panic or an unclean boot is found only later.
    if (scan.crashed && scan.no_dumps_found) {
        run.recommendations.push_back(
            uses_apt()
                ? "To keep a dump of the next kernel crash, set up kdump (sudo apt install kdump-tools)."
                : "To keep a dump of the next kernel crash, set up kdump (the kexec-tools package).");
    }
    // Must stay the last addition, since it holds only if neither a probe nor the kdump check
    // above gave advice.
    if (run.recommendations.empty()) run.recommendations.emplace_back("No action required.");
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
