// The journal and the update status on Linux: the critical and error entries of the last day from
// journalctl's JSON, apt's upgradable list with its security updates, and a restart that an upgrade
// asked for.
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/further.h"
#include "platform/local_time.h"
#include "platform/machine_files.h"
#include "platform/output.h"
#include "probe/json.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios::linux_further {

// Folds journalctl's JSON, one object per line, into totals and groups in a single pass. Blank
// lines are dropped, lines that do not parse are counted as unreadable, and entries without a
// priority from 0 to 3 are skipped uncounted. What remains adds one to a total and one to a group,
// so the two stay in step.
JournalCounts read_journal(std::string_view json_lines) {
    JournalCounts counts;
    for (const auto line : probe::split_lines(json_lines)) {
        if (probe::trim_view(line).empty()) continue;
        probe::Json entry;
        try {
            // parse throws on a malformed line. Catching it inside the loop costs that one line
            // instead of the whole read, and event_log reports how many were left out.
            entry = probe::Json::parse(line);
        } catch (const std::exception&) {
            ++counts.unreadable;
            continue;
        }
        // A bare number or string is valid JSON too, but has no fields to look up.
        if (!entry.is_object()) continue;
        const auto priority = probe::integer_of(entry.value("PRIORITY", probe::Json()));
        if (!priority || *priority < 0 || *priority > 3) continue;
        // Lower numbers are more severe: priority 2 raises the critical total, priority 3 the
        // error total.
        const bool critical = *priority <= 2;
        const bool kernel = probe::text_of(entry.value("_TRANSPORT", probe::Json())) == "kernel";
        // Kernel entries share one source name. The others go by their syslog identifier, then by
        // the command name, and end as "unknown" when both are empty.
        std::string source = kernel ? "kernel" : probe::text_or(entry, "SYSLOG_IDENTIFIER", "");
        if (source.empty()) source = probe::text_or(entry, "_COMM", "unknown");
        // A missing timestamp becomes 0, which time_of prints as "unknown time" and which loses to
        // a real time in the max below.
        const auto at = probe::integer_of(entry.value("__REALTIME_TIMESTAMP", probe::Json())).value_or(0);
        auto& totals = kernel ? counts.kernel : counts.services;
        ++(critical ? totals.critical : totals.errors);
        // Source, kernel flag and severity together form the key, so one service with both
        // critical and error entries has two groups. top_sources adds them up again.
        auto it = std::find_if(counts.groups.begin(), counts.groups.end(), [&](const JournalGroup& group) {
            return group.kernel == kernel && group.critical == critical && group.source == source;
        });
        if (it == counts.groups.end()) {
            counts.groups.push_back({source, kernel, critical, 1, at});
        } else {
            ++it->count;
            // Taking the larger time makes the result independent of the order of the entries:
            // times 100, 300 and 200 from one source give a count of 3 and a latest of 300.
            it->latest_us = std::max(it->latest_us, at);
        }
    }
    return counts;
}

// Counts the package lines of apt's list and picks out the security ones by their origin. For
// "openssl/noble-updates,noble-security 2 amd64 [upgradable from: 1]" the slash is at 7 and the
// space at 36, so the origins are the 28 characters between them and "openssl" is the name.
AptUpgrades read_apt_upgradable(std::string_view text) {
    AptUpgrades upgrades;
    for (const auto line : probe::split_lines(text)) {
        // Headings and notes in apt's output lack this marker, so they do not count as packages.
        if (!probe::contains(line, "[upgradable from:")) continue;
        const auto slash = line.find('/');
        const auto space = line.find(' ');
        // The name ends at the slash and the origins at the first space. Without both, in that
        // order, the substr lengths below would make no sense.
        if (slash == std::string_view::npos || space == std::string_view::npos || slash > space) continue;
        ++upgrades.count;
        const auto origins = line.substr(slash + 1, space - slash - 1);
        // One package can come from several origins, separated by commas, so a match anywhere
        // among them is enough.
        if (probe::contains(origins, "-security")) {
            ++upgrades.security;
            upgrades.security_names.emplace_back(line.substr(0, slash));
        }
    }
    return upgrades;
}

}  // namespace pexlo::scenarios::linux_further

