/*
 * Reports devices with driver problems and unsigned drivers, and stores inventories of drivers,
 * hardware and updates as background. diagnose_driver_errors passes a Linux host to its own
 * routine; otherwise one DriverScan goes through all the steps, which append to its details in
 * call order. Only the problem device and unsigned driver checks add to the printed summary, while
 * the inventories reach the details file alone. Each step catches its own exceptions, so a failed
 * one does not stop the rest.
 */
#include <fmt/format.h>

#include <string>
#include <vector>

#include "diagnostics/scenarios/linux/kernel_scenarios.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

// An inventory script whose output goes into the details as it is.
struct Inventory {
    std::string_view script;
    // Heading line above the output in the details.
    std::string_view caption;
    std::string_view replacement;  // when the output is empty
    std::string_view error;        // followed by the error
};

// The inventories are tables 300 characters wide so that long device names are not cut.
constexpr Inventory DEVICE_DRIVERS{
    "Get-PnpDevice -PresentOnly | Select-Object Name, Status, Class, Manufacturer | Format-Table -AutoSize | "
    "Out-String -Width 300",
    "All Device Drivers:", "Unable to retrieve device drivers", "Error retrieving device drivers: "};
constexpr Inventory DRIVER_VERSIONS{
    "Get-CimInstance Win32_PnPSignedDriver | Select-Object DeviceName, DriverVersion, DriverDate, IsSigned | "
    "Format-Table -AutoSize | Out-String -Width 300",
    "Driver Versions and Dates:", "Unable to retrieve driver information", "Error retrieving driver information: "};
constexpr Inventory HARDWARE{"Get-CimInstance Win32_ComputerSystem | Select-Object Manufacturer, Model | Format-List",
                             "System Hardware Information:", "Unable to retrieve hardware information",
                             "Error retrieving hardware information: "};
constexpr Inventory DRIVER_UPDATES{
    "Get-CimInstance -ClassName Win32_QuickFixEngineering | Where-Object {$_.Description -like \"*driver*\"} | "
    "Select-Object HotFixID, Description, InstalledOn",
    "Recent Driver Updates:", "No recent driver updates found", "Error retrieving update history: "};

// Drivers whose IsSigned is null are not listed, because in PowerShell a null does not equal
// $false.
constexpr std::string_view UNSIGNED_DRIVERS_SCRIPT =
    "Get-CimInstance Win32_PnPSignedDriver | Where-Object {$_.IsSigned -eq $false} | Select-Object DeviceName, "
    "DriverVersion | ConvertTo-Json";

struct DriverScan {
    std::vector<std::string> results;
    std::vector<std::string> recommendations;
    // Starts with the title and a blank line, so the steps can append their sections straight
    // away.
    std::vector<std::string> details{"=== Driver Error Technical Details ===", ""};

    // Appends each argument as an entry of its own, from left to right; an empty string makes the
    // blank line that ends a section.
    template <typename... Entries>
    void add(Entries&&... entries) {
        (details.emplace_back(std::forward<Entries>(entries)), ...);
    }
};

// Writes the devices to the details and their number to the summary. Finding none adds a result
// but no recommendation, which leaves the closing advice in diagnose_driver_errors possible.
void check_problem_devices(DriverScan& run) {
    try {
        const auto devices = get_problem_devices(60s);
        run.add("Problematic Devices (Win32_PnPEntity, ConfigManagerErrorCode != 0):");
        for (const auto& device : devices) run.add(format_problem_device(device));
        if (devices.empty()) run.add("No problematic devices found");
        run.add("");
        if (devices.empty()) {
            run.results.emplace_back("No problematic devices detected.");
            return;
        }
        run.results.push_back(fmt::format("Found {} device(s) with driver issues.", devices.size()));
        run.recommendations.emplace_back("Update drivers via Device Manager or manufacturer's website.");
        run.recommendations.emplace_back("Check Windows Update for automatic driver updates.");
    } catch (const std::exception& e) {
        run.add("PowerShell Command Error:", fmt::format("Error running PowerShell command: {}", e.what()), "");
        // The "Not checked" wording matters beyond the printout: result_outcome looks for it
        // before the problem words, so this line is not rated a warning for containing "errors".
        run.results.push_back(
            not_checked_text(fmt::format("Unable to scan for driver errors (PowerShell access required): {}", e.what())));
        run.recommendations.emplace_back("Manually check Device Manager for devices with yellow warning signs.");
        run.recommendations.emplace_back("Run as Administrator for complete driver analysis.");
        // The administrator advice is there already; a PowerShell that could not start needs its own.
        auto advice = how_to_let_it_run(e.what());
        // Compared with the shared constant so that the advice to run as administrator, worded
        // differently above, is not given twice.
        if (advice != RUN_AS_ADMINISTRATOR) run.recommendations.push_back(std::move(advice));
    }
}

