// Security on Linux: the firewall (firewalld, ufw, the kernel's nftables rules), the mandatory access
// control (SELinux or AppArmor) and apt's unattended upgrades.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/further.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_further {

// Follows the braces of nft's listing to tell rules from the tables, sets and chains around them.
// It counts the rules of all chains and sets filters_input when a chain hooked to input drops by
// policy or holds a rule that can refuse traffic. A listing without chains gives no rules.
NftRules read_nft_ruleset(std::string_view text) {
    NftRules rules;
    int depth = 0;
    int chain_depth = -1;  // the depth inside the chain being read, -1 outside chains
    bool input_chain = false;
    bool input_drops = false;
    int input_rules = 0;
    // Judges the chain that ends and resets the state, so that the next chain does not inherit its
    // hook or policy. filters_input is only set here and not cleared, so one filtering chain is
    // enough.
    const auto close_chain = [&] {
        if (input_chain && (input_drops || input_rules > 0)) rules.filters_input = true;
        chain_depth = -1;
        input_chain = input_drops = false;
        input_rules = 0;
    };
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        if (line.empty() || line.front() == '#') continue;
        const auto opens = std::count(line.begin(), line.end(), '{');
        const auto closes = std::count(line.begin(), line.end(), '}');
        // Inside "table inet filter {" the depth is 1; "chain input {" raises it to 2, which
        // becomes the chain's own depth. The line "}" brings it back to 1 and closes the chain.
        if (chain_depth < 0 && line.starts_with("chain ") && opens > 0) {
            depth += static_cast<int>(opens - closes);
            chain_depth = depth;
            continue;
        }
        // Statements of a chain stand exactly at its depth. The inner lines of a set or map spread
        // over several lines lie deeper, so such a rule counts once, by its opening line.
        if (chain_depth >= 0 && depth == chain_depth) {
            if (line == "}") {
                --depth;
                close_chain();
                continue;
            }
            if (line.starts_with("type ") && probe::contains(line, " hook ")) {
                // The type line names the hook and usually the policy as well: "type filter hook
                // input priority 0; policy drop;" sets both flags. A chain without such a line is
                // entered by a jump and leaves input_chain false.
                input_chain = probe::contains(line, " hook input ");
                input_drops = probe::contains(line, "policy drop");
            } else if (!line.starts_with("comment ") && !line.starts_with("policy ")) {
                ++rules.rules;
                if (input_chain) {
                    // Rules that merely accept or count refuse nothing under an accepting policy.
                    // A jump or goto is taken as filtering because the chain it leads to can drop;
                    // that chain is not followed.
                    const bool filtering =
                        probe::contains_word(line, "drop") || probe::contains_word(line, "reject") ||
                        probe::contains_word(line, "jump") || probe::contains_word(line, "goto");
                    if (filtering) ++input_rules;
                }
            }
        }
        // A rule with an inline set such as "{ 22, 80 }" opens and closes on one line, so the
        // depth stays the same.
        depth += static_cast<int>(opens - closes);
        if (chain_depth >= 0 && depth < chain_depth) close_chain();
    }
    return rules;
}

// Finds the last assignment of a setting written on one line as name "value"; and returns the text
// between the quotes, or nullopt when there is none. A commented line does not begin with the name
// and is passed over.
std::optional<std::string> apt_setting(std::string_view text, std::string_view name) {
    std::optional<std::string> value;
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        if (!line.starts_with(name) || line.size() == name.size()) continue;
        const auto rest = probe::trim_view(line.substr(name.size()));
        const auto open = rest.find('"');
        const auto close = open == std::string_view::npos ? open : rest.find('"', open + 1);
        // Requiring the quote right after the name also rejects longer names that merely begin
        // with it. For "1"; the quotes are at 0 and 2, so the value is the single character
        // between them.
        if (open != 0 || close == std::string_view::npos) continue;
        value = std::string(rest.substr(1, close - 1));
    }
    return value;
}

}  // namespace pexlo::scenarios::linux_further

