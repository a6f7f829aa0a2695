/*
 * Builds one Json row of status and details for each security topic, asking the system's tools and
 * machine files in turn. For the firewall, each ask_ function turns a tool's output into a
 * Finding, and firewall_check collects these until one says it filters. If none does, the
 * kernel-level answers decide between "Disabled" and "Not checked". The other checks read sysfs
 * values, apt's upgrade list or apt's periodic settings, and return at the first condition that
 * settles the row. Throughout, a source that was read and says no is kept apart from one that gave
 * no answer.
 */
#include "engine/collectors/linux_security.h"

#include <fmt/format.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/collectors/linux_sources.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::engine::linux_security {

using namespace probe;
using linux_sources::failure_reason;
using linux_sources::run_system_tool;

namespace linux_security_detail {

// What one firewall source said: it filters, it does not, or it could not be read.
struct Finding {
    // Unreadable must stay separate from DoesNotFilter: firewall_check reports "Disabled" only on
    // the latter, so merging them would turn a refused command into a claim that nothing filters.
    enum class Kind { Filters, DoesNotFilter, Unreadable };
    Kind kind;
    // For Filters this is the whole details text of the row. For the other kinds it is a fragment
    // that gets joined with others by "; ", so it carries no closing full stop.
    std::string text;
};

Finding filters(std::string text) {
    return {Finding::Kind::Filters, std::move(text)};
}
Finding does_not_filter(std::string text) {
    return {Finding::Kind::DoesNotFilter, std::move(text)};
}
Finding unreadable(std::string text) {
    return {Finding::Kind::Unreadable, std::move(text)};
}

Finding ask_ufw() {
    const auto run = run_system_tool({"ufw", "status"});
    // Success with blank output counts as unreadable too, so the "inactive" answer below rests on
    // text that ufw really printed.
    if (!run.succeeded() || trim(run.out).empty()) return unreadable(failure_reason("ufw", run));
    // The word after the colon matters: "Status: inactive" does not contain "Status: active", so a
    // plain substring search tells the two apart.
    if (contains(run.out, "Status: active")) return filters("ufw reports the firewall active");
    return does_not_filter("ufw is inactive");
}

Finding ask_firewalld() {
    // "running" with exit code 0, "not running" with 252; an ordinary user may ask.
    const auto run = run_system_tool({"firewall-cmd", "--state"});
    const auto state = trim(run.out);
    // Both answers are matched on the printed word and on the process having exited by itself.
    // Testing succeeded() instead would lose "not running", which comes with a nonzero code.
    if (run.status == platform::ProcessStatus::Exited && state == "running")
        return filters("firewalld is running");
    if (run.status == platform::ProcessStatus::Exited && state == "not running")
        return does_not_filter("firewalld is not running");
    return unreadable(failure_reason("firewall-cmd", run));
}

// The chains hooked to incoming traffic that hold a rule or drop what no rule lets through.
Finding read_nft_ruleset(std::string_view ruleset) {
    // Totals over the counted chains only; the variables from in_chain down to chain_rules
    // describe the chain being read and are added here when it closes.
    int chains = 0;
    int rules = 0;
    bool in_chain = false;
    bool input = false;
    bool drop = false;
    int chain_rules = 0;
    bool any_chain = false;
    for (const auto raw : split_lines(ruleset)) {
        const auto line = trim(raw);
        // Lines outside a chain, such as table headers, sets and their closing braces, are passed
        // over until a chain opens.
        if (!in_chain) {
            if (line.starts_with("chain ") && line.ends_with("{")) {
                in_chain = true;
                any_chain = true;
                // Resetting per chain keeps a chain without a "type" line, which is not hooked to
                // traffic by itself, from inheriting the hook or policy of the one before it.
                input = drop = false;
                chain_rules = 0;
            }
            continue;
        }
        if (line == "}") {
            // An input chain with no rules and an accepting policy changes nothing, so it is left
            // out. With "policy drop" it counts even when empty, giving 0 rules in 1 chain.
            if (input && (chain_rules > 0 || drop)) {
                ++chains;
                rules += chain_rules;
            }
            in_chain = false;
        } else if (line.starts_with("type ")) {
            // The hook and the policy stand on the same line. For example, "type filter hook input
            // priority filter; policy drop;" followed by two rule lines sets input and drop, and
            // ends as 1 chain with 2 rules.
            input = contains(line, "type filter hook input");
            drop = contains(line, "policy drop");
        } else if (!line.empty() && !line.starts_with("#") && !line.starts_with("comment ")) {
            // Whatever is left inside a chain after the type line, blank lines and comments is
            // taken as one rule per line.
            ++chain_rules;
        }
    }
    if (chains > 0)
        return filters(
            fmt::format("The nftables ruleset filters incoming traffic ({} rule(s) in {} input chain(s))",
                        rules, chains));
    // Both results mean that nothing filters; they differ only in the wording shown to the user,
    // depending on whether a chain was seen at all.
    if (!any_chain) return does_not_filter("the nftables ruleset is empty");
    return does_not_filter("the nftables ruleset has no rules for incoming traffic");
}

Finding ask_nft() {
    const auto run = run_system_tool({"nft", "list", "ruleset"});
    // Unlike with ufw, blank output from a successful run is a real answer here: it means an empty
    // ruleset, which read_nft_ruleset reports as not filtering.
    if (!run.succeeded()) return unreadable(failure_reason("nft", run));
    return read_nft_ruleset(run.out);
}

Finding ask_iptables() {
    const auto run = run_system_tool({"iptables", "-S", "INPUT"});
    if (!run.succeeded()) return unreadable(failure_reason("iptables", run));
    int rules = 0;
    // Stays in force when the output has no "-P INPUT" line, so a missing policy alone never
    // counts as filtering.
    std::string policy = "ACCEPT";
    for (const auto line : split_lines(run.out)) {
        const auto words = split_words(line);
        // With -S, iptables prints its rules as commands: "-P INPUT DROP" sets the policy to DROP,
        // and each "-A INPUT ..." line below adds one rule.
        if (words.size() >= 3 && words[0] == "-P" && words[1] == "INPUT") policy = std::string(words[2]);
        if (words.size() >= 2 && words[0] == "-A" && words[1] == "INPUT") ++rules;
    }
    // Either sign is enough: a policy other than ACCEPT filters with no rules, and one rule
    // filters under an ACCEPT policy.
    if (rules > 0 || policy != "ACCEPT")
        return filters(
            fmt::format("iptables filters incoming traffic ({} rule(s) in INPUT, policy {})", rules, policy));
    return does_not_filter("iptables has no rules for incoming traffic");
}

// Said when a tool that is there refused an ordinary user.
std::string rights_hint(const std::vector<std::string>& reasons) {
    if (platform::host().is_user_admin()) return {};
    // Depends on the exact ending that failure_reason writes for a tool that did not start. If
    // that wording changes, the hint would also appear when the tools are merely absent, where
    // sudo would not help.
    for (const auto& reason : reasons) {
        if (!reason.ends_with(" is not installed")) return " Run the scan with sudo to read it.";
    }
    return {};
}

// A one-value file of sysfs: the read, and its trimmed text when it could be read.
struct FileAnswer {
    platform::FileRead read;
    std::string value;  // trimmed
};
// When the read fails, value stays empty and matches none of the values the caller looks for; the
// status in read then tells a missing file from a refused one.
FileAnswer read_value(std::string_view path) {
    FileAnswer answer{platform::read_machine_file(path), {}};
    if (answer.read.ok()) answer.value = trim(answer.read.text);
    return answer;
}

// The value of an APT::Periodic setting: `APT::Periodic::Unattended-Upgrade "1";`, comments left out.
std::optional<std::string> periodic_setting(std::string_view config, std::string_view name) {
    // Stays empty when no line sets the name, which the caller reports differently from a setting
    // that is present but "0".
    std::optional<std::string> value;
    for (const auto raw : split_lines(config)) {
        auto line = trim(raw);
        if (line.starts_with("//") || line.starts_with("#")) continue;
        // The name may stand anywhere in the line, and the search for the quotes starts behind it.
        // In `APT::Periodic::Unattended-Upgrade "1";` the text between the next two quotes is 1.
        const auto at = line.find(name);
        if (at == std::string::npos) continue;
        const auto open = line.find('"', at + name.size());
        // A missing opening quote is passed on as npos, so the single test below covers both
        // quotes. Such a line is skipped and an earlier value survives.
        const auto close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos) continue;
        value = line.substr(open + 1, close - open - 1);  // the last one wins, as in apt
    }
    return value;
}

}  // namespace linux_security_detail

