/*
 * Gathers the kernel's messages and the boots the journal knows, and turns their text into facts
 * such as a driver's name, a killed process, taint flags or memory pressure. A reader first looks
 * for journal files, then runs journalctl, and parses the answer once journal_refusal finds
 * nothing against it; for the running boot, dmesg is the second source. What could not be read
 * travels as an Unchecked with a reason and advice, which add_unchecked puts into the report. No
 * state is kept between calls, so the functions can be used in any order.
 */
#include "diagnostics/scenarios/linux/kernel_sources.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "diagnostics/components/linux/linux_tools.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "platform/text.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_kernel {
namespace kernel_sources_detail {

using namespace std::chrono_literals;

constexpr std::string_view KEEP_JOURNAL_ADVICE =
    "Let the journal keep its logs across boots: sudo mkdir -p /var/log/journal, then sudo systemctl restart "
    "systemd-journald";
// Also serves as a mark: read_with_dmesg compares an advice with this text to see whether dmesg
// was refused for lack of rights, so dmesg_failure has to hand it out unchanged.
constexpr std::string_view ROOT_ADVICE = "Run the diagnosis again as root (with sudo)";
constexpr std::size_t BOOT_TAIL_LINES = 50;

// Picks the line to quote from a tool's output: blank lines are passed over, and text without
// content gives an empty string, which callers replace with the exit code.
std::string first_line(std::string_view text) {
    for (const auto line : probe::split_lines(text)) {
        const auto trimmed = probe::trim(line);
        if (!trimmed.empty()) return trimmed;
    }
    return {};
}

// Joined without quoting, to show in a report which command the messages came from; the tool
// itself is run from the list of arguments.
std::string command_text(const std::vector<std::string>& args) {
    return probe::join(args, " ");
}

// Names as journalctl's -p option takes them. Level 4 is "warning" here but "warn" in dmesg, hence
// the separate table below. Numbers out of range are pulled to the nearest end: 9 gives "debug",
// -1 gives "emerg".
const char* priority_name(int priority) {
    static constexpr std::array<const char*, 8> names{"emerg",   "alert",  "crit", "err",
                                                      "warning", "notice", "info", "debug"};
    return names[static_cast<std::size_t>(std::clamp(priority, 0, 7))];
}

// dmesg's names of the levels, the most urgent first.
constexpr std::array<std::string_view, 8> DMESG_LEVELS{"emerg", "alert",  "crit", "err",
                                                       "warn",  "notice", "info", "debug"};

bool systemd_is_process_one() {
    return platform::machine_text("/proc/1/comm") == "systemd";
}

// "said": how it is known that there are no journal files.
Unchecked no_journal(std::string_view said) {
    // Advice about storing the journal on disk would not help where systemd does not run, so that
    // case is told apart first.
    if (!systemd_is_process_one()) {
        return {fmt::format("no journal: systemd is not process 1, and {}", said),
                "Run the diagnosis on a system started by systemd; this boot's kernel log alone: sudo dmesg"};
    }
    return {fmt::format("the journal keeps no logs: {}", said), std::string(KEEP_JOURNAL_ADVICE)};
}

// journald keeps its files in a folder per machine below these; the volatile one lives in /run.
constexpr std::array<std::string_view, 2> JOURNAL_FOLDERS{"/var/log/journal", "/run/log/journal"};

// Why there is no journal at all: neither folder holds a journal file. journalctl itself says so only
// on a terminal; elsewhere it answers with nothing. nullopt when there are files, or when a folder
// cannot be listed (then journalctl decides).
std::optional<Unchecked> journal_absent() {
    // A folder that does not exist is no reason to stop, as the other may hold the files: a
    // journal kept in memory has none under /var/log.
    for (const auto folder : JOURNAL_FOLDERS) {
        const auto listing = platform::list_machine_folder(folder);
        // A folder that cannot be listed might hold files, so their absence must not be claimed.
        if (listing.status == platform::DirectoryListing::Status::AccessDenied ||
            listing.status == platform::DirectoryListing::Status::Failed) {
            return std::nullopt;
        }
        for (const auto& machine : listing.names) {
            const auto inner = platform::list_machine_folder(platform::machine_path(folder, machine));
            // NotFound is accepted here because a folder may vanish between the two listings;
            // other failures leave the question open.
            if (inner.status != platform::DirectoryListing::Status::Listed &&
                inner.status != platform::DirectoryListing::Status::NotFound) {
                return std::nullopt;
            }
            for (const auto& name : inner.names) {
                // One file is enough. Names with a trailing "~" are files journald has set aside,
                // for instance after an unclean stop, and journalctl can still read them.
                if (name.ends_with(".journal") || name.ends_with(".journal~")) return std::nullopt;
            }
        }
    }
    return no_journal("/var/log/journal and /run/log/journal hold no journal files");
}

// The "Uid:" line lists the real, effective, saved and file system ids in that order. With "1000 0
// 0 0" the second word is "0", so the process counts as root although a normal user started it. If
// the file cannot be read the answer is false, and the advice then is to use sudo.
bool effective_root() {
    const auto status = platform::read_machine_file("/proc/self/status");
    for (const auto line : probe::split_lines(status.text)) {
        if (!line.starts_with("Uid:")) continue;
        const auto ids = probe::split_words(line.substr(4));
        return ids.size() >= 2 && ids[1] == "0";
    }
    return false;
}

// With -o json journalctl writes one object per line, so this counts messages without parsing them
// and leaves out remarks such as "-- No entries --".
std::size_t json_lines(std::string_view text) {
    std::size_t lines = 0;
    for (const auto line : probe::split_lines(text)) {
        if (line.starts_with('{')) ++lines;
    }
    return lines;
}

std::string boot_argument(Boot boot) {
    return boot == Boot::Current ? "0" : "-1";
}

// A boot's kernel log that showed no message at the asked priority: whether the journal holds any
// kernel message of that boot at all. Every boot logs some, so none means the journal does not show
// them: to this user (journal files are for root and the groups systemd-journal and adm), or because
// journald does not collect them.
std::optional<Unchecked> kernel_log_hidden(Boot boot) {
    // Asks for one message of the boot without a priority limit, as the limit is what left the
    // first answer empty.
    const auto run =
        components::linux_tools::run_tool({"journalctl", "-k", "-b", boot_argument(boot), "-n", "1", "-o",
                                           "json", "--output-fields=PRIORITY", "--no-pager"},
                                          "systemd", 30s);
    if (!run.done) return run.unchecked;
    // A single line proves that the kernel's messages are visible, so the empty first answer was
    // true: nothing was logged at that priority.
    if (run.done->exit_code == 0 && json_lines(run.done->out) > 0) return std::nullopt;
    // Root may read the journal files, so for root the cause lies in what journald collects; for
    // another user it is taken to be the missing right to read.
    if (effective_root()) {
        return Unchecked{fmt::format("the journal holds no kernel messages of {}",
                                     boot == Boot::Current ? "this boot" : "the previous boot"),
                         "Let journald collect them (ReadKMsg=yes in /etc/systemd/journald.conf, the "
                         "default), then sudo systemctl restart systemd-journald"};
    }
    return Unchecked{"the journal shows this user no kernel messages",
                     "Run the diagnosis with sudo, or let the user read the journal (sudo usermod -aG "
                     "systemd-journal $USER, then log in again)"};
}

// Accepts "snd_hda_intel" or "r8169" and turns away "[drm]" and "0000:00:14.3", so that an address
// or a bracketed tag is not reported as a driver.
bool driver_like(std::string_view word) {
    if (word.empty() || !probe::is_ascii_letter(word.front())) return false;
    return std::all_of(word.begin(), word.end(), [](char c) {
        return probe::is_ascii_letter(c) || probe::is_ascii_digit(c) || c == '_' || c == '-' || c == '.';
    });
}

// Kept loose on purpose of covering both "hci0" and "0000:00:14.3": one digit is enough. driver_of
// therefore combines it with the position of the colon.
bool device_like(std::string_view word) {
    return !word.empty() &&
           std::any_of(word.begin(), word.end(), [](char c) { return probe::is_ascii_digit(c); });
}

// Returns a view into the same text, so the result must not outlive the message it came from.
std::string_view without_colon(std::string_view word) {
    if (word.ends_with(':')) word.remove_suffix(1);
    return word;
}

// The text between a prefix and the first of the ends after it.
std::string between(std::string_view text, std::string_view prefix,
                    std::initializer_list<std::string_view> ends) {
    const auto at = text.find(prefix);
    if (at == std::string_view::npos) return {};
    auto rest = text.substr(at + prefix.size());
    // Starts with the whole rest. An end that does not occur gives npos, the largest value, which
    // std::min ignores, so the text is cut at the nearest end that does occur.
    auto stop = rest.size();
    for (const auto end : ends) stop = std::min(stop, rest.find(end));
    return probe::trim(rest.substr(0, stop));
}

// Reads the number right after the key, up to the next space: in "some avg10=1.25 avg60=0.40" the
// key "avg10=" gives 1.25. A missing key and an unreadable number both give nullopt, not zero.
std::optional<double> figure_after(std::string_view line, std::string_view key) {
    const auto at = line.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    auto rest = line.substr(at + key.size());
    rest = rest.substr(0, rest.find(' '));
    try {
        std::size_t used = 0;
        const double value = std::stod(std::string(rest), &used);
        if (used == 0) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        // std::stod throws when the text does not start with a number or the value does not fit a
        // double; both count as no figure.
        return std::nullopt;
    }
}

std::string os_release_field(std::string_view text, std::string_view key) {
    for (const auto line : probe::split_lines(text)) {
        // Demanding "=" right after the key keeps "ID" from matching the line "ID_LIKE=debian".
        // The size test before it guards the index.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        auto value = probe::trim(line.substr(key.size() + 1));
        // Values of several words are quoted in this file; the quotes have to go before the value
        // is split, or the first and last word would match no name.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\''))
            value = value.substr(1, value.size() - 2);
        return probe::lower(value);
    }
    return {};
}

// "debian", "fedora" ... from ID and ID_LIKE of /etc/os-release.
std::vector<std::string> distribution_family() {
    // ID_LIKE lets a derived distribution count as its parents: ID=linuxmint with ID_LIKE="ubuntu
    // debian" gives three names, and family_has finds "debian" among them.
    const auto text = platform::read_machine_file("/etc/os-release").text;
    std::vector<std::string> names;
    for (const auto key : {"ID", "ID_LIKE"}) {
        const auto value = os_release_field(text, key);
        for (const auto word : probe::split_words(value)) names.emplace_back(word);
    }
    return names;
}

// Compares whole names in lower case, as os_release_field returns them, and reads the file again
// on each call.
bool family_has(std::initializer_list<std::string_view> wanted) {
    for (const auto& name : distribution_family()) {
        for (const auto want : wanted) {
            if (name == want) return true;
        }
    }
    return false;
}

Unchecked dmesg_failure(const components::linux_tools::ToolRun& run) {
    if (!run.done) return run.unchecked;
    // Prefers the error stream and falls back to the normal output when that is empty.
    auto said = first_line(run.done->err.empty() ? run.done->out : run.done->err);
    // Cuts the 7 characters of the tool's own prefix, because the texts below put "dmesg" in front
    // again.
    if (said.starts_with("dmesg: ")) said.erase(0, 7);
    if (probe::icontains(said, "not permitted") || probe::icontains(said, "denied"))
        return {fmt::format("dmesg: {} (root only)", said), std::string(ROOT_ADVICE)};
    return {fmt::format("dmesg failed: {}",
                        said.empty() ? fmt::format("exit code {}", run.done->exit_code) : said),
            "Run the diagnosis again"};
}

// Second source for the running boot, used after the journal has refused. The journal's reason is
// carried along in both outcomes. max_priority has to lie between 0 and 7, as it indexes
// DMESG_LEVELS.
KernelLog read_with_dmesg(int max_priority, const Unchecked& journal) {
    std::string levels;
    // dmesg's --level takes a list of names, not an upper limit, so the levels are spelled out: 3
    // gives "emerg,alert,crit,err".
    for (int level = 0; level <= max_priority; ++level) {
        levels += (levels.empty() ? "" : ",") + std::string(DMESG_LEVELS[static_cast<std::size_t>(level)]);
    }
    // The -x option puts facility and level in front of a message, the form parse_dmesg_decoded
    // depends on.
    const std::vector<std::string> args{"dmesg", "-x", "--level=" + levels};
    const auto run = components::linux_tools::run_tool(args, "util-linux", 30s);
    KernelLog log;
    if (run.done && run.done->exit_code == 0) {
        log.messages = parse_dmesg_decoded(run.done->out);
        log.source = command_text(args);
        // Marks the log as coming from the fallback; log_caption tells the reader so when this is
        // set.
        log.journal_failure = journal.reason;
        return log;
    }
    const auto dmesg = dmesg_failure(run);
    // If dmesg was refused for lack of rights, running as root is the quickest way to an answer;
    // otherwise the journal's advice is the more useful one. The reason names both failures either
    // way.
    const bool refused = dmesg.advice == ROOT_ADVICE;
    log.unchecked = Unchecked{fmt::format("{}; {}", journal.reason, dmesg.reason),
                              refused ? dmesg.advice : journal.advice};
    return log;
}

}  // namespace kernel_sources_detail

