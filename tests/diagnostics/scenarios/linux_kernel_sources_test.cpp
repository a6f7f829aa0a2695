// The readers of the kernel's own reports on Linux, over texts as journalctl, dmesg and /proc print them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/kernel_sources.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios::linux_kernel {
namespace kernel_sources_test {
namespace {

// Each message goes through all five readers, so a row also states what the other readers must not
// see in it. A pattern loosened for one reader therefore shows up as a failure on the rows meant
// for the others.
TEST(LinuxKernelMessages, DriversFirmwareCrashesAndMachineChecks) {
    // The rows come in three groups: messages with a driver prefix, messages that name no driver,
    // and the kernel's own failures. The last group ends with look-alikes that must stay
    // unflagged.
    const struct {
        const char* message;
        const char* driver;
        // The file name exactly as the message gives it, folder included, as in
        // "intel/ibt-0040-0041.sfi". An empty string means the message reports no failed firmware
        // load.
        const char* firmware;
        // No row sets more than one of these: a panic is not counted as an oops as well, even when
        // its text speaks of a fatal exception.
        bool panic, oops, machine_check;
    } cases[] = {
        {"iwlwifi 0000:00:14.3: Direct firmware load for iwlwifi-so-a0-gf-a0-86.ucode failed with error -2",
         "iwlwifi", "iwlwifi-so-a0-gf-a0-86.ucode", false, false, false},
        {"iwlwifi 0000:00:14.3: firmware: failed to load iwlwifi-so-a0-gf-a0-86.ucode (-2)", "iwlwifi",
         "iwlwifi-so-a0-gf-a0-86.ucode", false, false, false},
        {"Bluetooth: hci0: Failed to load Intel firmware file intel/ibt-0040-0041.sfi (-2)", "Bluetooth",
         "intel/ibt-0040-0041.sfi", false, false, false},
        {"r8169 0000:05:00.0 enp5s0: rtl_rxtx_empty_cond == 0 (loop: 42, delay: 100).", "r8169", "", false,
         false, false},
        {"sd 1:0:0:0: [sdb] tag#17 Sense Key : Medium Error [current]", "sd", "", false, false, false},
        {"nvme nvme0: I/O 12 QID 3 timeout, aborting", "nvme", "", false, false, false},
        // Messages that name no driver.
        {"ACPI Error: AE_NOT_FOUND, During name lookup/catalog (20220331/psobject-220)", "", "", false, false,
         false},
        {"ACPI BIOS Error (bug): Could not resolve symbol [\\_SB.PC00], AE_NOT_FOUND", "", "", false, false,
         false},
        {"ata2.00: failed command: READ FPDMA QUEUED", "", "", false, false, false},
        {"Out of memory: Killed process 1420 (imagined-browser) total-vm:9012345kB", "", "", false, false,
         false},
        {"CPU: 3 PID: 4424 Comm: imagined-tool Tainted: G        W          6.1.0-28-amd64 #1", "", "", false,
         false, false},
        // The kernel's own failures.
        {"Kernel panic - not syncing: Fatal exception in interrupt", "", "", true, false, false},
        {"BUG: kernel NULL pointer dereference, address: 0000000000000008", "", "", false, true, false},
        {"Oops: 0002 [#1] PREEMPT SMP NOPTI", "", "", false, true, false},
        {"watchdog: BUG: soft lockup - CPU#2 stuck for 26s! [kworker/2:1:88]", "", "", false, true, false},
        {"general protection fault, probably for non-canonical address 0xdead000000000100: 0000 [#1]", "", "",
         false, true, false},
        {"mce: [Hardware Error]: CPU 2: Machine Check: 0 Bank 5: be00000000800400", "", "", false, false,
         true},
        {"{1}[Hardware Error]: Hardware error from APEI Generic Hardware Error Source: 0", "", "", false,
         false, true},
        {"mce: 2 errors logged on CPU 3", "", "", false, false, true},
        {"mce: CPU0: Core temperature above threshold, cpu clock throttled (total events = 1)", "", "", false,
         false, false},
        {"ACPI BIOS Error (bug): Failure creating named object [\\_SB.BUG_], AE_ALREADY_EXISTS", "", "",
         false, false, false},
    };
    for (const auto& c : cases) {
        // The expectations below do not stop at a failure, so the trace is what ties a failed one
        // to its message.
        SCOPED_TRACE(c.message);
        // The leading word is not enough to make a driver. "nvme nvme0:" and "sd 1:0:0:0:" give
        // one, while "ata2.00:", "CPU:" and "ACPI Error:" must give an empty string.
        EXPECT_EQ(driver_of(c.message), c.driver);
        // Three wordings lead to the same kind of answer: "Direct firmware load for X failed",
        // "failed to load X" and "Failed to load Intel firmware file X".
        EXPECT_EQ(failed_firmware(c.message), c.firmware);
        EXPECT_EQ(is_panic(c.message), c.panic);
        // The letters "bug" prove nothing by themselves. "BUG: kernel NULL pointer" and "watchdog:
        // BUG: soft lockup" count, but "ACPI BIOS Error (bug)" and the object name "\_SB.BUG_" do
        // not.
        EXPECT_EQ(is_oops(c.message), c.oops);
        // An "mce:" prefix does not decide this either: "mce: 2 errors logged on CPU 3" is a
        // machine check, the throttling notice "mce: CPU0: Core temperature above threshold" is
        // not.
        EXPECT_EQ(is_machine_check(c.message), c.machine_check);
    }
}

TEST(LinuxKernelMessages, OutOfMemoryKills) {
    // The process number is kept as text, and the memory figures after the closing parenthesis are
    // no part of the name.
    const auto kill = oom_kill(
        "Out of memory: Killed process 1420 (imagined-browser) total-vm:9012345kB, anon-rss:812344kB");
    // A fatal check, because the next lines dereference the result.
    ASSERT_TRUE(kill);
    EXPECT_EQ(kill->pid, "1420");
    EXPECT_EQ(kill->name, "imagined-browser");
    // A kill inside a memory cgroup has another opening, "Memory cgroup out of memory", and must
    // be recognized as well.
    const auto cgroup =
        oom_kill("Memory cgroup out of memory: Killed process 2051 (imagined (index)) total-vm:1kB");
    ASSERT_TRUE(cgroup);
    EXPECT_EQ(cgroup->name, "imagined (index");
    // The reaper's line names the same process after the kill. Accepting it would report one kill
    // twice.
    EXPECT_FALSE(oom_kill("oom_reaper: reaped process 1420 (imagined-browser), now anon-rss:0kB"));
    // Without a process number the line is not taken as a kill, although it has the right opening
    // and a name.
    EXPECT_FALSE(oom_kill("Out of memory: Killed process (imagined-browser)"));
}

// Boots that ended cleanly log systemd's shutdown; one whose log just stops did not.
TEST(LinuxBoots, TheListAndTheRuleForACleanEnd) {
    // The text has a heading and three rows, and two boots come out: the heading is no boot, and
    // neither is the row whose second column is not a boot ID.
    const auto boots = parse_boot_list(
        "IDX BOOT ID                          FIRST ENTRY                 LAST ENTRY                 \n -1 "
        "7a4d2c9e1b8f4e3a9c6d5b2e8f1a0c37 Wed 2026-12-30 07:55:03 UTC Thu 2026-12-31 22:14:09 UTC\n  0 "
        "b2e9f4a1c7d34e8b9a5f6c2d1e0b8a46 Fri 2027-01-01 01:00:04 UTC Sat 2027-01-02 02:03:04 UTC\n  1 "
        "not-a-boot-id Fri 2027-01-01\n");
    ASSERT_EQ(boots.size(), 2u);
    // journalctl counts back from the running boot: 0 is the current one, -1 the one before it.
    // The order of the listing is kept.
    EXPECT_EQ(boots[0].index, -1);
    EXPECT_EQ(boots[0].id, "7a4d2c9e1b8f4e3a9c6d5b2e8f1a0c37");
    // The span is the rest of the row after the ID, first and last entry together and unparsed,
    // without the padding between the columns.
    EXPECT_EQ(boots[0].span, "Wed 2026-12-30 07:55:03 UTC Thu 2026-12-31 22:14:09 UTC");
    EXPECT_EQ(boots[1].index, 0);

    // The shutdown target is accepted under its unit name and under its bare description. Stopping
    // a single service such as gdm is no proof of a shutdown, and neither is an empty log.
    const struct {
        const char* tail;
        bool clean;
    } endings[] = {
        {"x systemd-shutdown[1]: Syncing filesystems and block devices.\n", true},
        {"x systemd[1]: Reached target shutdown.target - System Shutdown.\n", true},
        {"x systemd[1]: Reached target Shutdown.\n", true},
        {"x kernel: ata2: hard resetting link\nx systemd[1]: Started sysstat-collect.service.\n", false},
        {"x systemd[1]: Stopping gdm.service - GNOME Display Manager...\n", false},
        {"", false},
    };
    for (const auto& e : endings) EXPECT_EQ(ends_with_shutdown(e.tail), e.clean) << e.tail;
}

TEST(LinuxKernelLog, JournalJsonAndDecodedDmesg) {
    // The journal's timestamps count from the epoch and are printed as a clock time. Fixing the
    // zone to UTC keeps the expected text the same on every machine.
    testing_support::ScopedUtc utc;
    // Six lines go in and two messages come out. A null message, a record without one, the "-- No
    // entries --" notice and broken JSON are each passed over without losing the rest.
    const auto journal = parse_journal_json(
        "{\"__REALTIME_TIMESTAMP\":\"1798765204402000\",\"PRIORITY\":\"3\",\"MESSAGE\":\"sd 1:0:0:0: [sdb] "
        "failed\"}\n{\"PRIORITY\":\"4\",\"MESSAGE\":[105,119,108,255]}\n{\"PRIORITY\":\"4\",\"MESSAGE\":null}"
        "\n{\"PRIORITY\":\"4\"}\n-- No entries --\n{not json\n");
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].priority, 3);
    // The field holds microseconds: 1798765204402000 is 1798765204 seconds, which is 01:00:04 on
    // the first day of 2027. The remaining 402 milliseconds are dropped.
    EXPECT_EQ(journal[0].when, "2027-01-01 01:00:04");
    EXPECT_EQ(message_line(journal[0]), "2027-01-01 01:00:04 err: sd 1:0:0:0: [sdb] failed");
    // journald writes a message that is not valid UTF-8 as an array of byte values. 105, 119, 108
    // are "iwl", and the byte 255 has to come through unchanged.
    EXPECT_EQ(journal[1].text, "iwl\xff");
    // This record has no timestamp, so its line starts with the priority instead of an empty time.
    EXPECT_EQ(message_line(journal[1]), "warning: iwl\xff");

