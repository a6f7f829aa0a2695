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

}  // namespace pexlo::engine