using namespace kernel_sources_detail;

// --- Parsers ---------------------------------------------------------------------------------------

std::vector<KernelMessage> parse_journal_json(std::string_view text) {
    std::vector<KernelMessage> messages;
    for (const auto line : probe::split_lines(text)) {
        if (!line.starts_with('{')) continue;
        // With exceptions switched off, a broken line yields a discarded value, which is not an
        // object and is passed over by the next test. One damaged line does not lose the rest.
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object()) continue;
        KernelMessage message;
        const auto found = entry.find("MESSAGE");
        if (found == entry.end()) continue;
        if (found->is_string()) {
            message.text = found->get<std::string>();
        } else if (found->is_array()) {
            // journald writes a text with unprintable bytes as an array of numbers; the bytes are
            // put together again, so [72, 105] becomes "Hi".
            for (const auto& byte : *found) {
                if (byte.is_number_unsigned()) message.text += static_cast<char>(byte.get<unsigned>() & 0xFF);
            }
        } else {
            continue;  // journald leaves out messages too large to keep
        }
        // journald writes its numbers as strings, hence the parsing. Text that is no number counts
        // as 6, "info", which keeps it out of a log limited to errors.
        if (const auto priority = entry.find("PRIORITY"); priority != entry.end() && priority->is_string()) {
            message.priority = platform::parse_integer<int>(priority->get<std::string>()).value_or(6);
        }
        // The stamp counts microseconds since 1970, so it is divided by 1000000 to get seconds. A
        // message without a readable stamp is kept with an empty time, and message_line then
        // leaves the time out.
        if (const auto when = entry.find("__REALTIME_TIMESTAMP"); when != entry.end() && when->is_string()) {
            if (const auto micros = platform::parse_integer<long long>(when->get<std::string>())) {
                message.when = platform::local_time_text(static_cast<std::time_t>(*micros / 1000000),
                                                         "%Y-%m-%d %H:%M:%S");
            }
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

// Takes lines such as "kern  :err   : [   12.345678] usb 1-1: device not accepting address": that
// one gives priority 3, time "[12.345678]" and the text from "usb" on. A line without the two
// leading fields is passed over.
std::vector<KernelMessage> parse_dmesg_decoded(std::string_view text) {
    std::vector<KernelMessage> messages;
    for (const auto line : probe::split_lines(text)) {
        const auto facility_end = line.find(':');
        if (facility_end == std::string_view::npos) continue;
        // Just the first two colons part the fields; those further on belong to the message.
        const auto level_end = line.find(':', facility_end + 1);
        if (level_end == std::string_view::npos) continue;
        // Messages that programs wrote to the kernel log are not the kernel's.
        if (probe::trim(line.substr(0, facility_end)) != "kern") continue;
        const auto level = probe::trim(line.substr(facility_end + 1, level_end - facility_end - 1));
        // The position in DMESG_LEVELS is the priority's number, so the order of that table must
        // not change.
        const auto place = std::find(DMESG_LEVELS.begin(), DMESG_LEVELS.end(), level);
        if (place == DMESG_LEVELS.end()) continue;
        KernelMessage message;
        message.priority = static_cast<int>(place - DMESG_LEVELS.begin());
        auto rest = probe::trim_view(line.substr(level_end + 1));
        if (rest.starts_with('[')) {
            const auto close = rest.find(']');
            // Without a closing bracket the text is kept whole, as there is no time to cut off.
            if (close != std::string_view::npos) {
                // Drops the padding inside the brackets. In dmesg's default form this is seconds
                // since boot, not a time of day as in the journal's messages.
                message.when = "[" + probe::trim(rest.substr(1, close - 1)) + "]";
                rest = probe::trim_view(rest.substr(close + 1));
            }
        }
        message.text = std::string(rest);
        messages.push_back(std::move(message));
    }
    return messages;
}

// Decides from an answer of journalctl whether it can be used; nullopt means go on and parse.
// Known wordings are tested before the exit code, because journalctl can print a hint about hidden
// messages and still exit with 0, and because a failing exit would otherwise hide the more precise
// reason and its advice.
std::optional<Unchecked> journal_refusal(int exit_code, std::string_view out, std::string_view err,
                                         Boot boot) {
    const auto both = std::string(err) + "\n" + std::string(out);
    if (probe::icontains(both, "No journal files were found"))
        return no_journal("journalctl found no journal files");
    if (probe::icontains(both, "insufficient permissions") ||
        probe::icontains(both, "not seeing messages from other users")) {
        return Unchecked{"the journal shows this user only their own messages",
                         "Run the diagnosis with sudo, or let the user read the journal (sudo usermod -aG "
                         "systemd-journal $USER, then log in again)"};
    }
    // Tested for the previous boot alone, since the advice to keep logs across boots would not fit
    // a failure to find the running one.
    if (boot == Boot::Previous &&
        (probe::icontains(both, "No such boot") || probe::icontains(both, "is not available"))) {
        return Unchecked{"the journal keeps no previous boot", std::string(KEEP_JOURNAL_ADVICE)};
    }
    if (exit_code != 0) {
        const auto said = first_line(err.empty() ? out : err);
        return Unchecked{fmt::format("journalctl failed: {}",
                                     said.empty() ? fmt::format("exit code {}", exit_code) : said),
                         "Run the diagnosis again"};
    }
    return std::nullopt;
}

std::vector<BootEntry> parse_boot_list(std::string_view text) {
    std::vector<BootEntry> boots;
    for (const auto line : probe::split_lines(text)) {
        // A line holds the boot's offset, its id and the time span, for example -1, 32 hex digits
        // and two times. The header fails both tests below, as its first word is no number and its
        // second no id.
        const auto words = probe::split_words(line);
        if (words.size() < 2) continue;
        const auto index = platform::parse_integer<int>(words[0]);
        const auto id = words[1];
        const bool hex_id = id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
                                return probe::is_ascii_digit(c) || (c >= 'a' && c <= 'f');
                            });
        if (!index || !hex_id) continue;
        // What follows the id is the span from first to last entry; it is kept as text and not
        // interpreted.
        const auto span_at = line.find(id) + id.size();
        boots.push_back({*index, std::string(id), probe::trim(line.substr(span_at))});
    }
    return boots;
}

