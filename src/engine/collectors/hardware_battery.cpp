// The Windows battery: live state, Win32_Battery, the system's battery report and the power scheme.
#include <array>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/collectors/hardware_internal.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/temp_folder.h"
#include "platform/text_decoding.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/units.h"
#include "probe/values.h"
#include "probe/wmi_registry.h"

namespace pexlo::engine::hardware_detail {

using namespace probe;
namespace {

// powercfg writes a few hundred kilobytes; anything far beyond that is not a report worth reading.
constexpr std::uintmax_t MAX_REPORT_BYTES = 64ULL * 1024 * 1024;

// Ordered by the Win32_Battery status code, which starts at 1, so the position of a text is its
// code minus one. Inserting or reordering entries would shift the meaning of the codes after it.
constexpr std::array<const char*, 11> BATTERY_STATUS = {"Other",
                                                        "Unknown",
                                                        "Fully Charged",
                                                        "Low",
                                                        "Critical",
                                                        "Charging",
                                                        "Charging and High",
                                                        "Charging and Low",
                                                        "Charging and Critical",
                                                        "Undefined",
                                                        "Partially Charged"};
// Indexed by chemistry code in the same way as the status table.
constexpr std::array<const char*, 8> CHEMISTRY = {
    "Other",       "Unknown",  "Lead Acid",      "Nickel Cadmium", "Nickel Metal Hydride",
    "Lithium-ion", "Zinc Air", "Lithium Polymer"};

// Looks up a code that counts from 1: with the status table, 6 gives entry 5, "Charging". Zero,
// negative codes, codes beyond the table and values that are not integers give "Unknown", so the
// index never leaves the array.
template <std::size_t N>
std::string table_text(const std::array<const char*, N>& table, const Json& code) {
    const auto value = integer_of(code);
    if (!value || *value < 1 || *value > static_cast<std::int64_t>(N)) return "Unknown";
    return table[static_cast<std::size_t>(*value - 1)];
}

// One PowerShell run that reads charge and capacities when the battery report cannot be had.
constexpr const char* CAPACITY_SCRIPT =
    "$inv = [Globalization.CultureInfo]::InvariantCulture; "
    "$b = Get-CimInstance -ClassName Win32_Battery -ErrorAction SilentlyContinue | Select-Object -First 1; "
    "$s = Get-CimInstance -Namespace root\\wmi -ClassName BatteryStaticData -ErrorAction SilentlyContinue | "
    "Select-Object -First 1; "
    "$f = Get-CimInstance -Namespace root\\wmi -ClassName BatteryFullChargedCapacity -ErrorAction "
    "SilentlyContinue | "
    "Select-Object -First 1; "
    "$d = 0; $c = 0; "
    "if ($b) { 'Charge: ' + $b.EstimatedChargeRemaining + ' %' }; "
    "if ($s) { $d = [double]$s.DesignedCapacity; 'Design: ' + ($d / 1000).ToString('0.0', $inv) + ' Wh' }; "
    "if ($f) { $c = [double]$f.FullChargedCapacity; 'Full: ' + ($c / 1000).ToString('0.0', $inv) + ' Wh' }; "
    "if ($d -gt 0 -and $c -gt 0) { 'Health: ' + ($c / $d * 100).ToString('0.0', $inv) + ' %' }";

// Reads the labelled lines that CAPACITY_SCRIPT prints and stores what follows the label, so
// "Design: 50.0 Wh" is kept as "50.0 Wh". Labels and units here must match the script. The script
// leaves out lines it has no data for, and their keys keep the value they had; the "Charge:" line
// is not used.
void capacity_fallback(Json& hardware) {
    const auto output = run_powershell(CAPACITY_SCRIPT);
    if (!output) return;
    for (const auto raw : split_lines(*output)) {
        const auto line = trim_view(raw);
        // Cuts by length alone, so it may be called only after the prefix has been matched.
        const auto rest = [&](std::string_view prefix) { return trim(line.substr(prefix.size())); };
        if (line.rfind("Design:", 0) == 0 && line.find("Wh") != std::string_view::npos) {
            hardware["battery_design_capacity"] = rest("Design:");
        } else if (line.rfind("Full:", 0) == 0 && line.find("Wh") != std::string_view::npos) {
            hardware["battery_full_charge_capacity"] = rest("Full:");
        } else if (line.rfind("Health:", 0) == 0 && line.find('%') != std::string_view::npos) {
            hardware["battery_health"] = rest("Health:");
        }
    }
}

// Returns the report as text or throws. Failures have to be exceptions here, because the handler
// in battery_report is what starts the capacity fallback.
std::string read_report(const std::filesystem::path& report) {
    std::error_code error;
    const auto size = std::filesystem::file_size(report, error);
    if (error)
        throw std::runtime_error("cannot read " + platform::path_to_utf8(report) + ": " + error.message());
    // Checked before reading, so that an oversized file is never loaded into memory.
    if (size > MAX_REPORT_BYTES) throw std::runtime_error("the battery report is implausibly large");
    const auto bytes = platform::read_file(report);
    if (!bytes) throw std::runtime_error("cannot read " + platform::path_to_utf8(report));
    // Undecodable bytes are replaced instead of rejected, since the figures can still be found
    // around them.
    return platform::decode_utf8(*bytes, platform::DecodeErrors::Replace).value_or("");
}

void battery_report(Json& hardware, bool battery_detected) {
    try {
        // The folder and everything powercfg wrote into it go when this scope ends, however it ends.
        const platform::PrivateTempFolder folder("pexlo-battery");
        const auto report = folder.path() / "battery-report.html";
        run_command(std::vector<std::string>{"powercfg", "/batteryreport", "/output",
                                             platform::path_to_utf8(report)});
        std::error_code error;
        // Whether the file exists decides, not the outcome of the command. Without a file the step
        // ends quietly and the section stays as it was.
        if (!std::filesystem::exists(report, error)) return;
        apply_battery_report(hardware, parsers::parse_battery_report(read_report(report)), battery_detected);
    } catch (const std::exception& e) {
        platform::say(std::string("powercfg battery report error: ") + e.what());
        capacity_fallback(hardware);
    }
}

// Builds texts such as "87% charge, On Battery, 2h 5m remaining", the last part from 7500 seconds:
// 7500 / 3600 is 2 and the remaining 300 seconds are 5 minutes. An unknown plug state is left out,
// and so is a time of zero or less.
std::string live_state(const platform::Battery& battery) {
    auto text = plain_number(battery.percent) + "% charge";
    if (battery.power_plugged) text += *battery.power_plugged ? ", Plugged In" : ", On Battery";
    if (battery.seconds_left > 0) {
        text += fmt::format(", {}h {}m remaining", battery.seconds_left / 3600,
                            (battery.seconds_left % 3600) / 60);
    }
    return text;
}

}  // namespace

std::string battery_status_text(const Json& code) {
    return table_text(BATTERY_STATUS, code);
}
std::string battery_chemistry_text(const Json& code) {
    return table_text(CHEMISTRY, code);
}

// Copies the report's figures into the section, converting milliwatt-hours to watt-hours. A design
// capacity of 50000 and a full charge of 42500 give "50.0 Wh", "42.5 Wh" and a health of "85.0%".
// Absent capacities leave their keys alone, whereas the cycle count is written either way.
void apply_battery_report(Json& hardware, const parsers::BatteryReportFigures& figures,
                          bool battery_detected) {
    const auto watt_hours = [](std::uint64_t mwh) {
        return fmt::format("{:.1f} Wh", static_cast<double>(mwh) / 1000.0);
    };
    if (figures.design_mwh) hardware["battery_design_capacity"] = watt_hours(*figures.design_mwh);
    if (figures.full_charge_mwh) {
        hardware["battery_full_charge_capacity"] = watt_hours(*figures.full_charge_mwh);
        // The full charge was only assumed to equal the design capacity, so the health is fixed at
        // 100 percent and not calculated.
        if (figures.full_charge_source == parsers::FullChargeSource::AssumedDesign) {
            // The other branch needs a design capacity above zero, because it divides by it.
            hardware["battery_health"] = "100.0%";
        } else if (figures.design_mwh && *figures.design_mwh > 0) {
            hardware["battery_health"] =
                fmt::format("{:.1f}%", static_cast<double>(*figures.full_charge_mwh) /
                                           static_cast<double>(*figures.design_mwh) * 100.0);
        }
    }
    // The chemistry is appended to a battery text that already exists, so this must run after that
    // text has been composed. Without a detected battery there is nothing to attach it to. A
    // chemistry named in the report goes before the mere mention of lithium-ion.
    if (battery_detected) {
        if (figures.chemistry) {
            hardware["battery"] = hardware["battery"].get<std::string>() + " (" + *figures.chemistry + ")";
        } else if (figures.mentions_lithium_ion) {
            hardware["battery"] = hardware["battery"].get<std::string>() + " (Lithium-ion)";
        }
    }
    hardware["battery_cycles"] = figures.cycle_count ? *figures.cycle_count + " cycles" : "N/A";
}

// Gathers the battery text from several sources in turn. The live state comes first, Win32_Battery
// completes or replaces it, the report adds capacities and chemistry, and the power scheme is
// asked only if no battery has been seen. The flag "detected" carries the outcome from one stage
// to the next.
void collect_windows_battery(Json& hardware) {
    bool detected = false;
    // Has its own handler so that a failing live reading does not keep WMI and the report from
    // being tried.
    try {
        if (auto* metrics = platform::host().metrics()) {
            const auto battery = metrics->sensors_battery();
            if (battery) {
                detected = true;
                hardware["battery"] = live_state(*battery);
            } else if (battery.failed()) {
                platform::say("Battery status warning: " + battery.error_text);
            }
        }
    } catch (const std::exception& e) {
        platform::say(std::string("Battery status warning: ") + e.what());
    }

    try {
        if (const auto batteries = wmi_class_instances("Win32_Battery"); !batteries.empty()) {
            detected = true;
            const auto& battery = batteries.front();
            const auto status = battery_status_text(field_or_null(battery, "BatteryStatus"));
            const auto current = hardware["battery"].get<std::string>();
            // True when neither the live state nor the earlier metrics step left a battery text.
            if (current.empty() || current == "N/A") {
                // A charge of zero counts as no figure: the text then names status and chemistry,
                // such as "Charging, Lithium-ion", in place of "87% charge, Charging".
                const auto charge = integer_of(field_or_null(battery, "EstimatedChargeRemaining"));
                hardware["battery"] =
                    charge && *charge != 0
                        ? std::to_string(*charge) + "% charge, " + status
                        : status + ", " + battery_chemistry_text(field_or_null(battery, "Chemistry"));
            } else if (status != "Unknown") {
                // Extends the live text, for example to "87% charge, Plugged In (Charging)"; an
                // unknown status would add nothing useful.
                hardware["battery"] = current + " (" + status + ")";
            }
        }
        // Runs even when WMI lists no battery, since the report may still hold capacities; the
        // flag then keeps it from touching the battery text.
        battery_report(hardware, detected);
    } catch (const std::exception& e) {
        platform::say(std::string("WMI Battery info error: ") + e.what());
    }

    if (!detected) {
        const auto scheme =
            run_command(std::vector<std::string>{"powercfg", "/query", "SCHEME_CURRENT", "SUB_BATTERY"});
        // A weak hint, as it only looks for the word in the scheme's output, so the text makes no
        // claim about charge or state.
        if (scheme && icontains(*scheme, "battery")) {
            hardware["battery"] = "Battery present (limited info available)";
            detected = true;
        }
    }
    if (!detected) hardware["battery"] = "No battery (Desktop system or battery not detected)";
}

}  // namespace pexlo::engine::hardware_detail
