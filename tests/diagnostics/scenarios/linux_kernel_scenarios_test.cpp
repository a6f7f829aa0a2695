// The blue-screen, driver-error and not-responding scenarios on the recorded Linux notebook and desktop,
// as recorded and with one answer changed: a crash, a missing firmware, a stuck process, a pending
// restart, the journal missing or hidden from the user.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace linux_kernel_scenarios_test {
namespace {

using nlohmann::ordered_json;
using testing_support::answer_first;
using testing_support::printed_lines;
using testing_support::profile_of;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

// The words are looked up in the printed report and the details file together, so a log line in a
// fixture that reaches the details must not contain them either. The "Window manager warning" line
// of journal_hidden_from_user passes because it lacks the "s" of "Windows".
constexpr std::string_view WINDOWS_WORDS[] = {"Device Manager", "Task Manager",   "System Properties",
                                              "netsh",          "ipconfig",       "PowerShell",
                                              "Administrator",  "administrator",  "Event Viewer",
                                              "Windows Update", "Minidump",       "powercfg",
                                              "winget",         "BlueScreenView", "Windows"};

// Nothing a Linux user reads names a Windows tool.
void expect_linux_words(const std::string& text, const std::string& name) {
    // EXPECT rather than ASSERT lets the loop go on after a hit, so one run reports every word
    // that slipped in, with the case and the full text.
    for (const auto word : WINDOWS_WORDS)
        EXPECT_FALSE(probe::contains(text, word)) << name << ": " << word << "\n" << text;
}

// Boot ids by their offset from the running boot. The fixtures need both forms: kernel_log asks
// for a boot by offset ("-1"), boot_tail by id. The ids have to be those of the recorded boot
// list, otherwise the changed tail belongs to a boot the scenario never asks about. A list of
// pairs that each begin with a string becomes a JSON object, not an array.
const ordered_json NOTEBOOK_BOOTS = {{"-1", "7a4d2c9e1b8f4e3a9c6d5b2e8f1a0c37"},
                                     {"-2", "3c1f5e8a9b2d4c6e8f0a1b3c5d7e9f21"}};
// The same for the desktop. The details test for the blue-screen scenario expects both of these
// ids, with their times, under "Earlier boots", so a change here has to go along with the
// recording and that text.
const ordered_json DESKTOP_BOOTS = {{"-1", "c8d1a6f3e2b94a7d8c5e1f0b3a9d6e24"},
                                    {"-2", "5e0c7b3a2f9d4e1c8b6a4d2f0e9c7b15"}};

// The command line whose answer kernel_log replaces. It has to agree word for word with what the
// scenarios run, or the changed answer is not the one they get. The blue-screen details test shows
// the same command in a heading: journalctl -k -b -1 -p warning -o json
// --output-fields=PRIORITY,MESSAGE --no-pager.
std::vector<std::string> journal_argv(const std::string& boot, const std::string& priority) {
    // With -p, journalctl returns the named priority and everything more severe, so "warning"
    // includes the errors. Queries at "warning" and at "err" are still two different commands with
    // two answers, and a fixture that changes one leaves the other as recorded.
    return {"journalctl", "-k", "-b", boot, "-p", priority, "-o", "json", "--output-fields=PRIORITY,MESSAGE",
            "--no-pager"};
}

// One line of journalctl's JSON output. The journal writes field values as strings, hence
// to_string for the priority, which follows syslog: 0 is emergency, 3 error, 4 warning. The
// timestamp appears although the command does not ask for it, because journalctl prints it
// regardless. It is the same in all entries, so their order comes from the list alone.
std::string entry(int priority, const std::string& message) {
    return ordered_json{{"__REALTIME_TIMESTAMP", "1798765210000000"},
                        {"PRIORITY", std::to_string(priority)},
                        {"MESSAGE", message}}
        .dump();
}

// The boot's kernel log at the priority answers these entries.
void kernel_log(ordered_json& profile, const std::string& boot, const std::string& priority,
                const std::vector<std::string>& entries) {
    // A later call for the same command wins over an earlier one and over the recording, so a
    // fixture can start from another fixture and change its answers again. An empty list stands
    // for a journalctl that ran and found nothing, which is different from one that failed.
    answer_first(profile, {{"argv", journal_argv(boot, priority)}, {"stdout", entries}});
}

// The last 50 lines of one earlier boot, from which the blue-screen scenario tells how that boot
// ended. The id must be the full boot id, not the offset. A shorter list is fine: it reads as a
// boot with few messages.
void boot_tail(ordered_json& profile, const std::string& id, const std::vector<std::string>& lines) {
    answer_first(profile, {{"argv", {"journalctl", "-b", id, "-n", "50", "-o", "short-iso", "--no-pager"}},
                           {"stdout", lines}});
}

// The log breaks off at a kernel message with no trace of a shutdown, so the boot counts as ended
// without a clean one. The kernel lines matter too: they show that the system's messages are
// visible, unlike the tail in journal_hidden_from_user, which has no shutdown either but proves
// nothing.
const std::vector<std::string> CRASHED_TAIL = {
    "2026-12-31T22:13:58+0000 aster-nb14 kernel: iwlwifi 0000:00:14.3: Microcode SW error detected. "
    "Restarting 0x0.",
    "2026-12-31T22:14:01+0000 aster-nb14 kernel: BUG: kernel NULL pointer dereference, address: "
    "0000000000000008",
};
// The shutdown target and systemd-shutdown's own message at the end of the log make the boot count
// as properly ended.
const std::vector<std::string> CLEAN_TAIL = {
    "2026-12-31T06:41:37+0000 kestrel-ws systemd[1]: Reached target shutdown.target - System Shutdown.",
    "2026-12-31T06:41:38+0000 kestrel-ws systemd-shutdown[1]: Syncing filesystems and block devices.",
};

// Replaces the whole file, or adds it if the profile has none. The content may be one string with
// its line breaks or, as for /proc/self/status below, an array of lines.
void set_file(ordered_json& profile, const std::string& path, ordered_json content) {
    profile["files"][path] = std::move(content);
}

// The notebook whose previous boot ended in a kernel panic after a Wi-Fi firmware crash: its last
// messages in pstore and in the journal, no shutdown at the end of its log.
ordered_json notebook_after_a_panic() {
    // Works on its own copy of the recording, so other cases still see the healthy notebook. Of
    // the four entries below, the report counts one driver error, "iwlwifi (1)": the entries at
    // priorities 1 and 0 are more severe but name no driver. The panic line is quoted from "not
    // syncing" onwards.
    auto profile = profile_of("linux-notebook");
    kernel_log(profile, "-1", "warning",
               {entry(3, "iwlwifi 0000:00:14.3: Microcode SW error detected. Restarting 0x0."),
                entry(1, "BUG: kernel NULL pointer dereference, address: 0000000000000008"),
                entry(4, "Oops: 0002 [#1] PREEMPT SMP NOPTI"),
                entry(0, "Kernel panic - not syncing: Fatal exception in interrupt")});
    // NOTEBOOK_BOOTS is const, and the const operator[] of the JSON library does not add a missing
    // key: asking for one is undefined behaviour. The offset must therefore be one listed above.
    // Boot -2 keeps its recorded ending, which gives "1 of the last 2 earlier boot(s)".
    boot_tail(profile, NOTEBOOK_BOOTS["-1"], CRASHED_TAIL);
    // Three files but two crash records in the expected report: the dmesg- files count, the
    // console log does not.
    profile["directories"]["/sys/fs/pstore"] = {"dmesg-efi-179880924101", "dmesg-efi-179880924102",
                                                "console-ramoops-0"};
    return profile;
}

// A machine-check in this boot, and a kernel dump that kdump kept beside a program's crash report.
ordered_json notebook_with_a_machine_check() {
    // Starts from the healthy notebook, so the previous boot stays without a panic and both
    // earlier boots keep their clean ending. The findings then come from this boot's log and from
    // /var/crash alone.
    auto profile = profile_of("linux-notebook");
    // The first two entries carry "[Hardware Error]" and make "2 machine-check event(s)". The
    // third also begins with "mce:" but reports throttling, and must not raise the count to 3.
    kernel_log(
        profile, "0", "warning",
        {entry(0, "mce: [Hardware Error]: CPU 2: Machine Check: 0 Bank 5: be00000000800400"),
         entry(0, "mce: [Hardware Error]: TSC 0 ADDR fef1a140 MISC 38a0000086 SYND 4d000000"),
         entry(4, "mce: CPU2: Core temperature above threshold, cpu clock throttled (total events = 3)")});
    // One of these three names is a kernel dump, the folder named by date and time. The kexec_cmd
    // file and the crash report of a program must not be counted, so the report says "Found 1
    // kernel crash dump(s)". With a dump kept, the advice to set up kdump goes away as well.
    profile["directories"]["/var/crash"] = {"202612312214", "kexec_cmd",
                                            "_usr_bin_imagined-browser.1000.crash"};
    return profile;
}

// The desktop on a good day: the archive disk answers, the last boot ended with a shutdown and no
// update waits for a restart.
ordered_json desktop_healthy() {
    // Every recorded fault of the desktop has to be undone here, since the blue-screen,
    // driver-error and not-responding tests each expect a report without findings from this one
    // profile. A new fault in the recording needs a matching line below.
    auto profile = profile_of("linux-desktop");
    const std::vector<std::string> quiet = {entry(4, "x86/cpu: SGX disabled by BIOS.")};
    // Two boots by two priorities make four answers. All four are needed because the scenarios
    // differ in which boot and priority they ask for; one left out would bring back the recorded
    // errors of the failing disk. The remaining message names no driver, so it leads to no
    // finding.
    for (const auto* boot : {"-1", "0"}) {
        for (const auto* priority : {"warning", "err"}) kernel_log(profile, boot, priority, quiet);
    }
    boot_tail(profile, DESKTOP_BOOTS["-1"], CLEAN_TAIL);
    // The recording holds 12288, the bits 12 and 13 for externally built and unsigned modules.
    // Zero means that no taint flag is set.
    set_file(profile, "/proc/sys/kernel/tainted", "0\n");
    // A PCI device counts as having a driver when its "driver" link exists. This link gives one to
    // the audio device at 0000:03:00.1, the one device the recorded desktop reports without.
    profile["links"]["/sys/bus/pci/devices/0000:03:00.1/driver"] =
        "../../../../bus/pci/drivers/snd_hda_intel";
    // The percentage is the used share, so 61.0 leaves 39.0% free in place of the recorded 3.2%.
    // The free bytes on the next line agree with it: 1535279743488 bytes are about 1429.8 GB of
    // the disk's 3666.4 GB. Change the two together, or the details contradict the report.
    profile["metrics"]["disk_usage"]["/srv/archive"]["percent"] = 61.0;
    profile["metrics"]["disk_usage"]["/srv/archive"]["free"] = 1535279743488;
    // The flag file signals a pending restart by existing, so it is removed rather than emptied.
    // The package list goes with it.
    profile["files"].erase("/var/run/reboot-required");
    profile["files"].erase("/var/run/reboot-required.pkgs");
    return profile;
}

// The journal has no files; dmesg refuses the ordinary user.
ordered_json without_journal(const std::string& name) {
    // Takes the machine by name because the blue-screen test uses the desktop and the other two
    // use the notebook. Files, links and metrics stay as recorded, so findings that do not need
    // the kernel log must still appear.
    auto profile = profile_of(name);
    auto& folders = profile["directories"];
    // The end is read anew in each round and the iterator is taken from erase, because erasing
    // from an ordered JSON object moves the later elements and invalidates iterators to them. The
    // prefix test removes the journal folder together with the folders below it.
    for (auto it = folders.begin(); it != folders.end();) {
        it = it.key().starts_with("/var/log/journal") ? folders.erase(it) : std::next(it);
    }
    // The scenarios fall back to dmesg when the journal cannot be read, so it has to fail too. Its
    // error text shows up in the report, followed by "(root only)". Unlike journalctl's -p,
    // --level selects just the levels it lists, which is why the more severe ones are spelled out.
    answer_first(profile, {{"argv", {"dmesg", "-x", "--level=emerg,alert,crit,err,warn"}},
                           {"stderr", "dmesg: read kernel buffer failed: Operation not permitted\n"},
                           {"exit_code", 1}});
    // The same refusal for the list without "warn". It is a separate command, and without an
    // answer of its own it would not count as refused.
    answer_first(profile, {{"argv", {"dmesg", "-x", "--level=emerg,alert,crit,err"}},
                           {"stderr", "dmesg: read kernel buffer failed: Operation not permitted\n"},
                           {"exit_code", 1}});
    return profile;
}

// A user outside the journal's groups: journalctl answers with the user's own messages only, which
// hold no kernel message and no shutdown.
ordered_json journal_hidden_from_user() {
    // The journal's folders stay in place here, in contrast to without_journal: the files exist,
    // but the answers lack the system's messages. The reports must say that the log could not be
    // checked, not that it holds no errors.
    auto profile = profile_of("linux-notebook");
    for (const auto* boot : {"-1", "0"}) {
        for (const auto* priority : {"warning", "err"}) kernel_log(profile, boot, priority, {});
        // An empty list of warnings is also what a quiet kernel gives. This query asks for a
        // single kernel message of any priority; when even that comes back empty, the user cannot
        // see kernel messages at all. Left as recorded, it would make the empty answers above look
        // like good news.
        answer_first(profile, {{"argv",
                                {"journalctl", "-k", "-b", boot, "-n", "1", "-o", "json",
                                 "--output-fields=PRIORITY", "--no-pager"}},
                               {"stdout", ""}});
    }
    // Both earlier boots show a message from the user's own desktop session and nothing from the
    // system. The missing shutdown line must not be read as a crash: the expected report says "Not
    // checked: how boot -1 ended", and the same for boot -2.
    for (const auto& [index, id] : NOTEBOOK_BOOTS.items()) {
        boot_tail(
            profile, id,
            {"2026-12-31T22:13:40+0000 aster-nb14 gnome-shell[1733]: Window manager warning: last focus"});
    }
    // User id 1000 in all four places (real, effective, saved and file system) means an ordinary
    // user, and no line names a further group. It matches the expected advice to use sudo or to
    // join the systemd-journal group.
    set_file(profile, "/proc/self/status",
             ordered_json::array(
                 {"Name:\tpexlo", "Uid:\t1000\t1000\t1000\t1000", "Gid:\t1000\t1000\t1000\t1000"}));
    // Without these refusals the scenarios could still read the kernel log through dmesg, as the
    // "read with dmesg" case of the driver-error test shows, and nothing would be left unchecked.
    answer_first(profile, {{"argv", {"dmesg", "-x", "--level=emerg,alert,crit,err,warn"}},
                           {"stderr", "dmesg: read kernel buffer failed: Operation not permitted\n"},
                           {"exit_code", 1}});
    answer_first(profile, {{"argv", {"dmesg", "-x", "--level=emerg,alert,crit,err"}},
                           {"stderr", "dmesg: read kernel buffer failed: Operation not permitted\n"},
                           {"exit_code", 1}});
    return profile;
}

// One machine and the complete report expected from it. The text is compared as a whole, so the
// order of the lines counts as much as their wording, and an extra finding fails the case just as
// a lost one does.
struct Case {
    const char* name;
    ordered_json profile;
    std::string printed;
};

// Runs one scenario over all its cases. It returns nothing because ASSERT_TRUE needs a void
// function: a failed one leaves it at once, and the cases after it are not run.
void expect_summaries(const char* key, const char* details_file, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // The replay has to be in place before the scenario runs and lasts to the end of the loop
        // body, so it is gone before the next case sets up its own machine.
        ReplayGuard replay(c.profile);
        const auto outcome = run_scenario(find_diagnostic(key), details_file);
        EXPECT_EQ(outcome.printed, c.printed) << c.name;
        EXPECT_FALSE(outcome.error) << c.name << ": " << outcome.error.value_or("");
        // ASSERT rather than EXPECT, because the next line dereferences the details and an empty
        // optional there would be undefined behaviour.
        ASSERT_TRUE(outcome.details) << c.name;
        // The details are checked for Windows words as well, though their content is not compared
        // here; the separate details tests cover selected parts of it.
        expect_linux_words(outcome.printed + *outcome.details, c.name);
    }
}