// One mark in one line is enough, wherever it stands in the tail, because lines from other
// services can follow it. The marks differ as the wording depends on who logs the shutdown.
bool ends_with_shutdown(std::string_view log_tail) {
    for (const auto line : probe::split_lines(log_tail)) {
        for (const auto mark :
             {"systemd-shutdown", "shutdown.target", "System Shutdown", "Reached target Shutdown"}) {
            if (probe::contains(line, mark)) return true;
        }
    }
    return false;
}

// Looks for lines by the kernel or by process 1, which a user without rights to the system's
// journal does not get to see. The space in front keeps a program whose name merely ends in
// "kernel" from matching.
bool is_system_log(std::string_view log_tail) {
    for (const auto line : probe::split_lines(log_tail)) {
        if (probe::contains(line, " kernel: ") || probe::contains(line, " systemd[1]: ") ||
            probe::contains(line, " systemd-shutdown[1]: ")) {
            return true;
        }
    }
    return false;
}

bool is_panic(std::string_view message) {
    return probe::contains(message, "Kernel panic");
}

// "BUG: " counts at the start or after another prefix, as in "watchdog: BUG: soft lockup", so that
// "DEBUG: " does not match.
bool is_oops(std::string_view message) {
    for (const auto mark : {"Oops:", "kernel BUG at", "general protection fault", "Unable to handle kernel",
                            "hard LOCKUP", "soft lockup"}) {
        if (probe::contains(message, mark)) return true;
    }
    return message.starts_with("BUG: ") || probe::contains(message, ": BUG: ");
}