    // Of the four lines the one of the user facility is dropped, because it comes from a program
    // and not from the kernel. The last line has no timestamp and must still be read.
    const auto dmesg = parse_dmesg_decoded(
        "kern  :warn  : [    0.000000] [Firmware Bug]: TSC doesn't count with P0 frequency!\nkern  :err   : "
        "[   12.500100] nvme nvme0: I/O 12 QID 3 timeout, aborting\nuser  :err   : [   14.000000] a "
        "program's message\nkern  :emerg : Kernel panic - not syncing: Fatal exception\n");
    ASSERT_EQ(dmesg.size(), 3u);
    EXPECT_EQ(dmesg[0].priority, 4);
    // Only the bracket with the time is cut off. "[Firmware Bug]" is a bracket too, but it belongs
    // to the message.
    EXPECT_EQ(dmesg[0].text, "[Firmware Bug]: TSC doesn't count with P0 frequency!");
    // dmesg pads the seconds to a fixed width; the printed line leaves the padding out.
    EXPECT_EQ(message_line(dmesg[1]), "[12.500100] err: nvme nvme0: I/O 12 QID 3 timeout, aborting");
    // The level names become syslog numbers: emerg is 0, err is 3 and warn is 4, the same scale
    // that the journal's PRIORITY uses.
    EXPECT_EQ(dmesg[2].priority, 0);
    EXPECT_EQ(dmesg[2].when, "");
}