// Expected where a crash is likely and no dump was kept: after the panic and for the desktop boot
// that just stopped. The healthy machines do not get it, nor does the notebook that already has a
// dump in /var/crash.
const std::string KDUMP =
    "- To keep a dump of the next kernel crash, set up kdump (sudo apt install kdump-tools).";
// A std::string, so that a plain literal can be joined to it with +. Neighbouring literals are
// merged by the compiler before that, which is why the split lines around it need no operator of
// their own.
const std::string UPGRADE = "sudo apt update && sudo apt upgrade";

// The same finding may be counted differently by another scenario. The recorded desktop gives "sd
// (4)" here but "sd (2)" in the driver-error test, which covers this boot alone; the panic case
// shows that errors from the previous boot count here.
TEST(LinuxBlueScreen, RecordedMachinesCrashesAndUnreadableSources) {
    // The cases without journal access carry the main rule: each unread source gets its own "Not
    // checked" line with the reason, while readable sources are still reported. "No action
    // required." appears for the two healthy machines and must not follow a "Not checked" line.
    const std::vector<Case> cases = {
        {"healthy notebook", profile_of("linux-notebook"),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- No /var/crash folder: kernel crash dumps are not kept.",
              "- No kernel panic or oops in the previous boot's log.",
              "- The last 2 earlier boot(s) ended with a clean shutdown.", "- Memory usage: 42.5%.",
              "- Disk usage: 44.2%.", "Recommendation:", "- No action required."})},
        {"notebook after a kernel panic", notebook_after_a_panic(),
         printed_lines({"=== Diagnosing Blue Screen Error ===", "Result:",
                        "- Found 2 kernel crash record(s) (pstore). The kernel saved them when it crashed.",
                        "- No /var/crash folder: kernel crash dumps are not kept.",
                        "- Kernel panic in the previous boot: not syncing: Fatal exception in interrupt.",
                        "- 1 of the last 2 earlier boot(s) ended without a clean shutdown. Likely a kernel "
                        "crash or power related.",
                        "- Memory usage: 42.5%.", "- Disk usage: 44.2%.",
                        "- 1 driver(s) logged errors: iwlwifi (1).", "Recommendation:",
                        "- Read the crash records (sudo ls -l /sys/fs/pstore /var/lib/systemd/pstore): they "
                        "hold the kernel's last messages before the crash.",
                        "- Read the previous boot's kernel log before the crash (journalctl -k -b -1 -p "
                        "warning): it names the driver or the hardware involved.",
                        "- Check the power supply and the cooling, and read the end of boot -1's log "
                        "(journalctl -b -1 -e).",
                        "- Read these drivers' messages (journalctl -k -p err) and keep the kernel and "
                        "firmware up to date (" +
                            UPGRADE + ").",
                        KDUMP})},
        {"notebook with a machine check and a kept dump", notebook_with_a_machine_check(),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- Found 1 kernel crash dump(s) in /var/crash.",
              "- No kernel panic or oops in the previous boot's log.",
              "- The last 2 earlier boot(s) ended with a clean shutdown.",
              "- 2 machine-check event(s) in the kernel log: the processor reported hardware errors.",
              "- Memory usage: 42.5%.", "- Disk usage: 44.2%.", "Recommendation:",
              "- Analyze the crash dumps in /var/crash: the dmesg file beside each dump names the error and "
              "the driver involved.",
              "- Machine checks point to the processor, the memory or overheating: test the memory "
              "(memtest86+ from the boot menu) and check the cooling; rasdaemon (sudo ras-mc-ctl --errors) "
              "decodes them."})},
        {"desktop as recorded: a failing disk and a boot that just stopped", profile_of("linux-desktop"),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- No /var/crash folder: kernel crash dumps are not kept.",
              "- No kernel panic or oops in the previous boot's log.",
              "- 1 of the last 2 earlier boot(s) ended without a clean shutdown. Likely a kernel crash or "
              "power related.",
              "- Memory usage: 61.0%.", "- Disk usage: 42.5%.", "- 1 driver(s) logged errors: sd (4).",
              "Recommendation:",
              "- Check the power supply and the cooling, and read the end of boot -1's log (journalctl -b -1 "
              "-e).",
              "- Read these drivers' messages (journalctl -k -p err) and keep the kernel and firmware up to "
              "date (" +
                  UPGRADE + ").",
              KDUMP})},
        {"healthy desktop", desktop_healthy(),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- No /var/crash folder: kernel crash dumps are not kept.",
              "- No kernel panic or oops in the previous boot's log.",
              "- The last 2 earlier boot(s) ended with a clean shutdown.", "- Memory usage: 61.0%.",
              "- Disk usage: 42.5%.", "Recommendation:", "- No action required."})},
        {"desktop without journal files", without_journal("linux-desktop"),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- No /var/crash folder: kernel crash dumps are not kept.",
              "- Not checked: previous boot's kernel log (the journal keeps no logs: /var/log/journal and "
              "/run/log/journal hold no journal files)",
              "- Not checked: this boot's kernel log (the journal keeps no logs: /var/log/journal and "
              "/run/log/journal hold no journal files; dmesg: read kernel buffer failed: Operation not "
              "permitted (root only))",
              "- Not checked: how earlier boots ended (the journal keeps no logs: /var/log/journal and "
              "/run/log/journal hold no journal files)",
              "- Memory usage: 61.0%.", "- Disk usage: 42.5%.", "Recommendation:",
              "- Let the journal keep its logs across boots: sudo mkdir -p /var/log/journal, then sudo "
              "systemctl restart systemd-journald.",
              "- Run the diagnosis again as root (with sudo)."})},
        {"notebook whose journal hides the system from the user", journal_hidden_from_user(),
         printed_lines(
             {"=== Diagnosing Blue Screen Error ===", "Result:", "- No kernel crash records (pstore).",
              "- No /var/crash folder: kernel crash dumps are not kept.",
              "- Not checked: previous boot's kernel log (the journal shows this user no kernel messages)",
              "- Not checked: this boot's kernel log (the journal shows this user no kernel messages; dmesg: "
              "read kernel buffer failed: Operation not permitted (root only))",
              "- Not checked: how boot -1 ended (the journal shows this user only their own messages of that "
              "boot)",
              "- Not checked: how boot -2 ended (the journal shows this user only their own messages of that "
              "boot)",
              "- Memory usage: 42.5%.", "- Disk usage: 44.2%.", "Recommendation:",
              "- Run the diagnosis with sudo, or let the user read the journal (sudo usermod -aG "
              "systemd-journal $USER, then log in again).",
              "- Run the diagnosis again as root (with sudo)."})},
    };
    expect_summaries("blue_screen", "bsod_details.txt", cases);
}