bool is_machine_check(std::string_view message) {
    // These two wordings are accepted before the prefix is looked at, so a message that carries
    // one counts even if it mentions temperature.
    if (probe::icontains(message, "machine check") || probe::contains(message, "[Hardware Error]"))
        return true;
    // The same prefix also reports the processor's heat, which is no hardware error.
    return message.starts_with("mce:") && !probe::icontains(message, "temperature") &&
           !probe::icontains(message, "thermal");
}

// Recognises a driver by the shape of the message's start; an empty string means that no shape
// fitted. The result is the prefix as logged, which can be a bus: "usb 1-1: ..." gives "usb".
std::string driver_of(std::string_view message) {
    // The shapes look at three words at most, so the start of the message is enough even if the
    // text is very long.
    const auto words = probe::split_words(message.substr(0, 200));
    if (words.size() < 2) return {};
    const auto first = words[0], second = words[1];
    // "Bluetooth: hci0: ...": a subsystem and its device; the processor's own reports ("mce: CPU0: ...")
    // are no driver's.
    if (first.ends_with(':')) {
        const auto name = without_colon(first);
        if (name == "mce" || name == "CPU" || name == "x86") return {};
        // "Bluetooth: hci0: command tx timeout" gives "Bluetooth". If the second word is no device
        // with a colon, the first is taken for a plain topic and no driver is named.
        if (second.ends_with(':') && device_like(without_colon(second)) && driver_like(name))
            return std::string(name);
        return {};
    }
    if (!driver_like(first)) return {};
    // "iwlwifi 0000:00:14.3: ...".
    if (second.ends_with(':') && device_like(without_colon(second))) return std::string(first);
    // "r8169 0000:02:00.0 enp2s0: ...".
    if (words.size() >= 3 && device_like(second) && words[2].ends_with(':') &&
        without_colon(words[2]).size() > 0 && driver_like(without_colon(words[2]))) {
        return std::string(first);
    }
    return {};
}