// Adds exactly three entries whatever happens: the caption, then the output, its replacement or
// the error, then a blank line. A failure is visible in the details only and leaves the results
// and recommendations alone.
void collect(DriverScan& run, const Inventory& inventory) {
    std::string entry;
    try {
        // Trimmed before the test, so output made of nothing but line breaks counts as empty and
        // gets the replacement text.
        entry = probe::trim(run_ps(std::string(inventory.script), 60s).out);
        if (entry.empty()) entry = inventory.replacement;
    } catch (const std::exception& e) {
        entry = std::string(inventory.error) + e.what();
    }
    run.add(std::string(inventory.caption), std::move(entry), "");
}

// The heading and the closing blank line stand outside the try, so the section keeps its shape
// when the query fails.
void check_unsigned_drivers(DriverScan& run) {
    run.add("Unsigned Drivers:");
    try {
        const auto drivers = ps_json(std::string(UNSIGNED_DRIVERS_SCRIPT), 60s);
        for (const auto& driver : drivers) {
            run.add(fmt::format("{} (version {})", probe::record_text_or(driver, "DeviceName", "Unknown device"),
                                probe::record_text_or(driver, "DriverVersion", "N/A")));
        }
        // An empty list is mentioned in the details only; the summary hears of unsigned drivers
        // when there are some or when the check failed.
        if (drivers.empty()) {
            run.add("No unsigned drivers found");
        } else {
            run.results.push_back(fmt::format("Found {} unsigned driver(s) (potential security risk).", drivers.size()));
            run.recommendations.emplace_back("Consider updating to signed drivers from official sources.");
        }
    } catch (const std::exception& e) {
        run.add(fmt::format("Error checking unsigned drivers: {}", e.what()));
        add_not_checked(run.results, run.recommendations, "unsigned drivers", e.what());
    }
    run.add("");
}

}  // namespace

void diagnose_driver_errors(const app::Scenario& scenario) {
    if (platform::host().os() == platform::OsKind::Linux) return diagnose_driver_errors_on_linux(scenario);
    print_heading(scenario.heading_title);
    DriverScan run;
    check_problem_devices(run);
    collect(run, DEVICE_DRIVERS);
    collect(run, DRIVER_VERSIONS);
    check_unsigned_drivers(run);
    collect(run, HARDWARE);
    collect(run, DRIVER_UPDATES);
    // Saved once all the steps have run, and before the closing advice, which goes to the printed
    // summary only.
    save_details(scenario.details_file, run.details);

    // Nothing to act on: the maintenance advice.
    if (run.recommendations.empty()) {
        // The test is on the recommendations because the results already hold a line when no
        // problem device was found. A failed device scan always leaves recommendations, so this
        // sentence does not follow one.
        run.results.emplace_back("No driver errors found.");
        run.recommendations.emplace_back("Keep your drivers updated regularly.");
        run.recommendations.emplace_back("Check Windows Update monthly for driver updates.");
        run.recommendations.emplace_back(
            "Visit manufacturer's website for latest drivers if you experience hardware issues.");
    }
    print_summary(run.results, run.recommendations);
}

}  // namespace pexlo::scenarios
