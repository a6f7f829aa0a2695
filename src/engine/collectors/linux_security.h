// The security rows on Linux, each from the system's own sources: the firewall (ufw, firewalld, the
// kernel's nftables or iptables rules), AppArmor or SELinux, apt's pending updates and unattended-upgrades.
// A source that cannot be read makes its row "Not checked" with the reason, never healthy and never a
// problem. Every file and command goes through the host, so a recorded machine answers.
#pragma once

#include <string>
#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine::linux_security {

inline constexpr std::string_view NOT_CHECKED = "Not checked";
inline constexpr std::string_view NOT_APPLICABLE = "Not applicable";

// {"status", "details"}.
Json check(std::string_view status, std::string details);

// The firewall: "Enabled" when ufw or firewalld says it is on or the kernel holds rules for incoming
// traffic; "Disabled" when the kernel's rules were read and none filter incoming traffic; else
// "Not checked" with what each tool answered.
Json firewall_check();

// The row that asks for protection: AppArmor (/sys/module/apparmor/parameters/enabled), else SELinux
// (/sys/fs/selinux/enforce).
Json confinement_check();

// apt's pending updates: "Outdated" (with "pending" and "security_pending" counts) or "Up to date".
Json updates_check();
// The counts of `apt list --upgradable`; a line counts as a security update when one of its suites
// ends in "-security" ("jammy-updates,jammy-security").
struct UpgradableCounts {
    int pending = 0;
    int security = 0;
};
UpgradableCounts count_upgradable(std::string_view apt_list);

// unattended-upgrades as /etc/apt/apt.conf.d/20auto-upgrades sets it.
Json auto_update_check();

// Rows of Windows features that Linux has not: "Not applicable" with what Linux has instead.
Json uac_row();
Json internet_zone_row();
Json security_center_row();

}  // namespace pexlo::engine::linux_security