namespace pexlo::scenarios::linux_further_logs {

using namespace linux_further;
using checks::Unchecked;
using platform::say;

// Serves both as journalctl's -n limit and as the threshold at which event_log says that older
// entries were left out, so the two uses must share one value.
constexpr std::size_t MOST_ENTRIES = 5000;

// Whether journald keeps any journal: its folders hold one folder per machine. nullopt when they could not
// be listed, so that journalctl is asked all the same.
std::optional<bool> journal_present() {
    // A folder that could not be listed does not settle the answer at once, because the other
    // folder may still hold a journal. A missing or empty folder counts as holding none.
    bool undecided = false;
    for (const auto* folder : {"/var/log/journal", "/run/log/journal"}) {
        const auto listing = platform::list_machine_folder(folder);
        if (listing.status == platform::DirectoryListing::Status::Listed && !listing.names.empty())
            return true;
        if (listing.status == platform::DirectoryListing::Status::AccessDenied ||
            listing.status == platform::DirectoryListing::Status::Failed)
            undecided = true;
    }
    if (undecided) return std::nullopt;
    return false;
}

// Holds either counts or the reason why there are none. event_log dereferences counts as soon as
// unread is empty, so a new return path has to fill one of the two.
struct JournalRead {
    std::optional<JournalCounts> counts;
    std::optional<Unchecked> unread;
};

// Asks journalctl for the last day and turns each way of failing into a reason with advice. The
// checks run from the most specific to the most general, and the output is parsed after they have
// all passed.
JournalRead read_last_day() {
    // Comparing the optional with false matches a definite "no" but not nullopt, so an undecided
    // answer goes on to journalctl.
    if (journal_present() == false) {
        return {std::nullopt,
                Unchecked{"journal: no journal files (/var/log/journal and /run/log/journal hold none; "
                          "systemd-journald does not run here)",
                          "Read the kernel log with sudo dmesg --level=emerg,alert,crit,err instead."}};
    }
    // The output fields are limited to those read_journal uses. The timestamp it also needs is
    // missing from the list because journalctl prints it regardless.
    const auto answer = ask_tool(
        {"journalctl", "--since", "-1d", "-p", "err", "-o", "json", "--no-pager",
         "--output-fields=PRIORITY,SYSLOG_IDENTIFIER,_COMM,_TRANSPORT", "-n", std::to_string(MOST_ENTRIES)},
        "systemd", std::chrono::seconds(120));
    if (!answer.done) {
        auto reason = probe::contains(answer.unchecked.reason, "timed out")
                          ? std::string("journal: query timed out")
                          : "journal: " + answer.unchecked.reason;
        return {std::nullopt, Unchecked{std::move(reason), answer.unchecked.advice}};
    }
    const auto& done = *answer.done;
    // An ordinary user sees only the own entries: counts of those would hide the system's errors.
    if (probe::contains(done.err, "not seeing messages from other users and the system")) {
        // This hint is tested before the exit code, since journalctl can print it and still
        // succeed with the user's own entries.
        return {std::nullopt, Unchecked{"journal: the system's entries can be read by root and the groups "
                                        "adm and systemd-journal only",
                                        "Run the check again as root (with sudo), or join the "
                                        "systemd-journal group: sudo usermod -aG systemd-journal $USER."}};
    }
    if (done.exit_code != 0) {
        const auto err = probe::trim(done.err);
        // The tool's own error text is the better reason; the exit code stands in when it printed
        // none.
        return {std::nullopt,
                Unchecked{"journal: could not be read (" +
                              (err.empty() ? fmt::format("exit code {}", done.exit_code) : err) + ")",
                          "Run the check again as root (with sudo)."}};
    }
    return {read_journal(done.out), std::nullopt};
}

// Journal times are microseconds since the epoch, so the division gives whole seconds: 1,500,000
// becomes 1. Zero is what read_journal stores for a missing time.
std::string time_of(std::int64_t microseconds) {
    if (microseconds <= 0) return "unknown time";
    return platform::local_time_text(static_cast<std::time_t>(microseconds / 1'000'000), "%Y-%m-%d %H:%M");
}

const char* entries(long n) {
    return n == 1 ? "entry" : "entries";
}

// "N critical, M error entries": the form the full scan reads its rating from.
std::string counts_line(std::string_view what, const JournalTotals& totals) {
    // The noun follows the error count alone, as it stands next to it: 2 critical and 1 error read
    // "2 critical, 1 error entry in the last day."
    return fmt::format("{}: {} critical, {} error {} in the last day.", what, totals.critical, totals.errors,
                       entries(totals.errors));
}

// Names up to three sources of the kernel or the service half, by critical and error entries
// together. A source with a critical group of 2 and an error group of 5 appears as "name (7)".
std::vector<std::string> top_sources(const JournalCounts& counts, bool kernel) {
    std::vector<std::pair<std::string, long>> totals;  // per source, first-seen order
    for (const auto& group : counts.groups) {
        if (group.kernel != kernel) continue;
        auto it = std::find_if(totals.begin(), totals.end(),
                               [&](const auto& t) { return t.first == group.source; });
        if (it == totals.end()) {
            totals.emplace_back(group.source, group.count);
        } else {
            it->second += group.count;
        }
    }
    // The stable sort leaves sources with equal counts in the order they were first seen, so the
    // same journal gives the same text.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> top;
    for (std::size_t i = 0; i < totals.size() && i < 3; ++i)
        top.push_back(fmt::format("{} ({})", totals[i].first, totals[i].second));
    return top;
}

// Appends one line per group of the chosen half, most frequent first. Unlike top_sources it keeps
// critical and error groups of one source apart.
void add_group_details(std::vector<std::string>& details, const JournalCounts& counts, bool kernel) {
    // These pointers refer into counts.groups, which must not change while they are in use.
    std::vector<const JournalGroup*> ordered;
    for (const auto& group : counts.groups) {
        if (group.kernel == kernel) ordered.push_back(&group);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->count > b->count; });
    for (const auto* group : ordered) {
        // The padding lines up the columns: counts to four places, and the severity to the eight
        // letters of "Critical".
        details.push_back(fmt::format("  {:>4} x {:<8} {} (latest at {})", group->count,
                                      group->critical ? "Critical" : "Error", group->source,
                                      time_of(group->latest_us)));
    }
}