// Uses the unchanged desktop because its boot -1 stopped without a shutdown, so the details must
// quote the end of that boot's log, while boot -2 ended properly and is merely listed.
TEST(LinuxBlueScreen, DetailsNameTheBootsAndTheLastLinesOfOneThatStopped) {
    ReplayGuard replay(profile_of("linux-desktop"));
    // value() throws if the scenario wrote no details, which fails the test instead of reading an
    // empty optional. The result is stored by value because the outcome it comes from is a
    // temporary.
    const auto details = run_scenario(find_diagnostic("blue_screen"), "bsod_details.txt").details.value();
    // Each entry must occur as one unbroken piece, so the longer ones also fix the order of the
    // sections and the blank lines between them. The first one, for instance, puts boot -1 before
    // boot -2 and the quoted lines after both.
    for (const auto* lines : {
             "Earlier boots (journalctl --list-boots):\n-1 c8d1a6f3e2b94a7d8c5e1f0b3a9d6e24 Mon 2026-12-28 "
             "07:30:12 UTC Thu 2026-12-31 06:41:37 UTC: ended without a clean shutdown\n-2 "
             "5e0c7b3a2f9d4e1c8b6a4d2f0e9c7b15 Sun 2026-12-27 09:12:40 UTC Sun 2026-12-27 23:58:02 UTC: "
             "ended with a clean shutdown\n\nLast lines of boot -1:\n",
             "kestrel-ws imagined-backup[4411]: reading /srv/archive/2026/renders (41 %)\n",
             "Kernel crash records (pstore):\nNone\n\n",
             "Previous boot's kernel warnings and errors (journalctl -k -b -1 -p warning -o json "
             "--output-fields=PRIORITY,MESSAGE --no-pager):\n",
             " err: sd 1:0:0:0: [sdb] tag#17 Sense Key : Medium Error [current]\n",
         }) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
    // The heading contains the time of the run, so the comparison stops after the first two digits
    // of the year.
    EXPECT_TRUE(details.starts_with("Blue screen diagnostics - 20")) << details;
}

