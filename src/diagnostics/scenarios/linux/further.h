// The further checks of the scenario console program on Linux: the same items, lines and ratings as on
// Windows, asked of Linux's own sources (the firewall, AppArmor or SELinux, apt, the journal, systemd,
// sysfs). extended.cpp and full_scan.cpp dispatch here when the host is Linux. Internal to
// src/diagnostics/scenarios.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/unchecked.h"
#include "diagnostics/scenarios/check_helpers.h"
#include "diagnostics/scenarios/extended.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_further {

// The further checks take these ways when the host is Linux.
inline bool on_linux() {
    return platform::host().os() == platform::OsKind::Linux;
}

// --- further_security.cpp -------------------------------------------------------------------------------
std::vector<ReportItem> security_items();

// What `nft list ruleset` prints: its rules (in every chain), and whether incoming traffic
// is filtered: a chain on the input hook drops by its policy or holds a rule that drops, rejects or
// passes the packet on to another chain. Accept rules alone filter nothing.
struct NftRules {
    int rules = 0;
    bool filters_input = false;
};
NftRules read_nft_ruleset(std::string_view text);

// The value of `Name "value";` in an apt configuration text; the last one counts, as apt reads it.
std::optional<std::string> apt_setting(std::string_view text, std::string_view name);

// --- further_hardware.cpp -------------------------------------------------------------------------------
ReportItem disk_health_item();
void temperature_health();

// --- further_software.cpp -------------------------------------------------------------------------------
// Throws ProbeError when no package database could be read.
std::vector<std::pair<std::string, std::string>> installed_programs();
std::vector<ReportItem> software_items();
void startup_impact();

// (name, version) of the installed packages in `dpkg-query -W -f
// '${db:Status-Abbrev}\t${Package}\t${Version}\n'`.
std::vector<std::pair<std::string, std::string>> read_dpkg_packages(std::string_view text);
// "name<TAB>version" lines (rpm's query format, flatpak's columns); flatpak's header is left out.
std::vector<std::pair<std::string, std::string>> read_tab_list(std::string_view text);
// `snap list`: the header, then name and version first on each line.
std::vector<std::pair<std::string, std::string>> read_snap_list(std::string_view text);
// The installed programs: the packages of dpkg (else rpm), the Flatpak apps and the snaps.
struct SoftwareInventory {
    struct Source {
        std::string what;  // "packages from dpkg", "packages from rpm", "Flatpak apps", "snaps"
        std::vector<std::pair<std::string, std::string>> programs;  // (name, version)
    };
    std::vector<Source> sources;
    std::vector<std::string> unread;                   // sources present that could not be listed, with why
    std::optional<checks::Unchecked> packages_unread;  // neither dpkg nor rpm answered
};
SoftwareInventory software_inventory();

// The unit names of `systemctl list-unit-files --no-legend`.
std::vector<std::string> read_unit_files(std::string_view text);


// --- further_logs.cpp -----------------------------------------------------------------------------------
void event_log();
void update_status();

// The journal's critical (priority 0 to 2) and error (3) entries, from `journalctl -o json`: one JSON
// object a line. The kernel's entries (transport "kernel") apart from the services' and applications'.
struct JournalTotals {
    long critical = 0;
    long errors = 0;
};
struct JournalGroup {
    std::string source;  // "kernel", else SYSLOG_IDENTIFIER, else _COMM
    bool kernel = false;
    bool critical = false;
    long count = 0;
    std::int64_t latest_us = 0;  // __REALTIME_TIMESTAMP of the newest
};
struct JournalCounts {
    JournalTotals kernel, services;
    std::vector<JournalGroup> groups;  // by source and level, in first-seen order
    long unreadable = 0;               // lines that are no JSON
};
JournalCounts read_journal(std::string_view json_lines);

// `apt list --upgradable`: "name/suite[,suite] version arch [upgradable from: old]" per package; a
// security update comes from a "-security" suite.
struct AptUpgrades {
    long count = 0;
    long security = 0;
    std::vector<std::string> security_names;
};
AptUpgrades read_apt_upgradable(std::string_view text);

// --- further_scan.cpp: the full scan's own probes ----------------------------------------------------------
void kernel_crash_items(std::vector<ReportItem>& items);
void driver_items(std::vector<ReportItem>& items);
void battery_items(std::vector<ReportItem>& items);
void hung_items(std::vector<ReportItem>& items);

// --- Shared by the files above
// ------------------------------------------------------------------------------

// A reason from the component checks' readers, as the further checks carry it.
inline checks::Unchecked carried(const components::Unchecked& why) {
    return {why.reason, why.advice};
}

// A figure that could not be read on Linux: the advice is Linux's, not the generic one.
inline checks::Unchecked rights_needed(std::string reason) {
    return {std::move(reason), "Run the check again as root (with sudo)."};
}

// What a tool answered, or why it gave no answer.
struct ToolAnswer {
    std::optional<components::Completed> done;
    components::Unchecked unchecked;
    bool missing = false;  // not installed
};

inline ToolAnswer ask_tool(std::vector<std::string> args, std::string_view package,
                           std::chrono::seconds timeout = std::chrono::seconds(20)) {
    auto run = components::linux_tools::run_tool(std::move(args), package, timeout);
    ToolAnswer answer{std::move(run.done), std::move(run.unchecked), false};
    answer.missing = !answer.done && probe::contains(answer.unchecked.reason, "is not installed");
    return answer;
}

// Whether a tool's answer says that only root may ask.
inline bool root_only_answer(std::string_view out, std::string_view err) {
    for (const auto text : {out, err}) {
        for (const auto words : {"permission denied", "operation not permitted", "need to be root",
                                 "must be root", "requires root", "are not root", "access denied"}) {
            if (probe::icontains(text, words)) return true;
        }
    }
    return false;
}

// Why systemd does not run the machine, or nullopt when it does: sd_booted(3) looks for its runtime
// folder, and process 1 names itself.
inline std::optional<std::string> systemd_not_init() {
    if (platform::machine_path_exists("/run/systemd/system")) return std::nullopt;
    const auto init = platform::machine_text("/proc/1/comm");
    if (init == "systemd") return std::nullopt;
    if (init.empty()) return "/run/systemd/system is missing";
    return "process 1 is " + init + ", and /run/systemd/system is missing";
}

}  // namespace pexlo::scenarios::linux_further