std::string failed_firmware(std::string_view message) {
    if (auto file = between(message, "Direct firmware load for ", {" failed"}); !file.empty()) return file;
    if (auto file = between(message, "firmware: failed to load ", {" ("}); !file.empty()) return file;
    // "firmware file" alone does not speak of a failure, so this wording counts just together with
    // "failed to load".
    if (probe::icontains(message, "failed to load")) {
        if (auto file = between(message, "firmware file ", {" ", "("}); !file.empty()) return file;
    }
    return {};
}

// "Out of memory: Killed process 4321 (firefox) ..." gives pid "4321" and name "firefox". The
// first test ignores case, so the kills inside a memory cgroup, which write "out of memory" in the
// middle, are found too.
std::optional<OomKill> oom_kill(std::string_view message) {
    if (!probe::icontains(message, "out of memory")) return std::nullopt;
    const auto at = message.find("Killed process ");
    if (at == std::string_view::npos) return std::nullopt;
    // 15 is the length of "Killed process " with its closing space, so rest begins at the pid.
    auto rest = message.substr(at + 15);
    const auto pid_end = rest.find(' ');
    OomKill kill;
    kill.pid = std::string(rest.substr(0, pid_end));
    // The test for an empty pid is needed, as all_of is true for an empty range.
    if (kill.pid.empty() || !std::all_of(kill.pid.begin(), kill.pid.end(), probe::is_ascii_digit))
        return std::nullopt;
    // The name is optional: a message that ends after the pid, or has no brackets, still counts as
    // a kill with an empty name.
    if (pid_end != std::string_view::npos) {
        const auto open = rest.find('(', pid_end);
        const auto close = rest.find(')', open == std::string_view::npos ? pid_end : open);
        if (open != std::string_view::npos && close != std::string_view::npos)
            kill.name = std::string(rest.substr(open + 1, close - open - 1));
    }
    return kill;
}