// The special machines are prepared first, and each starts from the notebook with a small change,
// so that a difference from the healthy report can be traced to that change.
TEST(LinuxDriverErrors, RecordedMachinesFirmwareUnboundDevicesAndTaint) {
    auto firmware = profile_of("linux-notebook");
    // File 86 is named by two messages and file 85 by one, yet the report lists each once, in
    // order of first appearance. Three entries are errors, but the count is "iwlwifi (1)": the
    // failed load is reported as firmware, and the ACPI message names no driver despite its
    // slashes. "no suitable firmware found!" is the one left.
    kernel_log(firmware, "0", "warning",
               {entry(3, "iwlwifi 0000:00:14.3: firmware: failed to load iwlwifi-so-a0-gf-a0-86.ucode (-2)"),
                entry(4,
                      "iwlwifi 0000:00:14.3: Direct firmware load for iwlwifi-so-a0-gf-a0-86.ucode failed "
                      "with error -2"),
                entry(4,
                      "iwlwifi 0000:00:14.3: Direct firmware load for iwlwifi-so-a0-gf-a0-85.ucode failed "
                      "with error -2"),
                entry(3, "iwlwifi 0000:00:14.3: no suitable firmware found!"),
                entry(3, "ACPI Error: AE_NOT_FOUND, During name lookup/catalog (20220331/psobject-220)")});
    // Without this link the network controller counts as a device without a driver, although the
    // log shows iwlwifi at work on it. The finding depends on the link, not on the messages.
    firmware["links"].erase("/sys/bus/pci/devices/0000:00:14.3/driver");

    auto died = profile_of("linux-notebook");
    // 640 is 512 + 128, so bits 9 and 7 are set: W for a warning and D for a kernel that died. The
    // report lists them from the lowest bit up, D before W.
    set_file(died, "/proc/sys/kernel/tainted", "640\n");

    auto from_dmesg = without_journal("linux-notebook");
    // without_journal already gave this command a refusal; this newer answer takes its place. The
    // -x prefix names facility and level, so the nvme line counts as one error and the SGX line,
    // which names no driver, is left out. The report must also say that dmesg was used and why the
    // journal was not.
    answer_first(from_dmesg,
                 {{"argv", {"dmesg", "-x", "--level=emerg,alert,crit,err,warn"}},
                  {"stdout",
                   {"kern  :warn  : [    0.052113] x86/cpu: SGX disabled by BIOS.",
                    "kern  :err   : [   14.800113] nvme nvme0: I/O 12 QID 3 timeout, aborting"}}});
    // "No driver errors found." may appear only if the kernel log was read and nothing else was
    // found. The user without the journal gets the PCI and taint results but not that sentence,
    // and the tainted notebook does not get it either.
    const std::vector<Case> cases = {
        {"healthy notebook", profile_of("linux-notebook"),
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:",
                        "- Every PCI device that needs a driver has one (6 devices).",
                        "- Kernel not tainted.", "- No driver errors found.",
                        "Recommendation:", "- Keep the kernel and firmware up to date (" + UPGRADE + ").",
                        "- If a device misbehaves, read its kernel messages (journalctl -k -b 0 -p warning, "
                        "or sudo dmesg)."})},
        {"notebook whose Wi-Fi firmware is missing", firmware,
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:",
                        "- Firmware failed to load for iwlwifi: iwlwifi-so-a0-gf-a0-86.ucode, "
                        "iwlwifi-so-a0-gf-a0-85.ucode.",
                        "- Kernel log: errors from 1 driver(s): iwlwifi (1).",
                        "- 1 PCI device(s) without a driver: Network controller 8086:51f0 at 0000:00:14.3.",
                        "- Kernel not tainted.", "Recommendation:",
                        "- If iwlwifi's device does not work, install its firmware (apt-file search "
                        "iwlwifi-so-a0-gf-a0-86.ucode names its package), then restart.",
                        "- Read these drivers' messages (journalctl -k -b 0 -p err, or sudo dmesg) and keep "
                        "the kernel and firmware up to date (" +
                            UPGRADE + ").",
                        "- Find a driver for the device(s) without one: lspci -nnk shows them; a newer "
                        "kernel or a firmware package may bring it (" +
                            UPGRADE + ")."})},
        {"notebook whose kernel died and warned", died,
         printed_lines(
             {"=== Diagnosing Driver Errors ===", "Result:",
              "- Every PCI device that needs a driver has one (6 devices).",
              "- Kernel tainted: D (kernel died recently (oops or BUG)), W (kernel issued a warning).",
              "Recommendation:",
              "- The kernel died in this boot (an oops): save your work, restart, and read journalctl -k -b "
              "0 -p err for the driver involved.",
              "- The kernel logged a warning, a lockup or a forced module change: journalctl -k -b 0 -p "
              "warning names the driver involved."})},
        {"notebook without journal, read with dmesg", from_dmesg,
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:",
                        "- Kernel log read with dmesg: the journal could not be read (the journal keeps no "
                        "logs: /var/log/journal and /run/log/journal hold no journal files).",
                        "- Kernel log: errors from 1 driver(s): nvme (1).",
                        "- Every PCI device that needs a driver has one (6 devices).",
                        "- Kernel not tainted.", "Recommendation:",
                        "- Read these drivers' messages (journalctl -k -b 0 -p err, or sudo dmesg) and keep "
                        "the kernel and firmware up to date (" +
                            UPGRADE + ")."})},
        {"desktop as recorded", profile_of("linux-desktop"),
         printed_lines(
             {"=== Diagnosing Driver Errors ===", "Result:", "- Kernel log: errors from 1 driver(s): sd (2).",
              "- Kernel log: warnings from 1 driver(s): r8169 (1).",
              "- 1 PCI device(s) without a driver: Audio device 1002:ab28 at 0000:03:00.1.",
              "- Kernel tainted: O (externally-built module loaded), E (unsigned module loaded).",
              "Recommendation:",
              "- Read these drivers' messages (journalctl -k -b 0 -p err, or sudo dmesg) and keep the kernel "
              "and firmware up to date (" +
                  UPGRADE + ").",
              "- Find a driver for the device(s) without one: lspci -nnk shows them; a newer kernel or a "
              "firmware package may bring it (" +
                  UPGRADE + ")."})},
        {"healthy desktop", desktop_healthy(),
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:",
                        "- Every PCI device that needs a driver has one (5 devices).",
                        "- Kernel not tainted.", "- No driver errors found.",
                        "Recommendation:", "- Keep the kernel and firmware up to date (" + UPGRADE + ").",
                        "- If a device misbehaves, read its kernel messages (journalctl -k -b 0 -p warning, "
                        "or sudo dmesg)."})},
        {"user without the journal", journal_hidden_from_user(),
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:",
                        "- Not checked: kernel log (the journal shows this user no kernel messages; dmesg: "
                        "read kernel buffer failed: Operation not permitted (root only))",
                        "- Every PCI device that needs a driver has one (6 devices).",
                        "- Kernel not tainted.",
                        "Recommendation:", "- Run the diagnosis again as root (with sudo)."})},
    };
    expect_summaries("driver_error", "driver_error_details.txt", cases);
}

