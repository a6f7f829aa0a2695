/*
 * Turns the hardware section and the separate hardware_diagnostics section into the Hardware
 * panel: a summary table first, then the details, the test results and the battery. Summary and
 * details read the same record, so the disk and GPU lists feed both. Small helpers settle which
 * text to show where fields overlap or are missing. Values arrive escaped, but map keys do not, so
 * the test names are escaped here.
 */
#include <string>

#include "engine/report/data_tabs.h"
#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine::report {

using namespace probe;

namespace {

// The names of all GPUs joined by ", "; the single `gpu` text when that gives nothing.
std::string gpu_models(const Json& hardware) {
    std::string names;
    // A flag rather than a check for empty names, so an entry with an empty name still gets its
    // separator. Entries "A" and "B" give "A, B".
    bool first = true;
    for (const auto& gpu : list_field(hardware, "gpus")) {
        if (!first) names += ", ";
        first = false;
        names += field_text(gpu, "name");
    }
    // The joined text is empty without a GPU list, and also when a single entry has an empty name;
    // both fall back to the single field.
    return names.empty() ? field_text(hardware, "gpu") : names;
}

// The match is exact and case-sensitive. An unknown result gets an empty style, for which
// Html::row writes no style attribute.
std::string_view result_style(std::string_view result) {
    if (result == "Passed") return "color: green; font-weight: bold;";
    if (result == "Warning") return "color: orange; font-weight: bold;";
    if (result == "Error") return "color: red; font-weight: bold;";
    return {};
}

// The temperature, with differing details added in brackets (or the details alone without a temperature).
std::string usage_cell(const Json& entry) {
    // The two fallbacks differ on purpose of the checks below: a missing temperature reads "N/A",
    // while missing details read as empty.
    std::string temperature = field_text(entry, "temperature");
    const std::string details = field_text(entry, "details", "");
    // Equal texts are shown once. With both fields missing the cell reads "N/A".
    if (details.empty() || details == temperature) return temperature;
    if (temperature == "N/A") return details;
    // A temperature of "60 C" with details "Fan on" gives "60 C (Fan on)"; without the temperature
    // the cell would read just "Fan on".
    return temperature + " (" + details + ")";
}

void diagnostics_rows(Html& html, const Json& diagnostics) {
    // Without results the table still gets one row, so it never consists of headings alone.
    if (!diagnostics.is_object() || diagnostics.empty()) {
        html.row({"CPU Stress", "N/A", "Not scanned"});
        return;
    }
    for (const auto& [test, entry] : diagnostics.items()) {
        // Kept in a variable because the text and the choice of colour both use it, and the cell
        // only views it while the row is written.
        const std::string result = field_text(entry, "result");
        // Entry names are map keys, which the escaped copy keeps as they are.
        html.row({escape_html(test), styled(result, result_style(result)), usage_cell(entry)});
    }
}

}  // namespace

std::string hardware_tab(const ScanData& escaped) {
    const Json& hardware = map_field(escaped, "hardware");
    Html html;

    // A non-empty disk list replaces the storage text in the summary and points the reader to the
    // disk table below.
    const bool has_disks = !list_field(hardware, "disks").empty();
    // "Operational" is fixed text and not a measurement; tested results appear only under Hardware
    // Diagnostics.
    html.begin_section("Hardware Inventory")
        .begin_table({"Component", "Model", "Status"})
        .row({"CPU", field_text(hardware, "cpu"), "Operational"})
        .row({"RAM (Total)", field_text(hardware, "ram"), "Operational"})
        .row({"Storage", has_disks ? std::string("Multiple Disks") : field_text(hardware, "storage"),
              "See Details Below"})
        .row({"GPU(s)", gpu_models(hardware), "Operational"})
        .row({"Battery", field_text(hardware, "battery"), "Operational"})
        .row({"Motherboard", field_text(hardware, "motherboard"), "Operational"})
        .row({"BIOS", field_text(hardware, "bios"), "Operational"})
        .end_table()
        .end_section();

    html.begin_section("Detailed Disks").begin_table({"Device", "Mount Point", "Size", "Usage"});
    const Json& disks = list_field(hardware, "disks");
    for (const auto& disk : disks) {
        html.row({field_text(disk, "device"), field_text(disk, "mount"), field_text(disk, "size"),
                  field_text(disk, "usage")});
    }
    // The column count passed here and in the two tables below must follow their headings: four
    // for disks, three for GPUs and memory chips.
    if (disks.empty()) html.no_data_row("No disk data available for this scan", 4);
    html.end_table().end_section();

    html.begin_section("Detailed GPUs").begin_table({"Name", "VRAM", "Driver Version"});
    const Json& gpus = list_field(hardware, "gpus");
    for (const auto& gpu : gpus) {
        html.row(
            {field_text(gpu, "name"), field_text(gpu, "adapter_ram"), field_text(gpu, "driver_version")});
    }
    if (gpus.empty()) html.no_data_row("No GPU data available for this scan", 3);
    html.end_table().end_section();

    html.begin_section("Memory Chips").begin_table({"Capacity", "Speed", "Manufacturer"});
    const Json& chips = list_field(hardware, "memory_chips");
    for (const auto& chip : chips) {
        html.row({field_text(chip, "capacity"), field_text(chip, "speed"), field_text(chip, "manufacturer")});
    }
    if (chips.empty()) html.no_data_row("No memory chip data available for this scan", 3);
    html.end_table().end_section();

    html.begin_section("Hardware Diagnostics").begin_table({"Test", "Result", "Usage"});
    // Read from the top level of the scan data, not from the hardware record used elsewhere in
    // this function.
    diagnostics_rows(html, map_field(escaped, "hardware_diagnostics"));
    html.end_table().end_section();

    // The rows are fixed, so a machine without a battery still gets all five, with the fallback
    // text for each missing field.
    html.begin_section("Battery Information")
        .begin_table({"Property", "Value"})
        .field_rows(hardware, {{"Battery Status", "battery"},
                               {"Battery Health", "battery_health"},
                               {"Design Capacity", "battery_design_capacity"},
                               {"Full Charge Capacity", "battery_full_charge_capacity"},
                               {"Cycle Count", "battery_cycles"}})
        .end_table()
        .end_section();

    return html.take();
}

}  // namespace pexlo::engine::report