std::vector<TaintFlag> decode_taint(std::uint64_t mask) {
    using W = TaintFlag::Weight;
    // The kernel's table of taint bits (Documentation/admin-guide/tainted-kernels.rst).
    static constexpr std::array<TaintFlag, 20> table{{
        {0, 'P', "proprietary module loaded", W::Note},
        {1, 'F', "module force-loaded", W::Warning},
        {2, 'S', "kernel running on hardware outside its supported limits", W::Warning},
        {3, 'R', "module force-unloaded", W::Warning},
        {4, 'M', "processor reported a machine check", W::Fault},
        {5, 'B', "bad page referenced or unexpected page flags", W::Fault},
        {6, 'U', "taint requested by a program", W::Note},
        {7, 'D', "kernel died recently (oops or BUG)", W::Fault},
        {8, 'A', "ACPI table overridden", W::Note},
        {9, 'W', "kernel issued a warning", W::Warning},
        {10, 'C', "staging driver loaded", W::Note},
        {11, 'I', "workaround for a platform firmware bug applied", W::Note},
        {12, 'O', "externally-built module loaded", W::Note},
        {13, 'E', "unsigned module loaded", W::Note},
        {14, 'L', "soft lockup occurred", W::Warning},
        {15, 'K', "kernel live-patched", W::Note},
        {16, 'X', "auxiliary taint (set by the distribution)", W::Note},
        {17, 'T', "kernel built with the struct randomization plugin", W::Note},
        {18, 'N', "an in-kernel test has been run", W::Note},
        {19, 'J', "a program changed the kernel through fwctl", W::Note},
    }};
    std::vector<TaintFlag> flags;
    // Walks through the 64 bits from the lowest up, so the flags come out in the order of their
    // numbers. A mask of 4609 is 4096 + 512 + 1, bits 12, 9 and 0, and gives P, W and O.
    for (int bit = 0; bit < 64; ++bit) {
        if ((mask & (std::uint64_t{1} << bit)) == 0) continue;
        if (bit < static_cast<int>(table.size())) {
            // The bit is used as the index, so the rows of the table must stay in order and
            // without gaps.
            flags.push_back(table[static_cast<std::size_t>(bit)]);
        } else {
            // A bit beyond the table is reported with a question mark rather than dropped, so a
            // newer kernel's flag remains visible.
            flags.push_back({bit, '?', "a taint this program does not know", W::Note});
        }
    }
    return flags;
}

// Reads the kernel's pressure format, a "some" line and, where present, a "full" line. Lines
// without both averages are ignored.
std::optional<Pressure> parse_pressure(std::string_view text) {
    Pressure pressure;
    bool some = false;
    for (const auto line : probe::split_lines(text)) {
        const auto avg10 = figure_after(line, "avg10=");
        const auto avg60 = figure_after(line, "avg60=");
        if (!avg10 || !avg60) continue;
        if (line.starts_with("some ")) {
            pressure.some_avg10 = *avg10;
            pressure.some_avg60 = *avg60;
            some = true;
        } else if (line.starts_with("full ")) {
            pressure.full_avg10 = *avg10;
            pressure.full_avg60 = *avg60;
            // Tells a "full" line with zeros from no such line at all, which the figures alone
            // could not.
            pressure.has_full = true;
        }
    }
    // The "some" figures are the ones callers can count on, so text without them gives nullopt
    // even if a "full" line was there.
    if (!some) return std::nullopt;
    return pressure;
}