// Covers what the report leaves out: devices that have a driver, devices that need none, and the
// raw taint number beside its decoded bits.
TEST(LinuxDriverErrors, DetailsListEveryPciDeviceAndTheTaintBits) {
    auto profile = profile_of("linux-desktop");
    ReplayGuard replay(profile);
    const auto details =
        run_scenario(find_diagnostic("driver_error"), "driver_error_details.txt").details.value();
    // Two devices without a driver are told apart here. Class 0x060000 is a host bridge and is
    // marked "needs none"; the audio device of class 0x040300 is marked "no driver" and is the one
    // the report counts. The taint value 12288 is 4096 + 8192, hence bits 12 and 13.
    for (const auto* lines : {
             "=== Driver Error Technical Details ===\n\nKernel messages naming a driver or a firmware file, "
             "this boot (journalctl -k -b 0 -p warning -o json --output-fields=PRIORITY,MESSAGE "
             "--no-pager):\n",
             " warning: r8169 0000:05:00.0 enp5s0: rtl_rxtx_empty_cond == 0 (loop: 42, delay: 100).\n",
             "PCI devices (/sys/bus/pci/devices):\n0000:00:00.0 [1022:14d8] class 0x060000: no driver (needs "
             "none)\n0000:02:00.0 [1022:43f6] class 0x010601: driver ahci\n",
             "0000:03:00.1 [1002:ab28] class 0x040300: no driver\n",
             "Kernel taint flags (/proc/sys/kernel/tainted):\n12288\nbit 12: O - externally-built module "
             "loaded\nbit 13: E - unsigned module loaded\n\n",
         }) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
    // The section's heading promises messages that name a driver or a firmware file, so an ACPI
    // warning from the same log has no place in it.
    EXPECT_FALSE(probe::contains(details, "ACPI Warning")) << "a message naming no driver";
}