// What journalctl prints when it has no log to give, on a terminal and off it.
TEST(LinuxKernelLog, JournalRefusals) {
    // The replayed machine has systemd as process 1, so the answers do not depend on the init of
    // the machine that runs the tests.
    testing_support::ReplayGuard replay(
        nlohmann::ordered_json{{"os", "linux"}, {"files", {{"/proc/1/comm", "systemd\n"}}}});
    const struct {
        // The exit code alone does not tell a refusal: two rows end with 0 and are refused because
        // of what journalctl wrote to its error output.
        int exit_code;
        const char* err;
        Boot boot;
        const char* reason;  // "" when journalctl answered
    } cases[] = {
        {0, "", Boot::Current, ""},
        {0, "No journal files were found.\n", Boot::Current,
         "the journal keeps no logs: journalctl found no journal files"},
        {0,
         "Hint: You are currently not seeing messages from other users and the system.\n      Users in "
         "groups 'adm', 'systemd-journal' can see all messages.\n",
         Boot::Current, "the journal shows this user only their own messages"},
        {1, "No journal files were opened due to insufficient permissions.\n", Boot::Previous,
         "the journal shows this user only their own messages"},
        {1, "Data from the specified boot (-1) is not available: No such boot ID in journal\n",
         Boot::Previous, "the journal keeps no previous boot"},
        {1, "Failed to open journal: Bad message\n", Boot::Current,
         "journalctl failed: Failed to open journal: Bad message"},
        {2, "", Boot::Current, "journalctl failed: exit code 2"},
    };
    for (const auto& c : cases) {
        // The output is empty in every row, so the verdict rests on the exit code and the error
        // text. An empty output with code 0 and no error text counts as an answer.
        const auto refusal = journal_refusal(c.exit_code, "", c.err, c.boot);
        // No refusal is compared as an empty reason. Where the error text is not one of the known
        // ones it is quoted, and where there is none the exit code stands in for it.
        EXPECT_EQ(refusal ? refusal->reason : "", c.reason) << c.err;
    }
}