std::optional<ProcessStat> parse_process_stat(std::string_view text) {
    // The name stands in brackets and may itself hold spaces and brackets, as in "42 (tmux:
    // server) S 1". The first "(" and the last ")" enclose it whole, and splitting starts after
    // that.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    const auto fields = probe::split_words(text.substr(close + 1));
    // The state is a single letter; something else there means that this is not a stat line.
    if (fields.empty() || fields[0].size() != 1) return std::nullopt;
    ProcessStat stat;
    stat.name = std::string(text.substr(open + 1, close - open - 1));
    stat.state = fields[0][0];
    // The flags are the ninth field, the sixth after the state.
    if (fields.size() > 6) {
        constexpr std::uint64_t KERNEL_THREAD = 0x00200000u;  // PF_KTHREAD
        // With flags of 2129984, which is 0x208040, the bit 0x200000 is set and the process is a
        // kernel thread. Unreadable flags count as 0, an ordinary process.
        stat.kernel_thread =
            (platform::parse_integer<std::uint64_t>(fields[6]).value_or(0) & KERNEL_THREAD) != 0;
    }
    return stat;
}

// --- Readers ---------------------------------------------------------------------------------------

KernelLog read_kernel_log(Boot boot, int max_priority) {
    const std::vector<std::string> args{"journalctl",
                                        "-k",
                                        "-b",
                                        boot_argument(boot),
                                        "-p",
                                        priority_name(max_priority),
                                        "-o",
                                        "json",
                                        "--output-fields=PRIORITY,MESSAGE",
                                        "--no-pager"};
    // Looking for the files comes first because journalctl may answer with nothing when there are
    // none, which would look like a quiet log.
    auto refusal = journal_absent();
    if (!refusal) {
        const auto run = components::linux_tools::run_tool(args, "systemd", 30s);
        if (!run.done) {
            refusal = run.unchecked;
        } else {
            refusal = journal_refusal(run.done->exit_code, run.done->out, run.done->err, boot);
            // An answer without messages has two meanings, nothing logged or nothing shown;
            // kernel_log_hidden runs journalctl once more to find out which.
            if (!refusal && json_lines(run.done->out) == 0) refusal = kernel_log_hidden(boot);
        }
        if (!refusal) {
            KernelLog log;
            log.messages = parse_journal_json(run.done->out);
            // Repeats the limit on the parsed values, since a priority that could not be read was
            // set to 6 and may lie above it.
            std::erase_if(log.messages, [&](const auto& m) { return m.priority > max_priority; });
            log.source = command_text(args);
            return log;
        }
    }
    // dmesg holds this boot's messages only.
    if (boot == Boot::Current) return read_with_dmesg(max_priority, *refusal);
    KernelLog log;
    log.unchecked = refusal;
    return log;
}

BootList read_boot_list() {
    BootList list;
    if (auto absent = journal_absent()) {
        list.unchecked = std::move(absent);
        return list;
    }
    const auto run =
        components::linux_tools::run_tool({"journalctl", "--list-boots", "--no-pager"}, "systemd", 30s);
    if (!run.done) {
        list.unchecked = run.unchecked;
        return list;
    }
    // Stored before the refusal is tested, so a caller has journalctl's own words even when the
    // list is marked as unchecked.
    list.text = probe::trim(run.done->out);
    if (auto refusal = journal_refusal(run.done->exit_code, run.done->out, run.done->err, Boot::Previous)) {
        list.unchecked = std::move(refusal);
        return list;
    }
    list.boots = parse_boot_list(run.done->out);
    if (list.boots.empty())
        list.unchecked = Unchecked{"the journal lists no boots", std::string(KEEP_JOURNAL_ADVICE)};
    return list;
}