TEST(LinuxNotResponding, RecordedMachinesStuckProcessesMemoryAndRestarts) {
    auto stuck = profile_of("linux-notebook");
    // The letter after the name in parentheses is the process state, and D is uninterruptible
    // sleep. A process counts as stuck when two reads one second apart both show D; the profile
    // holds one content for the file, so both reads see it. The report takes the name from the
    // parentheses and the number 2051 from the start.
    set_file(
        stuck, "/proc/2051/stat",
        "2051 (imagined-indexer) D 812 2051 2051 0 -1 4194560 18234 1203 88 4 1520 610 0 0 20 0 6 0 9920\n");

    auto out_of_memory = profile_of("linux-notebook");
    // This scenario looks for kills at priority "err", so that answer is the one to change. The
    // process name and number in "imagined-browser (PID 1420, this boot)" come from the message,
    // and "this boot" from the boot that was asked.
    kernel_log(
        out_of_memory, "0", "err",
        {entry(
            3,
            "Out of memory: Killed process 1420 (imagined-browser) total-vm:9012345kB, anon-rss:7340032kB, "
            "file-rss:0kB, shmem-rss:0kB, UID:1000 pgtables:16384kB oom_score_adj:100")});
    // The report uses avg10, the share of the last 10 seconds: 35.0% for some tasks and 12.0% for
    // all. The finding stays "High" because 12 is below the 20% at which memory pressure becomes
    // critical.
    set_file(out_of_memory, "/proc/pressure/memory",
             "some avg10=35.00 avg60=21.40 avg300=8.02 total=91204411\nfull avg10=12.00 avg60=8.10 "
             "avg300=2.95 total=40880113\n");

    // The package list names the kernel image twice, as the real file can. The expected report
    // names it once and keeps the order of first appearance: the image, then libc6.
    auto restart = profile_of("linux-notebook");
    set_file(restart, "/var/run/reboot-required", "*** System restart required ***\n");
    set_file(restart, "/var/run/reboot-required.pkgs",
             "linux-image-6.1.0-29-amd64\nlibc6\nlinux-image-6.1.0-29-amd64\n");

    // The two resources land on different levels. All tasks stalled on I/O for 27.5%, above the
    // limit of 20, so that is critical; the processor's 55.0% lies between its limits of 40 and
    // 90, so that is high. The processor file has no "full" line, and the scenario must cope with
    // that.
    auto desktop_io = profile_of("linux-desktop");
    set_file(desktop_io, "/proc/pressure/io",
             "some avg10=61.20 avg60=40.10 avg300=22.00 total=984220331\nfull avg10=27.50 avg60=18.40 "
             "avg300=9.90 total=620944107\n");
    set_file(desktop_io, "/proc/pressure/cpu", "some avg10=55.00 avg60=31.00 avg300=12.00 total=902114530\n");

    // Shared by the recorded notebook and the healthy desktop: without findings, nothing in the
    // report depends on the machine.
    const auto healthy = printed_lines({"=== Diagnosing System Not Responding ===", "Result:",
                                        "- No processes stuck in uninterruptible sleep.",
                                        "- No system responsiveness issues detected.",
                                        "Recommendation:", "- System appears to be running normally.",
                                        "- If you experience freezes, restart the computer.",
                                        "- Watch top for any unusual process activity."});
    const std::string stuck_advice =
        "- Processes in uninterruptible sleep cannot be ended, not even with kill -9: check the disks (sudo "
        "smartctl -a /dev/sdX), the network shares (findmnt -t nfs,nfs4,cifs) and the kernel log (journalctl "
        "-k -b 0 -p warning).";
    // The advice follows the order of the findings, and the findings of the recorded desktop stay
    // when its pressure rises. The root file system is not mentioned, since 57.5% of it is free;
    // /srv/archive with 3.2% is critical.
    const std::vector<Case> cases = {
        {"healthy notebook", profile_of("linux-notebook"), healthy},
        {"notebook with a process stuck in uninterruptible sleep", stuck,
         printed_lines({"=== Diagnosing System Not Responding ===", "Result:",
                        "- Found 1 process(es) stuck in uninterruptible sleep (waiting for a disk, a network "
                        "file system or a driver):",
                        "-   \u2022 imagined-indexer (PID 2051)", "Recommendation:", stuck_advice,
                        "- Save your work; a restart clears them."})},
        {"notebook that ran out of memory", out_of_memory,
         printed_lines(
             {"=== Diagnosing System Not Responding ===", "Result:",
              "- No processes stuck in uninterruptible sleep.",
              "- High memory pressure: some tasks stalled 35.0% and all tasks 12.0% of the last 10 seconds.",
              "- 1 out-of-memory kill(s) in the kernel log: imagined-browser (PID 1420, this boot).",
              "Recommendation:",
              "- Close memory-hungry programs (top, then M to sort by memory) or add memory or swap (free -h "
              "shows both).",
              "- The kernel ended programs when memory ran out: close memory-hungry programs and add swap or "
              "memory (free -h shows both)."})},
        {"notebook waiting for a restart", restart,
         printed_lines({"=== Diagnosing System Not Responding ===", "Result:",
                        "- No processes stuck in uninterruptible sleep.",
                        "- System restart required for updates (linux-image-6.1.0-29-amd64, libc6).",
                        "Recommendation:", "- Restart your computer to complete pending updates."})},
        {"desktop as recorded: the archive disk nearly full", profile_of("linux-desktop"),
         printed_lines({"=== Diagnosing System Not Responding ===", "Result:",
                        "- No processes stuck in uninterruptible sleep.",
                        "- Critical low disk space on /srv/archive: 3.2% free",
                        "- System restart required for updates (linux-image-6.1.0-29-amd64, linux-base).",
                        "Recommendation:",
                        "- Free up disk space on /srv/archive immediately (df -h /srv/archive; sudo du -xh "
                        "-d1 /srv/archive | sort -h shows what fills it).",
                        "- Restart your computer to complete pending updates."})},
        {"desktop whose disks stall everything", desktop_io,
         printed_lines(
             {"=== Diagnosing System Not Responding ===", "Result:",
              "- No processes stuck in uninterruptible sleep.",
              "- High processor pressure: tasks waited for a processor 55.0% of the last 10 seconds.",
              "- Critical I/O pressure: some tasks stalled 61.2% and all tasks 27.5% of the last 10 seconds.",
              "- Critical low disk space on /srv/archive: 3.2% free",
              "- System restart required for updates (linux-image-6.1.0-29-amd64, linux-base).",
              "Recommendation:", "- Find the busy processes with top and close the ones you do not need.",
              "- Find what keeps the disks busy (sudo iotop, or iostat -x 1) and check the disks' health "
              "(sudo smartctl -a /dev/sdX).",
              "- Free up disk space on /srv/archive immediately (df -h /srv/archive; sudo du -xh -d1 "
              "/srv/archive | sort -h shows what fills it).",
              "- Restart your computer to complete pending updates."})},
        {"healthy desktop", desktop_healthy(), healthy},
        {"notebook without journal files", without_journal("linux-notebook"),
         printed_lines({"=== Diagnosing System Not Responding ===", "Result:",
                        "- No processes stuck in uninterruptible sleep.",
                        "- Not checked: out-of-memory kills, this boot (the journal keeps no logs: "
                        "/var/log/journal and /run/log/journal hold no journal files; dmesg: read kernel "
                        "buffer failed: Operation not permitted (root only))",
                        "- Not checked: out-of-memory kills, previous boot (the journal keeps no logs: "
                        "/var/log/journal and /run/log/journal hold no journal files)",
                        "Recommendation:", "- Run the diagnosis again as root (with sudo).",
                        "- Let the journal keep its logs across boots: sudo mkdir -p /var/log/journal, then "
                        "sudo systemctl restart systemd-journald."})},
    };
    expect_summaries("system_not_responding", "system_not_responding_details.txt", cases);
}

