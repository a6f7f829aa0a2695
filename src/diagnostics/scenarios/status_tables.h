// Readers of the tables that PowerShell's Format-Table prints for the security and disk checks, judged
// item by item: a healthy item never hides a bad one. Pure functions over the printed text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pexlo::scenarios {

// The rows under the header (the first line with text); the line of dashes is skipped. Each cell starts
// at its header word's column; a value that starts a little before its column (where the value before it
// ends right at the column) is taken from the start of its word. A row shorter than the last column's
// start gives its last word to the last column.
std::vector<std::vector<std::string>> read_format_table(std::string_view text);

// Defender as Get-MpComputerStatus reports it; nullopt fields were not in the output.
struct DefenderState {
    std::optional<bool> service;
    std::optional<bool> antivirus;
    std::optional<bool> real_time;
};
// nullopt when the output holds no row of True/False values under the three headers.
std::optional<DefenderState> read_defender_state(std::string_view text);

// One firewall profile and whether it is on.
struct FirewallProfile {
    std::string name;
    bool enabled = false;
};
// The profiles in their printed order; empty when no row names a profile with True or False.
std::vector<FirewallProfile> read_firewall_profiles(std::string_view text);

// One physical disk and its operational states ("{OK, Degraded}" gives two).
struct DiskState {
    std::string name;
    std::vector<std::string> states;
    // Every state is "OK"; a disk without states is not healthy and not failing: unknown.
    bool healthy() const;
    bool unknown() const { return states.empty(); }
};
std::vector<DiskState> read_disk_states(std::string_view text);
// "{name} ({states joined by ", "})".
std::string describe_disk(const DiskState& disk);

}  // namespace pexlo::scenarios