using namespace linux_security_detail;

Json check(std::string_view status, std::string details) {
    return Json{{"status", std::string(status)}, {"details", std::move(details)}};
}

Json firewall_check() {
    std::vector<Finding> findings;
    // Stores each answer and tells whether it settles the row. Since || stops at the first true,
    // findings.back() is then the answer that filtered, and the tools after it are not run.
    const auto done = [&](Finding finding) {
        findings.push_back(std::move(finding));
        return findings.back().kind == Finding::Kind::Filters;
    };
    // The front ends first, as they name what the user set up; then the kernel's own rules. iptables
    // only when nftables has no answer: iptables-nft rules show in the nftables ruleset.
    if (done(ask_ufw()) || done(ask_firewalld())) return check("Enabled", findings.back().text);
    if (done(ask_nft())) return check("Enabled", findings.back().text);
    // Must be taken before iptables is asked, because back() is nft's answer only until the next
    // finding is pushed.
    const bool nft_read = findings.back().kind == Finding::Kind::DoesNotFilter;
    // Reached both when nft could not be read and when it was read without finding a filter.
    if (done(ask_iptables())) return check("Enabled", findings.back().text);
    const bool iptables_read = findings.back().kind == Finding::Kind::DoesNotFilter;

    // No finding filters at this point, so each one is either a read "no" (said) or a failure
    // (reasons).
    std::vector<std::string> said;
    std::vector<std::string> reasons;
    for (const auto& finding : findings) {
        (finding.kind == Finding::Kind::DoesNotFilter ? said : reasons).push_back(finding.text);
    }
    // Only the kernel's rules tell that nothing filters: a front end that is off leaves others free.
    if (nft_read || iptables_read) {
        // One readable kernel source is enough. With ufw inactive, firewalld absent and an empty
        // nftables ruleset, the row joins ufw's and nft's answers and leaves out the failures.
        return check("Disabled", "No firewall rules for incoming traffic: " + join(said, "; "));
    }
    // Both nft and iptables failed here, so reasons is not empty. What the front ends did say
    // follows in brackets, as in "(ufw is inactive)".
    std::string details = "Could not read the firewall: " + join(reasons, "; ");
    if (!said.empty()) details += " (" + join(said, "; ") + ")";
    return check(NOT_CHECKED, details + "." + rights_hint(reasons));
}