// The pressure limits at their edges: high where the slow-system scenario says high, critical when all
// tasks stalled a fifth of the time or the processor was nearly always wanted.
TEST(LinuxNotResponding, PressureLimits) {
    // The rows sit just below and exactly on each limit, and a value equal to the limit counts as
    // reached. Memory is high from 10% for some tasks or 5% for all, I/O from 20% for some, the
    // processor from 40%. Critical starts at 20% for all tasks, shown with memory, and at 90% for
    // the processor, whose "full" line of 0.00 has no say.
    const struct {
        const char* resource;
        const char* figures;
        const char* result;  // the start of the result line, "" for none
    } cases[] = {
        {"memory", "some avg10=9.99 avg60=0 avg300=0 total=1\nfull avg10=4.99 avg60=0 avg300=0 total=1\n",
         ""},
        {"memory", "some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=1\n",
         "High memory pressure: some tasks stalled 10.0% and all tasks 0.0%"},
        {"memory", "some avg10=2.00 avg60=0 avg300=0 total=1\nfull avg10=5.00 avg60=0 avg300=0 total=1\n",
         "High memory pressure"},
        {"memory", "some avg10=40.00 avg60=0 avg300=0 total=1\nfull avg10=20.00 avg60=0 avg300=0 total=1\n",
         "Critical memory pressure"},
        {"io", "some avg10=19.99 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=1\n", ""},
        {"io", "some avg10=20.00 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=1\n",
         "High I/O pressure"},
        {"cpu", "some avg10=39.99 avg60=0 avg300=0 total=1\n", ""},
        {"cpu", "some avg10=40.00 avg60=0 avg300=0 total=1\n", "High processor pressure"},
        {"cpu", "some avg10=90.00 avg60=0 avg300=0 total=1\nfull avg10=0.00 avg60=0 avg300=0 total=0\n",
         "Critical processor pressure"},
    };
    for (const auto& c : cases) {
        // Each row starts from a new copy with one pressure file replaced. The other two files
        // keep their recorded values, which are below all limits, so a pressure finding can come
        // only from the row's own figures.
        auto profile = profile_of("linux-notebook");
        set_file(profile, std::string("/proc/pressure/") + c.resource, c.figures);
        ReplayGuard replay(profile);
        const auto printed =
            run_scenario(find_diagnostic("system_not_responding"), "system_not_responding_details.txt")
                .printed;
        // An empty result means that the word "pressure" may not appear anywhere in the report,
        // whichever resource it would be about.
        EXPECT_EQ(probe::contains(printed, "pressure"), *c.result != 0) << c.figures << printed;
        // Without this condition the search for a row with an empty result would look for "\n- "
        // alone, which any report contains, and would prove nothing.
        if (*c.result != 0) {
            EXPECT_TRUE(probe::contains(printed, std::string("\n- ") + c.result)) << printed;
        }
    }
}

