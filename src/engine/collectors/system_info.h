// Pieces of the system information collector that tests reach directly.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine {

// "{d}d {h}h {m}m (booted yyyy-mm-dd hh:mm)" from the whole seconds since boot and the local boot time.
std::string format_uptime(std::int64_t seconds_since_boot, const std::tm& boot_local);

// The text after the first colon of the first line of system_profiler's hardware overview that contains
// label, trimmed; empty when no line does.
std::string hardware_overview_field(std::string_view overview, std::string_view label);

// The script of the identity query: one object with the CsMaker, PVendor, ... fields.
extern const char* const IDENTITY_SCRIPT;

// The Windows steps after the WMI block, on a section that holds at least the initial keys.
void apply_identity_query(Json& section);

namespace linux_system {

// The local date ("YYYYMMDD", as on Windows) the root file system was created, else the oldest of
// /var/log/installer and /etc/machine-id; "Not checked: ..." when none tells.
std::string installation_date();
// The territory of the locale (LC_ALL, LANG, /etc/default/locale, /etc/locale.conf) with the locale:
// "GB (en_GB.UTF-8)"; "Not set (locale C.UTF-8)" without one.
std::string region();
// `hostname -d`, else the domain or first search domain of /etc/resolv.conf; "None (no DNS domain)".
std::string dns_domain();
// USER, LOGNAME, else `id -un`; "" when none answers.
std::string user_name();

}  // namespace linux_system

}  // namespace pexlo::engine