// The order of the tests decides mixed cases: both "on" answers come before either "off" answer,
// so AppArmor "N" with SELinux "1" still gives "Enabled".
Json confinement_check() {
    const auto apparmor = read_value("/sys/module/apparmor/parameters/enabled");
    const auto selinux = read_value("/sys/fs/selinux/enforce");
    if (apparmor.value == "Y")
        return check("Enabled", "AppArmor is enabled: programs with a profile run confined");
    if (selinux.value == "1") return check("Enabled", "SELinux is enforcing its policy");
    if (selinux.value == "0")
        return check("Disabled", "SELinux is permissive: it logs what its policy forbids and blocks nothing");
    if (apparmor.value == "N") return check("Disabled", "AppArmor is built into the kernel but turned off");
    // Reached only when neither file held a known value. A file that is simply not there falls
    // through to the /sys/module test; one that was refused or failed leaves the question open.
    for (const auto* answer : {&apparmor, &selinux}) {
        const auto status = answer->read.status;
        if (status == platform::FileRead::Status::AccessDenied ||
            status == platform::FileRead::Status::Failed) {
            const auto path =
                answer == &apparmor ? "/sys/module/apparmor/parameters/enabled" : "/sys/fs/selinux/enforce";
            return check(NOT_CHECKED, "Could not read " + linux_sources::read_failure(path, answer->read));
        }
    }
    // Without either file the kernel runs neither, as long as sysfs itself can be read.
    const auto modules = platform::list_machine_folder("/sys/module");
    if (modules.status != platform::DirectoryListing::Status::Listed)
        return check(NOT_CHECKED, "Could not read /sys/module: AppArmor and SELinux cannot be told");
    return check("Disabled", "Neither AppArmor nor SELinux is active in this kernel");
}

UpgradableCounts count_upgradable(std::string_view apt_list) {
    UpgradableCounts counts;
    for (const auto line : split_lines(apt_list)) {
        // "name/suite[,suite] version arch [upgradable from: old]"; "Listing..." has no such shape.
        if (!contains(line, "[upgradable from:")) continue;
        const auto words = split_words(line);
        // Needs the "name/suite" form in the first word; without the slash there are no suites to
        // judge and the line is not counted.
        const auto slash = words.empty() ? std::string_view::npos : words[0].find('/');
        if (slash == std::string_view::npos) continue;
        ++counts.pending;
        // For "openssl/jammy-updates,jammy-security ..." this is "jammy-updates,jammy-security".
        // The loop tests jammy-updates, cuts it off with its comma, then finds jammy-security, so
        // pending and security each rise by one.
        std::string_view suites = words[0].substr(slash + 1);
        bool security = false;
        while (!suites.empty()) {
            const auto comma = suites.find(',');
            // On the last suite comma is npos, and substr then takes the whole rest, so the end of
            // the list needs no case of its own.
            if (suites.substr(0, comma).ends_with("-security")) security = true;
            if (comma == std::string_view::npos) break;
            suites.remove_prefix(comma + 1);
        }
        // Counted after the loop, so a package listed in several security suites still adds one.
        if (security) ++counts.security;
    }
    return counts;
}