TEST(LinuxNotResponding, DetailsHoldTheSampleThePressureAndTheMountPoints) {
    auto profile = profile_of("linux-desktop");
    // State D for Xorg adds a stuck process to a recording that has none, so the details section
    // with the sampled processes has something to show.
    set_file(profile, "/proc/933/stat",
             "933 (Xorg) D 910 933 933 0 -1 4194560 18234 1203 88 4 1520 610 0 0 20 0 9 0 2210\n");
    ReplayGuard replay(profile);
    const auto outcome =
        run_scenario(find_diagnostic("system_not_responding"), "system_not_responding_details.txt");
    // A reference is enough here because the outcome it points into is a named variable that lives
    // to the end of the test.
    const auto& details = outcome.details.value();
    // The free percentage is not the quotient of the two sizes beside it: 110.0 of 3666.4 GB would
    // be 3.0%, while the text says 3.2%. Whoever changes the disk figures in the recording must
    // look at both.
    for (const auto* lines : {
             "=== System Not Responding Technical Details ===\n\nProcessor load over the sampled second: "
             "14.5%\nProcesses in Uninterruptible Sleep (state D in two reads one second apart):\nPID 933: "
             "Xorg\n\n",
             "Pressure Stall Information (/proc/pressure):\ncpu: some avg10=0.80 avg60=0.95 avg300=0.60 "
             "total=48210933\n",
             "io: full avg10=0.00 avg60=0.10 avg300=0.08 total=5012004\n\n",
             "Disk Space Information:\n/ 500.0 GB free of 915.8 GB (57.5% free)\n/srv/archive 110.0 GB free "
             "of 3666.4 GB (3.2% free)\n\n",
             "Pending Restart (/var/run/reboot-required):\n*** System restart required ***\n",
         }) {
        EXPECT_TRUE(probe::contains(details, lines)) << lines << "\n---\n" << details;
    }
    // The check covers the report and the details, since a device name in either would break the
    // rule stated in the message.
    for (const auto* device : {"/dev/sda2", "/dev/sdb1"})
        EXPECT_FALSE(probe::contains(outcome.printed + details, device))
            << "file systems are named by mount point";
}

// A Linux machine that lets nothing be read: every scenario finishes, says what it could not read, and
// claims neither health nor a fault.
TEST(LinuxKernelScenarios, NothingReadableIsNotCheckedAndClaimsNothing) {
    // This machine has a name for its system and its metrics but no files, folders or command
    // answers. The inner double braces matter: one pair inside a list becomes an object, whereas
    // single braces would make an array of two strings.
    const ordered_json bare = {{"os", "linux"}, {"metrics", {{"name", "recorded metrics"}}}};
    ordered_json refused = bare;
    // Here the folders exist but refuse to be read. A refusal must not be taken for an empty or
    // absent folder; an unreadable /sys/fs/pstore, for example, may not lead to "No kernel crash
    // records".
    for (const auto* folder : {"/sys", "/proc", "/var/crash", "/var/log/journal", "/sys/fs/pstore"})
        refused["directories"][folder] = {{"error", "Permission denied"}};
    // These two files get refusals of their own because their absence or content would otherwise
    // say something: no flag file means that no restart is pending, and a taint value of 0 means
    // an untainted kernel.
    refused["files"]["/proc/sys/kernel/tainted"] = {{"error", "Permission denied"}};
    refused["files"]["/var/run/reboot-required"] = {{"error", "Permission denied"}};
    // The first pair spells out its type because the element type of the braced list is deduced
    // from it; the pairs after it are converted to that type.
    for (const auto& [name, profile] :
         {std::pair<const char*, ordered_json>{"bare", bare}, {"refused", refused}}) {
        for (const auto& [key, file] :
             {std::pair<const char*, const char*>{"blue_screen", "bsod_details.txt"},
              {"driver_error", "driver_error_details.txt"},
              {"system_not_responding", "system_not_responding_details.txt"}}) {
            // Created inside the inner loop, so each of the six runs, two machines by three
            // scenarios, gets a replay of its own.
            ReplayGuard replay(profile);
            const auto outcome = run_scenario(find_diagnostic(key), file);
            const auto trace = std::string(name) + " " + key + "\n" + outcome.printed;
            EXPECT_FALSE(outcome.error) << trace;
            EXPECT_TRUE(outcome.details) << trace;
            // At least one source has to be named as not checked. Without this, a scenario that
            // silently skipped everything would pass, because an empty report makes no forbidden
            // claim.
            EXPECT_TRUE(probe::contains(outcome.printed, "\n- Not checked: ")) << trace;
            // The list holds good news and bad news alike, in pieces short enough to cover both
            // forms: "clean shutdown" matches "ended with a clean shutdown" and "ended without a
            // clean shutdown", and "has one" is the end of the sentence about PCI drivers.
            for (const auto* claim :
                 {"No driver errors found", "No system responsiveness issues", "No action required",
                  "No kernel panic", "Kernel not tainted", "No processes stuck", "clean shutdown", "has one",
                  "No kernel crash records", "Critical", "without a driver", "No PCI bus"}) {
                EXPECT_FALSE(probe::contains(outcome.printed, claim)) << claim << "\n" << trace;
            }
            // value_or keeps this line valid when there are no details, since the check for them
            // above is an EXPECT and does not stop the test.
            expect_linux_words(outcome.printed + outcome.details.value_or(""), trace);
        }
    }
}

}  // namespace
}  // namespace linux_kernel_scenarios_test
}  // namespace pexlo::scenarios