// --- Updates ---------------------------------------------------------------------------------------------

// The last upgrade's start in apt's history ("Start-Date: 2026-12-01  10:22:31").
std::string last_upgrade() {
    const auto history = platform::read_machine_file("/var/log/apt/history.log");
    // A missing or unreadable history gives an empty string, on which update_status leaves its
    // line out.
    if (!history.ok()) return {};
    std::string last;
    for (const auto line : probe::split_lines(history.text)) {
        if (!line.starts_with("Start-Date:")) continue;
        std::string date;
        // The 11 characters of "Start-Date:" are cut off, and joining the words with single spaces
        // reduces apt's double space between date and time to one.
        for (const auto word : probe::split_words(line.substr(11)))
            date += (date.empty() ? "" : " ") + std::string(word);
        // The file is read from top to bottom and apt appends to it, so the last match is the
        // newest run.
        last = date;
    }
    return last;
}

}  // namespace pexlo::scenarios::linux_further_logs

namespace pexlo::scenarios::linux_further {

namespace logs_here = linux_further_logs;

// Builds a short summary and a longer details file from one reading of the journal. When the
// journal cannot be read, both say so with the reason instead of showing zero counts.
void event_log() {
    platform::say("=== Event Log Analysis ===");
    std::vector<std::string> details = {
        fmt::format("=== Event Log Technical Details ({}) ===",
                    platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S")),
        "Critical (priority 0-2) and error (priority 3) journal entries from the last day, grouped by "
        "source.",
        ""};
    std::vector<std::string> results, recommendations;
    const auto read = logs_here::read_last_day();
    if (read.unread) {
        results.push_back(not_checked_text(read.unread->reason));
        recommendations.push_back(read.unread->advice);
        checks::note_not_checked(*read.unread);
        details.push_back("Not checked: " + read.unread->reason);
    } else {
        const auto& counts = *read.counts;
        results.push_back(logs_here::counts_line("Kernel log", counts.kernel));
        results.push_back(logs_here::counts_line("Services and applications", counts.services));
        // Only the service half is ranked here, because kernel entries all carry the same source
        // name.
        if (const auto top = logs_here::top_sources(counts, false); !top.empty())
            results.push_back("Top sources: " + probe::join(top, ", "));
        const auto total =
            counts.kernel.critical + counts.kernel.errors + counts.services.critical + counts.services.errors;
        // Reaching the limit means that journalctl may have held back older entries, so the counts
        // are then a lower bound.
        if (static_cast<std::size_t>(total) >= logs_here::MOST_ENTRIES)
            results.push_back(
                fmt::format("Only the newest {} entries were counted.", logs_here::MOST_ENTRIES));
        if (counts.kernel.critical + counts.services.critical > 0)
            recommendations.push_back("Review the critical entries: journalctl -p crit --since -1d.");
        if (counts.kernel.errors + counts.services.errors > 0) {
            recommendations.push_back(
                "Recurring errors from one source usually point to a specific driver or app - update or "
                "reinstall it (journalctl -p err --since -1d lists them).");
        }
        for (const bool kernel : {true, false}) {
            const auto& totals = kernel ? counts.kernel : counts.services;
            details.push_back(fmt::format("[{}] {} critical, {} error {}",
                                          kernel ? "Kernel log" : "Services and applications",
                                          totals.critical, totals.errors, logs_here::entries(totals.errors)));
            logs_here::add_group_details(details, counts, kernel);
            details.emplace_back();
        }
        if (counts.unreadable > 0)
            details.push_back(
                fmt::format("{} journal line(s) were no JSON and were left out.", counts.unreadable));
    }
    save_details("event_log_details.txt", details);
    // The fallback comes last, after each branch had its chance to add advice. An unread journal
    // has added its own by then, so it does not end in "No action required."
    if (recommendations.empty()) recommendations.push_back("No action required.");
    print_summary(results, recommendations);
}

// Gathers two independent facts, pending upgrades and a pending restart, and words the result from
// both. An empty optional means "not known", which keeps a failed query from being reported as no
// updates.
void update_status() {
    platform::say("=== Update Status ===");
    std::optional<AptUpgrades> upgrades;
    const bool apt = platform::machine_path_exists("/usr/bin/apt");
    if (!apt) {
        checks::say_not_checked(
            {"pending updates (apt is not installed; the check reads apt's upgradable list)",
             "List them with your distribution's package manager (dnf check-update on Fedora)."});
    } else {
        const auto answer = ask_tool({"apt", "list", "--upgradable"}, "apt", std::chrono::seconds(60));
        if (!answer.done) {
            checks::say_not_checked(
                {"pending updates (" + answer.unchecked.reason + ")", answer.unchecked.advice});
        } else if (answer.done->exit_code != 0) {
            const auto err = probe::trim(answer.done->err);
            checks::say_not_checked(
                {"pending updates (apt list --upgradable: " +
                     (err.empty() ? fmt::format("exit code {}", answer.done->exit_code) : err) + ")",
                 "Run the check again; sudo apt update repairs broken package lists."});
        } else {
            upgrades = read_apt_upgradable(answer.done->out);
        }
    }
    std::optional<std::vector<std::string>> restart;  // the packages that asked for it
    const auto marker = platform::read_machine_file("/var/run/reboot-required");
    if (marker.ok()) {
        // From here on an engaged but empty list means that the marker exists and names no
        // package; the message then shows the marker's path instead.
        restart.emplace();
        const auto packages = platform::read_machine_file("/var/run/reboot-required.pkgs");
        if (packages.ok()) {
            for (const auto line : probe::split_lines(packages.text)) {
                const auto name = probe::trim(line);
                // Several upgrades can name the same package, so repeats are dropped while the
                // order of first mention stays.
                if (!name.empty() && std::find(restart->begin(), restart->end(), name) == restart->end())
                    restart->push_back(name);
            }
        }
    } else if (marker.status == platform::FileRead::Status::NotFound) {
        // Debian's packages leave the marker; elsewhere its absence tells nothing.
        if (apt) restart.emplace();
    } else {
        checks::say_not_checked(
            {"pending restart (" + marker.error_text + ")", "Run the check again as root (with sudo)."});
    }
    // The list alone cannot tell a restart without named packages from no restart, as both are
    // empty, so the marker decides.
    const bool restart_pending = marker.ok();

    if (upgrades && upgrades->count > 0) {
        const auto security =
            upgrades->security == 0
                ? std::string("none of them security updates")
                : fmt::format("{} security update{}", upgrades->security, upgrades->security == 1 ? "" : "s");
        platform::say(fmt::format("You have {} pending update{} ({}). Install them: sudo apt upgrade",
                                  upgrades->count, upgrades->count == 1 ? "" : "s", security));
    }
    if (restart_pending) {
        platform::say(fmt::format(
            "You have updates pending a restart ({}). Restart your computer to finish installing them.",
            restart->empty() ? std::string("/var/run/reboot-required") : probe::join(*restart, ", ")));
    } else if (upgrades && upgrades->count == 0 && restart) {
        // This sentence claims both facts, so it needs a known count of zero and a known absence
        // of the marker.
        platform::say("No pending updates detected (no restart required).");
    } else if (restart && !upgrades) {
        // With the upgrades unknown, only the half about the restart can be stated.
        platform::say("No restart pending.");
    }
    if (const auto last = logs_here::last_upgrade(); !last.empty())
        platform::say("Last installed update: " + last);
    if (apt) platform::say("Refresh the package lists with sudo apt update to see newly available updates.");
}

}  // namespace pexlo::scenarios::linux_further