namespace pexlo::scenarios::linux_further_security {

using namespace linux_further;
using checks::not_checked_item;
using checks::Unchecked;

constexpr std::string_view UFW_CONFIG = "/etc/ufw/ufw.conf";
constexpr std::string_view APT_CONFIG_FOLDER = "/etc/apt/apt.conf.d";
// apt_setting compares this name as written, including its case.
constexpr std::string_view UNATTENDED = "APT::Periodic::Unattended-Upgrade";

// The first reason for which a source could not be read, kept with the others' reasons.
struct Unread {
    std::vector<std::string> reasons;
    std::optional<Unchecked> first;
    void add(Unchecked why) {
        // The reason is copied before why is moved from; the other way round it could be empty.
        reasons.push_back(why.reason);
        if (!first) first = std::move(why);
    }
};

// "KEY=value" of a shell-style configuration file; nullopt when it is not set.
std::optional<std::string> conf_value(std::string_view text, std::string_view key) {
    std::optional<std::string> value;
    for (const auto raw : probe::split_lines(text)) {
        const auto line = probe::trim_view(raw);
        // The "=" must follow the key directly, so a longer key with the same beginning does not
        // match. The size test comes first because it keeps the index in range.
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') continue;
        auto v = probe::trim(line.substr(key.size() + 1));
        // One matching pair of quotes is removed, and the length test keeps a lone quote from
        // being taken for a pair. ENABLED="Yes" comes out as yes, after lowering the case.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        // A later assignment replaces an earlier one, as it would when a shell reads the file.
        value = probe::lower(v);
    }
    return value;
}

// How to turn a firewall on with what the machine has.
std::string turn_on_advice(bool ufw, bool firewalld) {
    // ufw goes first when both are installed, so the user is told to enable one firewall and not
    // two.
    if (ufw) return "Turn it on: sudo ufw enable.";
    if (firewalld) return "Turn it on: sudo systemctl enable --now firewalld.";
    return "Turn a firewall on: sudo apt install ufw, then sudo ufw enable.";
}

// Asks firewalld, ufw and nftables in turn. A tool that reports itself active settles the answer
// at once; otherwise the kernel's rules decide, then what the tools said about being off. Failures
// are collected and used when nothing else gave an answer.
ReportItem firewall_item() {
    const std::string name = "Firewall";
    Unread unread;

    const auto firewalld = ask_tool({"firewall-cmd", "--state"}, "firewalld");
    std::optional<bool> firewalld_running;
    if (firewalld.done) {
        const auto state = probe::trim(firewalld.done->out);
        if (state == "running") return {name, "OK", "firewalld is running."};
        // The words are looked for in both streams, because the state may come with the error
        // output.
        if (state == "not running" || probe::contains(firewalld.done->err, "not running"))
            firewalld_running = false;
    } else if (!firewalld.missing) {
        unread.add(carried(firewalld.unchecked));
    }

    const auto ufw = ask_tool({"ufw", "status"}, "ufw");
    std::optional<bool> ufw_active;
    if (ufw.done) {
        const auto& out = ufw.done->out;
        if (probe::contains(out, "Status: active")) return {name, "OK", "ufw is active."};
        if (probe::contains(out, "Status: inactive")) {
            ufw_active = false;
        } else if (root_only_answer(out, ufw.done->err)) {
            unread.add(rights_needed("ufw status can be asked by root only"));
        } else {
            unread.add(
                {"ufw status gave no state: " + probe::trim(ufw.done->err.empty() ? out : ufw.done->err),
                 "See sudo ufw status verbose."});
        }
    } else if (!ufw.missing) {
        unread.add(carried(ufw.unchecked));
    }
    std::optional<std::string> ufw_enabled;  // ENABLED= of ufw's configuration, read when its state was not
    // This tests whether a state is known, not whether it is active: an inactive ufw holds false
    // and skips the file. The file is thus read when ufw is installed but gave no state, for
    // instance to an ordinary user.
    if (!ufw.missing && !ufw_active) {
        const auto config = platform::read_machine_file(UFW_CONFIG);
        if (config.ok()) ufw_enabled = conf_value(config.text, "ENABLED");
    }

    const auto nft = ask_tool({"nft", "list", "ruleset"}, "nftables");
    std::optional<NftRules> rules;
    // An empty ruleset with exit code 0 is an answer too, "no rules", and differs from rules that
    // could not be read, which leave the optional empty.
    if (nft.done && nft.done->exit_code == 0) {
        rules = read_nft_ruleset(nft.done->out);
    } else if (nft.done && root_only_answer(nft.done->out, nft.done->err)) {
        unread.add(rights_needed("the firewall rules can be read by root only (nft list ruleset)"));
    } else if (nft.done) {
        unread.add({"nft list ruleset failed: " + probe::trim(nft.done->err), "See sudo nft list ruleset."});
    } else if (!nft.missing) {
        unread.add(carried(nft.unchecked));
    }

    const auto advice = turn_on_advice(!ufw.missing, !firewalld.missing);
    if (rules && rules->filters_input) {
        return {name, "OK",
                fmt::format("nftables rules filter incoming traffic ({} rule{}).", rules->rules,
                            rules->rules == 1 ? "" : "s")};
    }
    // Once the rules are known they settle the matter, so the weaker evidence from here down is
    // used only when nft gave none.
    if (rules) {
        const auto what = rules->rules == 0
                              ? std::string("nft list ruleset holds no rule")
                              : fmt::format("none of the {} rules of nft list ruleset does", rules->rules);
        return {name, "Needs Attention",
                fmt::format("No firewall rules filter incoming traffic ({}). {}", what, advice)};
    }
    if (ufw_active == false) return {name, "Needs Attention", "ufw is inactive. " + advice};
    if (ufw_enabled == "no") {
        return {name, "Needs Attention",
                fmt::format("ufw is turned off (ENABLED=no in {}). {}", UFW_CONFIG, advice)};
    }
    // The configuration says that ufw is meant to be on, which is the best evidence left when
    // neither its state nor the rules could be read.
    if (ufw_enabled == "yes") {
        return {name, "OK",
                fmt::format("ufw is enabled (ENABLED=yes in {}); its rules can be read by root only.",
                            UFW_CONFIG)};
    }
    if (firewalld_running == false) {
        return {name, "Needs Attention", "firewalld is not running. " + advice};
    }
    // Reached when no source gave a usable answer, so the failures explain why; the last return is
    // for a machine where none was recorded.
    if (unread.first)
        return not_checked_item(name, {probe::join(unread.reasons, "; "), unread.first->advice});
    return not_checked_item(name,
                            {"no firewall tool is installed (nft, ufw, firewall-cmd)",
                             "Install nftables (sudo apt install nftables), then run the check again."});
}

// AppArmor's profiles file: "name (enforce)" or "name (complain)" per line.
std::pair<int, int> profile_modes(std::string_view text) {
    // Profiles in other modes count in neither number, so the two need not add up to the number of
    // lines.
    int enforced = 0, complaining = 0;
    for (const auto line : probe::split_lines(text)) {
        const auto trimmed = probe::trim_view(line);
        if (trimmed.ends_with("(enforce)")) ++enforced;
        if (trimmed.ends_with("(complain)")) ++complaining;
    }
    return {enforced, complaining};
}

// Asks SELinux first and turns to AppArmor when the kernel has no SELinux file. A file that exists
// but cannot be read ends as "not checked", so "neither is active" is said only after both were
// found missing.
ReportItem access_control_item() {
    const std::string name = "AppArmor/SELinux";
    const auto selinux = platform::read_machine_file("/sys/fs/selinux/enforce");
    if (selinux.ok()) {
        // The kernel writes 1 for enforcing and 0 for permissive.
        if (probe::trim(selinux.text) == "1") return {name, "OK", "SELinux is enforcing."};
        return {name, "Needs Attention",
                "SELinux is permissive: it logs but blocks nothing. Turn enforcing on: sudo setenforce 1, "
                "and SELINUX=enforcing in /etc/selinux/config."};
    }
    if (selinux.status != platform::FileRead::Status::NotFound)
        return not_checked_item(name, carried(components::file_unreadable(selinux)));

    const auto apparmor = platform::read_machine_file("/sys/module/apparmor/parameters/enabled");
    if (apparmor.ok()) {
        if (probe::upper(probe::trim(apparmor.text)) != "Y") {
            return {name, "Needs Attention",
                    "AppArmor is turned off. Turn it on at boot: add apparmor=1 security=apparmor to the "
                    "kernel command line (GRUB_CMDLINE_LINUX in /etc/default/grub, then sudo update-grub)."};
        }
        const auto profiles = platform::read_machine_file("/sys/kernel/security/apparmor/profiles");
        // The enabled flag was readable, so AppArmor is known to be on even if its profiles are
        // closed to an ordinary user.
        if (profiles.status == platform::FileRead::Status::AccessDenied) {
            return {name, "OK", "AppArmor is enabled (its profiles can be read by root only)."};
        }
        if (!profiles.ok()) return {name, "OK", "AppArmor is enabled (its profiles are not listed)."};
        const auto [enforced, complaining] = profile_modes(profiles.text);
        // Loaded profiles in complain mode log violations and let them pass, so with none enforced
        // the module protects nothing.
        if (enforced == 0) {
            return {name, "Needs Attention",
                    fmt::format("AppArmor is enabled but enforces no profile ({} in complain mode). Load the "
                                "profiles: sudo systemctl enable --now apparmor.",
                                complaining)};
        }
        return {name, "OK",
                fmt::format("AppArmor is enabled: {} profile{} enforced, {} in complain mode.", enforced,
                            enforced == 1 ? "" : "s", complaining)};
    }
    if (apparmor.status != platform::FileRead::Status::NotFound) {
        return not_checked_item(name, carried(components::file_unreadable(apparmor)));
    }
    // A missing AppArmor entry means something only if /sys/module itself is filled. In a
    // container without sysfs everything would look missing, so an empty or absent folder gives
    // "not checked".
    const auto modules = platform::list_machine_folder("/sys/module");
    if (modules.status == platform::DirectoryListing::Status::NotFound ||
        (modules.status == platform::DirectoryListing::Status::Listed && modules.names.empty())) {
        return not_checked_item(
            name,
            {"the kernel lists no modules in /sys/module, so it cannot tell whether AppArmor is built in",
             "Run the check on a system with sysfs mounted at /sys."});
    }
    if (modules.status != platform::DirectoryListing::Status::Listed) {
        return not_checked_item(name, carried(components::folder_unreadable("/sys/module", modules)));
    }
    return {
        name, "Needs Attention",
        "Neither AppArmor nor SELinux is active (no /sys/module/apparmor, no /sys/fs/selinux). Turn AppArmor "
        "on: sudo apt install apparmor, then add apparmor=1 security=apparmor to the kernel command line."};
}

// Combines two facts, the periodic setting and the installed program, since updates run unattended
// only with both. The four outcomes each have their own advice.
ReportItem automatic_updates_item() {
    const std::string name = "Automatic Updates";
    if (!platform::machine_path_exists("/usr/bin/apt-get")) {
        return not_checked_item(name,
                                {"apt is not installed (the check reads apt's unattended-upgrades settings)",
                                 "See your distribution's documentation for automatic updates."});
    }
    const auto listing = platform::list_machine_folder(APT_CONFIG_FOLDER);
    if (listing.status != platform::DirectoryListing::Status::Listed) {
        // A missing folder is not an error: the listing has no names, the loop finds nothing, and
        // the setting counts as not set.
        if (listing.status != platform::DirectoryListing::Status::NotFound) {
            return not_checked_item(name, carried(components::folder_unreadable(APT_CONFIG_FOLDER, listing)));
        }
    }
    // apt reads the folder in name order; a later file's setting wins.
    std::optional<std::string> value;
    std::string where;
    // The last file with the setting wins, which matches apt only as long as the names come in
    // sorted order.
    for (const auto& file : listing.names) {
        const auto path = platform::machine_path(APT_CONFIG_FOLDER, file);
        const auto read = platform::read_machine_file(path);
        if (!read.ok()) continue;
        if (auto found = apt_setting(read.text, UNATTENDED)) {
            // The value and its file change together, so the message names the file that decided.
            // A file without the setting leaves both as they were.
            value = std::move(found);
            where = path;
        }
    }
    const bool installed = platform::machine_path_exists("/usr/bin/unattended-upgrade");
    // The setting is an interval, so "1" and "7" both mean on, while "0", an empty value and
    // "never" in any case mean off.
    const bool on = value && !value->empty() && *value != "0" && probe::lower(*value) != "never";
    if (on && installed) {
        return {
            name, "OK",
            fmt::format("Unattended upgrades are on: security updates install automatically ({}).", where)};
    }
    if (on) {
        return {name, "Needs Attention",
                fmt::format("Unattended upgrades are set on in {}, but the unattended-upgrades package is "
                            "not installed. Install it: sudo apt install unattended-upgrades.",
                            where)};
    }
    if (!installed) {
        return {name, "Needs Attention",
                "Unattended upgrades are off: the unattended-upgrades package is not installed. Install it: "
                "sudo apt install unattended-upgrades."};
    }
    // Here the program is installed and the setting is off or absent; the text shows the value
    // with its file, or says that it is not set.
    const auto setting = value ? fmt::format("{} \"{}\" in {}", UNATTENDED, *value, where)
                               : fmt::format("{} is not set", UNATTENDED);
    return {name, "Needs Attention",
            fmt::format("Unattended upgrades are off ({}). Turn them on: sudo dpkg-reconfigure -plow "
                        "unattended-upgrades.",
                        setting)};
}

}  // namespace pexlo::scenarios::linux_further_security

namespace pexlo::scenarios::linux_further {

namespace security_here = linux_further_security;

std::vector<ReportItem> security_items() {
    // A braced list is evaluated from left to right, so the checks run and appear in this order.
    // They share no state, and each returns one item even when it could not be carried out.
    return {security_here::firewall_item(), security_here::access_control_item(),
            security_here::automatic_updates_item()};
}

}  // namespace pexlo::scenarios::linux_further