BootTail read_boot_tail(const BootEntry& boot) {
    // The boot is named by its id, because offsets such as -1 shift with the next start. There is
    // no -k here: the lines of systemd are needed to recognise a shutdown.
    const auto run = components::linux_tools::run_tool(
        {"journalctl", "-b", boot.id, "-n", std::to_string(BOOT_TAIL_LINES), "-o", "short-iso", "--no-pager"},
        "systemd", 30s);
    BootTail tail;
    if (!run.done) {
        tail.unchecked = run.unchecked;
        return tail;
    }
    if (auto refusal = journal_refusal(run.done->exit_code, run.done->out, run.done->err, Boot::Previous)) {
        tail.unchecked = std::move(refusal);
        return tail;
    }
    tail.text = probe::trim(run.done->out);
    // The text stays in the result beside the reason, so it can still be shown, but it must not be
    // read as the end of the whole system's log.
    if (!is_system_log(tail.text)) {
        tail.unchecked = Unchecked{"the journal shows this user only their own messages of that boot",
                                   "Run the diagnosis with sudo, or let the user read the journal (sudo "
                                   "usermod -aG systemd-journal $USER, then log in again)"};
    }
    return tail;
}

// --- Wording ---------------------------------------------------------------------------------------

bool uses_apt() {
    return family_has({"debian", "ubuntu"});
}

// The first family that fits decides. The last line is a phrase and not a command, so callers can
// place the result in a sentence but not run it.
std::string upgrade_command() {
    if (uses_apt()) return "sudo apt update && sudo apt upgrade";
    if (family_has({"fedora", "rhel", "centos"})) return "sudo dnf upgrade";
    if (family_has({"suse", "opensuse"})) return "sudo zypper update";
    if (family_has({"arch"})) return "sudo pacman -Syu";
    return "the distribution's package manager";
}

// Unlike a command alone, the result is a statement to print, with the file's name already filled
// in.
std::string firmware_search(std::string_view file) {
    if (uses_apt()) return fmt::format("apt-file search {} names its package", file);
    if (family_has({"fedora", "rhel", "centos"}))
        return fmt::format("dnf provides '*/{}' names its package", file);
    return "the distribution's linux-firmware package holds most firmware";
}

// Writes the result line for something that could not be read, adds its advice and marks the run
// as incomplete.
void add_unchecked(RunRecord& run, std::string_view what, const Unchecked& why) {
    run.results.push_back(not_checked_text(fmt::format("{} ({})", what, why.reason)));
    auto advice = why.advice;
    // The full stop is added before the search below, so the same advice with and without one
    // counts as equal and is listed once.
    if (!advice.empty() && advice.back() != '.') advice += '.';
    if (std::find(run.recommendations.begin(), run.recommendations.end(), advice) ==
        run.recommendations.end())
        run.recommendations.push_back(std::move(advice));
    run.unchecked = true;
}

std::string message_line(const KernelMessage& message) {
    const auto* level = priority_name(message.priority);
    if (message.when.empty()) return fmt::format("{}: {}", level, message.text);
    return fmt::format("{} {}: {}", message.when, level, message.text);
}

// Three forms: the bare caption if no source was read, the caption with its command, and for dmesg
// as the fallback also the reason why the journal gave nothing.
std::string log_caption(std::string_view caption, const KernelLog& log) {
    if (log.source.empty()) return fmt::format("{}:", caption);
    if (log.journal_failure.empty()) return fmt::format("{} ({}):", caption, log.source);
    return fmt::format("{} ({}; the journal could not be read: {}):", caption, log.source,
                       log.journal_failure);
}

std::string percent_text(double value) {
    return fmt::format("{:.1f}", value);
}

// nullopt means that pstore is mounted. If the mounts cannot be read, that failure is returned
// instead, so the advice to mount it is given just when the table was seen.
std::optional<components::Unchecked> pstore_unmounted() {
    const auto mounts = platform::read_machine_file("/proc/mounts");
    if (!mounts.ok()) return components::file_unreadable(mounts);
    for (const auto line : probe::split_lines(mounts.text)) {
        const auto words = probe::split_words(line);
        // A line holds device, mount point and type in this order; either the type or the usual
        // place is accepted.
        if (words.size() >= 3 && (words[2] == "pstore" || words[1] == "/sys/fs/pstore")) return std::nullopt;
    }
    return components::Unchecked{"pstore is not mounted at /sys/fs/pstore",
                                 "Mount it (sudo mount -t pstore pstore /sys/fs/pstore), as systemd does at boot"};
}

bool is_kernel_crash_record(std::string_view folder, std::string_view name) {
    // The kernel stores other records in pstore as well, such as console output; those starting
    // with "dmesg-" hold the log of a crash.
    if (folder == PSTORE) return name.starts_with("dmesg-");
    if (folder == PSTORE_ARCHIVE) return true;
    // In other folders a crash shows by its name: a leading digit, as in folders named by time, or
    // a report such as "linux-image-6.1.crash". Remaining names there are not counted.
    return (!name.empty() && probe::is_ascii_digit(name.front())) ||
           (name.starts_with("linux-image") && name.ends_with(".crash"));
}

}  // namespace pexlo::scenarios::linux_kernel