Json updates_check() {
    constexpr auto TIMEOUT = std::chrono::seconds(120);
    // Read only: the lists apt has; nothing is refreshed.
    const auto run = run_system_tool({"apt", "list", "--upgradable"}, TIMEOUT);
    // Tested before the general failure, since a system without apt needs its own explanation
    // rather than an error from the tool.
    if (run.status == platform::ProcessStatus::StartFailed)
        return check(NOT_CHECKED,
                     "apt is not installed: the pending updates are read from apt's package lists");
    if (!run.succeeded())
        return check(NOT_CHECKED, "Could not list the pending updates: " + failure_reason("apt", run));
    const auto counts = count_upgradable(run.out);
    // The security count is a part of the pending count, not an addition to it: "5 updates pending
    // (2 security)" means five in all.
    Json row = counts.pending == 0 ? check("Up to date", "No pending updates in apt's package lists")
                                   : check("Outdated", fmt::format("{} updates pending ({} security)",
                                                                   counts.pending, counts.security));
    // Set only when apt answered, so the "Not checked" rows above lack both keys and readers of
    // the row must allow for that.
    row["pending"] = counts.pending;
    row["security_pending"] = counts.security;
    return row;
}

Json auto_update_check() {
    constexpr std::string_view CONFIG = "/etc/apt/apt.conf.d/20auto-upgrades";
    if (!platform::machine_path_exists("/etc/apt"))
        return check(NOT_CHECKED,
                     "This system has no apt: automatic updates are read from unattended-upgrades' settings");
    // Looked up early because it is used twice: to word the row when the settings file is missing,
    // and to overrule a setting that has no program to act on it.
    const bool installed = platform::machine_path_exists("/usr/bin/unattended-upgrade");
    const auto config = platform::read_machine_file(CONFIG);
    // A missing file is a definite answer, "Disabled"; other read failures go on to "Not checked".
    if (config.status == platform::FileRead::Status::NotFound) {
        return check("Disabled",
                     installed
                         ? fmt::format("unattended-upgrades is installed but not turned on (no {})", CONFIG)
                         : "unattended-upgrades is not installed: updates are installed only by hand");
    }
    if (!config.ok())
        return check(NOT_CHECKED, "Could not read " + linux_sources::read_failure(CONFIG, config));
    const auto upgrade = periodic_setting(config.text, "APT::Periodic::Unattended-Upgrade");
    // A missing setting is read as "0", meaning that the lists are not refreshed.
    const auto lists = periodic_setting(config.text, "APT::Periodic::Update-Package-Lists").value_or("0");
    if (!upgrade)
        return check(
            "Disabled",
            fmt::format("Automatic updates are off: {} does not set APT::Periodic::Unattended-Upgrade",
                        CONFIG));
    // The value is an interval in days: "1" gives every day, "7" every 7 days. Text that does not
    // parse as an integer becomes 0 and takes the "off" branch, which quotes the raw text.
    const auto days = parse_integer<long long>(*upgrade).value_or(0);
    if (days <= 0)
        return check(
            "Disabled",
            fmt::format("Automatic updates are off: APT::Periodic::Unattended-Upgrade is \"{}\" in {}",
                        *upgrade, CONFIG));
    if (!installed)
        return check(
            "Disabled",
            fmt::format("{} turns automatic updates on, but unattended-upgrades is not installed", CONFIG));
    auto details = days == 1 ? std::string("unattended-upgrades installs updates every day")
                             : fmt::format("unattended-upgrades installs updates every {} days", days);
    // Adds a remark only; the status stays "Enabled" because the upgrade setting alone decides it.
    if (parse_integer<long long>(lists).value_or(0) <= 0)
        details += ", but the package lists are not refreshed automatically";
    return check("Enabled", details);
}

Json uac_row() {
    // Changes only the wording of the details; the status is the same for root and other users.
    const bool root = platform::host().is_user_admin();
    return check(NOT_APPLICABLE,
                 std::string("A Windows feature: on Linux, programs gain root rights through sudo; ") +
                     (root ? "this scan runs as root" : "this scan runs without them"));
}

Json internet_zone_row() {
    return check(NOT_APPLICABLE, "A Windows feature: on Linux, each browser keeps its own security settings");
}

// The text speaks of "the rows above", so it holds only while this row is shown below the
// firewall, confinement and update rows.
Json security_center_row() {
    return check(
        NOT_APPLICABLE,
        "A Windows feature: on Linux, the firewall, AppArmor or SELinux and the updates are the rows above");
}

}  // namespace pexlo::engine::linux_security
