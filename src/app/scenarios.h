// The problem scenarios, once for every subsystem: the cards of the System Diagnosis page, the
// engine's scenario mode, the scenario diagnostics and the history (which also knows the names that
// earlier versions recorded).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace pexlo::app {

// Up to four texts; the unused slots stay empty and are not part of the list.
struct NameList {
    std::array<std::string_view, 4> names{};

    constexpr const std::string_view* begin() const { return names.data(); }
    constexpr const std::string_view* end() const {
        return std::find(begin(), names.data() + names.size(), std::string_view{});
    }
    constexpr std::size_t size() const { return static_cast<std::size_t>(end() - begin()); }
    constexpr std::string_view front() const { return names.front(); }
    constexpr bool contains(std::string_view name) const { return std::find(begin(), end(), name) != end(); }
};

struct Scenario {
    std::string_view key;           // "blue_screen": the window's key and the engine's --scenario value
    std::string_view icon;          // "💻"
    std::string_view card_label;    // what the card shows; the wireless card's is cut short in the text
    std::string_view name;          // full display name: the flow, the result dialog, the report, the history
    std::string_view engine_title;  // the heading of the engine's captured output
    std::string_view heading_title;     // "=== Diagnosing {heading_title} ===" of the diagnostic itself
    std::string_view details_file;      // written by the diagnostic into the working directory
    NameList engine_components;         // what the engine's scenario mode scans afterwards, in order
    std::string_view legacy_scan_type;  // the history's name for an adopted details file
    NameList history_aliases;           // every name the history knows; the first is the canonical one
};

// In card order.
inline constexpr auto SCENARIOS = std::to_array<Scenario>({
    {.key = "blue_screen",
     .icon = "💻",
     .card_label = "💻 Blue screen error",
     .name = "💻 Blue screen error",
     .engine_title = "Blue Screen Error Diagnosis",
     .heading_title = "Blue Screen Error",
     .details_file = "bsod_details.txt",
     .engine_components = {{"system", "performance", "hardware", "drivers"}},
     .legacy_scan_type = "Blue Screen Analysis",
     .history_aliases = {{"💻 Blue screen error", "Blue screen error"}}},
    {.key = "slow_system",
     .icon = "🐢",
     .card_label = "🐢 Slow system",
     .name = "🐢 Slow system",
     .engine_title = "Slow System Performance Diagnosis",
     .heading_title = "Slow System",
     .details_file = "slow_system_details.txt",
     .engine_components = {{"performance", "hardware", "software", "processes"}},
     .legacy_scan_type = "Slow System Analysis",
     .history_aliases = {{"🐢 Slow system", "Slow system"}}},
    {.key = "wireless_connectivity",
     .icon = "📶",
     .card_label = "📶 Wireless connectivity pr...",
     .name = "📶 Wireless connectivity problems",
     .engine_title = "Wireless Connectivity Problem Diagnosis",
     .heading_title = "Wireless Connectivity",
     .details_file = "wireless_connectivity_details.txt",
     .engine_components = {{"hardware", "drivers"}},
     .legacy_scan_type = "Wireless Analysis",
     .history_aliases = {{"📶 Wireless connectivity problems", "Wireless connectivity problems"}}},
    {.key = "driver_error",
     .icon = "💻",
     .card_label = "💻 Driver error",
     .name = "💻 Driver error",
     .engine_title = "Driver Error Diagnosis",
     .heading_title = "Driver Errors",
     .details_file = "driver_error_details.txt",
     .engine_components = {{"drivers", "hardware"}},
     .legacy_scan_type = "Driver Analysis",
     .history_aliases = {{"💻 Driver error", "Driver error"}}},
    {.key = "system_not_responding",
     .icon = "🛑",
     .card_label = "🛑 System not responding",
     .name = "🛑 System not responding",
     .engine_title = "System Not Responding Diagnosis",
     .heading_title = "System Not Responding",
     .details_file = "system_not_responding_details.txt",
     .engine_components = {{"performance", "processes", "hardware"}},
     .legacy_scan_type = "System Response Analysis",
     .history_aliases = {{"🛑 System not responding", "System not responding"}}},
    {.key = "slow_boot",
     .icon = "⏱️",
     .card_label = "⏱️ Slow boot time",
     .name = "⏱️ Slow boot time",
     .engine_title = "Slow Boot Time Diagnosis",
     .heading_title = "Slow Boot Time",
     .details_file = "slow_boot_details.txt",
     .engine_components = {{"system", "software", "processes"}},
     .legacy_scan_type = "Boot Analysis",
     .history_aliases = {{"⏱️ Slow boot time", "Slow boot time", "⏱️ Slow boot", "Slow boot"}}},
    {.key = "battery_problems",
     .icon = "🔋",
     .card_label = "🔋 Battery problems",
     .name = "🔋 Battery problems",
     .engine_title = "Battery Problems Diagnosis",
     .heading_title = "Battery Problems",
     .details_file = "battery_problems_details.txt",
     .engine_components = {{"hardware"}},
     .legacy_scan_type = "Battery Analysis",
     .history_aliases = {{"🔋 Battery problems", "Battery problems"}}},
});

// The scenario with this key; nullptr for any other text (exact match).
constexpr const Scenario* find_scenario(std::string_view key) {
    for (const auto& scenario : SCENARIOS) {
        if (scenario.key == key) return &scenario;
    }
    return nullptr;
}

// The scenario a history scan type belongs to: its legacy scan type or one of its aliases (exact,
// case-sensitive match); nullptr for any other text.
constexpr const Scenario* find_scenario_by_scan_type(std::string_view scan_type) {
    for (const auto& scenario : SCENARIOS) {
        if (scan_type == scenario.legacy_scan_type || scenario.history_aliases.contains(scan_type)) {
            return &scenario;
        }
    }
    return nullptr;
}

}  // namespace pexlo::app
