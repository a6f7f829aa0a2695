// What the kernel itself reports on Linux, for the blue-screen, driver-error and not-responding
// scenarios: the kernel log of this boot and of the previous one (the journal; for this boot dmesg when
// the journal cannot answer), the list of boots and how each ended, crash records, the taint flags,
// pressure stall figures and process states. The parsers are pure functions over text; the readers ask
// the host, so recorded machines answer them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/unchecked.h"
#include "diagnostics/scenarios/runtime.h"

namespace pexlo::scenarios::linux_kernel {

using components::Unchecked;

// Syslog priorities: 0 emergency ... 3 error, 4 warning ... 7 debug.
inline constexpr int PRIORITY_ERROR = 3;
inline constexpr int PRIORITY_WARNING = 4;

enum class Boot { Current, Previous };

struct KernelMessage {
    int priority = 6;
    std::string when;  // local time from the journal, the seconds since boot from dmesg
    std::string text;
};

// One boot's kernel messages at a priority or more urgent.
struct KernelLog {
    std::vector<KernelMessage> messages;
    std::string source;                  // the command that answered
    std::optional<Unchecked> unchecked;  // why neither source answered
    std::string journal_failure;         // why the journal did not answer when dmesg did

    bool read() const { return !unchecked.has_value(); }
};

// --- Parsers ---------------------------------------------------------------------------------------

// journalctl -o json: one object per line; MESSAGE as text or as a list of bytes. Other lines are skipped.
std::vector<KernelMessage> parse_journal_json(std::string_view text);
// dmesg -x: "kern  :err   : [   12.345678] message".
std::vector<KernelMessage> parse_dmesg_decoded(std::string_view text);

// Why journalctl gave no log although it ran: no journal at all, no such boot, or a user who may see
// only their own messages (then journalctl exits 0 with an empty kernel log and a hint). nullopt when it
// answered.
std::optional<Unchecked> journal_refusal(int exit_code, std::string_view out, std::string_view err,
                                         Boot boot);

// A row of journalctl --list-boots: " -1 8f6e...80 Mon 2026-12-14 07:41:55 UTC Mon 2026-12-14 18:02:11 UTC".
struct BootEntry {
    int index = 0;
    std::string id;
    std::string span;  // the first and the last entry's time, as listed
};
std::vector<BootEntry> parse_boot_list(std::string_view text);

// The rule for a clean end: among the last lines of a boot's log is one of systemd's shutdown, that is
// "systemd-shutdown" (the last process of every orderly power-off and reboot), or the shutdown target
// being reached ("shutdown.target", "System Shutdown", "Reached target Shutdown"). A boot whose log stops
// without them ended in a crash, a power loss or a forced power-off.
bool ends_with_shutdown(std::string_view log_tail);
// Whether the lines are the system's log, with lines of the kernel or of systemd as process 1: a user
// whom the journal shows only their own messages gets a boot's log without them, and without its
// shutdown, which tells nothing about how the boot ended.
bool is_system_log(std::string_view log_tail);

bool is_panic(std::string_view message);
// Oops, BUG and protection-fault reports, lockups: the kernel caught an error of its own.
bool is_oops(std::string_view message);
// "mce:" and "[Hardware Error]" reports, "Machine check" events; not the processor's heat reports,
// which share the "mce:" prefix.
bool is_machine_check(std::string_view message);
// The driver that a message names: "iwlwifi 0000:00:14.3: ..." (a device message), "r8169 0000:02:00.0
// enp2s0: ..." (a network device) or "Bluetooth: hci0: ..." (a subsystem and its device). "" for other
// messages ("ACPI Error: ...", "Out of memory: ...").
std::string driver_of(std::string_view message);
// The file of "Direct firmware load for FILE failed with error -2" and "firmware: failed to load FILE
// (-2)"; "" for other messages.
std::string failed_firmware(std::string_view message);

// "Out of memory: Killed process 4242 (name) total-vm:..." and the memory-cgroup form.
struct OomKill {
    std::string pid;
    std::string name;
};
std::optional<OomKill> oom_kill(std::string_view message);

// A set bit of /proc/sys/kernel/tainted.
struct TaintFlag {
    int bit = 0;
    char letter = '?';
    std::string_view meaning;
    // What it says about the machine: the kernel died or saw broken hardware, or it warned, or neither
    // (a module of its own kind was loaded, which matters only to kernel developers).
    enum class Weight { Fault, Warning, Note } weight = Weight::Note;
};
std::vector<TaintFlag> decode_taint(std::uint64_t mask);

// One file of /proc/pressure: "some avg10=1.00 avg60=0.50 avg300=0.10 total=123" and the "full" line.
struct Pressure {
    double some_avg10 = 0, some_avg60 = 0, full_avg10 = 0, full_avg60 = 0;
    bool has_full = false;
};
std::optional<Pressure> parse_pressure(std::string_view text);

// /proc/[pid]/stat: the name between the parentheses (it may hold either), the state letter after them,
// and whether the kernel's flags mark a kernel thread.
struct ProcessStat {
    std::string name;
    char state = '?';
    bool kernel_thread = false;
};
std::optional<ProcessStat> parse_process_stat(std::string_view text);

// --- Readers ---------------------------------------------------------------------------------------

// The kernel messages of a boot at max_priority or more urgent.
KernelLog read_kernel_log(Boot boot, int max_priority);

struct BootList {
    std::vector<BootEntry> boots;  // oldest first, as listed
    std::string text;              // what journalctl printed
    std::optional<Unchecked> unchecked;
};
BootList read_boot_list();

// The last lines of a boot's whole log (not only the kernel's), for ends_with_shutdown; not checked when
// they are not the system's log.
struct BootTail {
    std::string text;
    std::optional<Unchecked> unchecked;
};
BootTail read_boot_tail(const BootEntry& boot);

// --- Wording ---------------------------------------------------------------------------------------

// The upgrade command of the distribution's package manager ("sudo apt update && sudo apt upgrade").
std::string upgrade_command();
// Whether the system's packages come through apt (Debian and its derivatives).
bool uses_apt();
// How to find the package holding a firmware file.
std::string firmware_search(std::string_view file);

// "Not checked: {what} ({reason})" and, once, the advice as a sentence.
void add_unchecked(RunRecord& run, std::string_view what, const Unchecked& why);

// "2026-12-14 07:41:55 err: {text}", a message as the details show it.
std::string message_line(const KernelMessage& message);
// The caption of a kernel log in the details: "{caption} ({command}):", with the journal's failure when
// dmesg answered in its place.
std::string log_caption(std::string_view caption, const KernelLog& log);

// "12.3" as the figures of /proc/pressure and the percentages are printed.
std::string percent_text(double value);

// Where the kernel's crash records are kept: its last messages in pstore, the records systemd moves out
// of it at boot, kdump's and apport's dumps.
inline constexpr std::string_view PSTORE = "/sys/fs/pstore";
inline constexpr std::string_view PSTORE_ARCHIVE = "/var/lib/systemd/pstore";
inline constexpr std::string_view CRASH_FOLDER = "/var/crash";

// Whether an entry of one of those folders is a crash of the kernel: "dmesg-efi-..." in pstore (console
// and pmsg records are no crashes), every record systemd moved, kdump's folders in /var/crash (named by
// their time, "202612140741") and apport's reports of a crashed kernel ("linux-image-*.crash"; other
// .crash files are programs).
bool is_kernel_crash_record(std::string_view folder, std::string_view name);

// A PCI class code (0x040300) by the names of pci.ids ("Audio device").
std::string pci_class_name(unsigned code);
// Host and ISA bridges, memory controllers, system peripherals, processors and signal-processing
// controllers work without a driver of their own (a machine has several such devices without one);
// every other class does nothing without one.
bool pci_class_needs_driver(unsigned code);

// Why an empty /sys/fs/pstore tells nothing: it is not mounted, or the mounts cannot be read; nullopt
// when it is mounted.
std::optional<components::Unchecked> pstore_unmounted();

}  // namespace pexlo::scenarios::linux_kernel