TEST(LinuxTaint, EveryBitNamedAndWeighed) {
    EXPECT_TRUE(decode_taint(0).empty());
    // Bit 40 needs the 64-bit constant, since shifting a 32-bit one that far is undefined. It is
    // there as a bit without a known meaning.
    const auto flags = decode_taint((1u << 0) | (1u << 7) | (1u << 9) | (1u << 12) | (1ull << 40));
    ASSERT_EQ(flags.size(), 5u);
    std::string letters;
    for (const auto& flag : flags) letters += flag.letter;
    // The flags come out in rising bit order: 0 is P, 7 is D, 9 is W, 12 is O. The unknown bit is
    // shown as a question mark and not dropped.
    EXPECT_EQ(letters, "PDWO?");
    using W = TaintFlag::Weight;
    EXPECT_EQ(flags[0].weight, W::Note);
    EXPECT_EQ(flags[1].weight, W::Fault);
    EXPECT_EQ(flags[2].weight, W::Warning);
    // An unknown flag keeps its bit number, the only thing that still identifies it.
    EXPECT_EQ(flags[4].bit, 40);
    std::string all;
    // (1 << 20) - 1 sets bits 0 to 19, so every letter of the table is compared in its place. A
    // letter added or moved changes this string.
    for (const auto& flag : decode_taint((1u << 20) - 1)) all += flag.letter;
    EXPECT_EQ(all, "PFSRMBUDAWCIOELKXTNJ");
}

TEST(LinuxPressureAndProcesses, ProcFilesRead) {
    const auto io = parse_pressure(
        "some avg10=24.80 avg60=18.20 avg300=6.41 total=184220331\nfull avg10=9.40 avg60=7.12 avg300=2.02 "
        "total=120944107\n");
    ASSERT_TRUE(io);
    EXPECT_DOUBLE_EQ(io->some_avg10, 24.80);
    EXPECT_DOUBLE_EQ(io->full_avg60, 7.12);
    EXPECT_TRUE(io->has_full);
    const auto cpu = parse_pressure("some avg10=1.52 avg60=1.10 avg300=0.84 total=48213377\n");
    ASSERT_TRUE(cpu);
    // Without a "full" line the reading is still valid, and has_full tells its absence apart from
    // a stall of 0.
    EXPECT_FALSE(cpu->has_full);
    EXPECT_FALSE(parse_pressure(""));
    // The "some" line is required: a text with only the "full" line gives no reading, just as an
    // empty one does.
    EXPECT_FALSE(parse_pressure("full avg10=1.00 avg60=1.00 avg300=1.00 total=1\n"));

    // A process may have spaces and parentheses in its name, even something that looks like a
    // state. The name therefore reaches to the last closing parenthesis, and the state is the
    // letter after it.
    const auto stuck = parse_process_stat("2051 (imagined (index) D) D 812 2051 2051 0 -1 4194560 18234 0 0");
    ASSERT_TRUE(stuck);
    EXPECT_EQ(stuck->name, "imagined (index) D");
    EXPECT_EQ(stuck->state, 'D');
    EXPECT_FALSE(stuck->kernel_thread);
    // This process is a child of process 2, the parent of the kernel's threads, whereas the one
    // above has an ordinary parent, 812.
    const auto kernel = parse_process_stat("97 (kworker/u24:3) I 2 0 0 0 -1 69238880 0 0");
    ASSERT_TRUE(kernel);
    EXPECT_TRUE(kernel->kernel_thread);
    EXPECT_FALSE(parse_process_stat("97 kworker I 2"));
    // A name with nothing after it is refused, because there is no state to report.
    EXPECT_FALSE(parse_process_stat("97 (kworker)"));
}

}  // namespace
}  // namespace kernel_sources_test
}  // namespace pexlo::scenarios::linux_kernel
