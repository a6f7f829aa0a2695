// Reader for the HTML battery report that "powercfg /batteryreport" writes. The report is outside
// input of any size: every search here is a forward scan, linear in the report's length, without
// recursion and without regular expressions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pexlo::probe::parsers {

enum class FullChargeSource {
    None,
    DirectCell,     // the cell right after the "FULL CHARGE CAPACITY" label
    LastValues,     // one of the last 50 mWh figures in the report
    LastCells,      // one of the last 20 mWh cells in the report's last 15000 characters
    AssumedDesign,  // nothing else fits and at least two figures equal the design capacity (within 100)
};

struct BatteryReportFigures {
    std::optional<std::uint64_t> design_mwh;
    std::optional<std::uint64_t> full_charge_mwh;
    FullChargeSource full_charge_source = FullChargeSource::None;
    // Normalised: "Lithium-ion" for LION and LI-ION, "Lithium Polymer" for LIPO, else as written.
    std::optional<std::string> chemistry;
    // The report spells "LION" or "Li-ion" somewhere (exact case).
    bool mentions_lithium_ion = false;
    // The cycle-count cell as a whole number (commas removed, no leading zeros); nullopt when the row is
    // missing or its cell is not a number ("-").
    std::optional<std::string> cycle_count;
};

BatteryReportFigures parse_battery_report(std::string_view html);

// Figures above this are clamped; no battery comes near it, so a clamped figure only means garbage.
inline constexpr std::uint64_t BATTERY_FIGURE_CEILING = 1'000'000'000'000'000ULL;

}  // namespace pexlo::probe::parsers
