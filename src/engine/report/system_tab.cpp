/*
 * Builds the system tab from the system and performance sections of an already escaped scan
 * record. The first four tables list fields of the system section as label and value. The last one
 * shows three load figures and adds a status worked out from the same text that is displayed. The
 * status helpers work on display texts, not raw numbers, so a change in how those figures are
 * formatted can change the result.
 */
#include <string>

#include "engine/report/data_tabs.h"
#include "engine/report/html.h"
#include "probe/display.h"
#include "probe/values.h"

namespace pexlo::engine::report {

using namespace probe;

namespace {

// "Good" below 50 percent, "High" from 50 on, "N/A" when the value is not a number.
std::string cpu_status(std::string_view value) {
    // Outer spaces go first and percent signs after them, so that only the number is left to
    // parse: " 45.2% " becomes "45.2" and gives "Good", while "50%" gives "High".
    const auto first = value.find_first_not_of(' ');
    // A text of spaces only has no first character to keep, and substr with npos would throw, so
    // it becomes an empty view.
    value = first == std::string_view::npos ? std::string_view{} : value.substr(first);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    while (!value.empty() && value.back() == '%') value.remove_suffix(1);
    const auto number = parse_number(value);
    if (!number || *number != *number) return "N/A";  // NaN compares with nothing
    return *number < 50 ? "Good" : "High";
}

// Looks only for the text "N/A" anywhere in the value; the number itself is not judged, so "97%"
// gives "Good".
std::string load_status(std::string_view value) {
    return value.find("N/A") != std::string_view::npos ? "N/A" : "Good";
}

}  // namespace

std::string system_tab(const ScanData& escaped) {
    const Json& system = map_field(escaped, "system");
    const Json& performance = map_field(escaped, "performance");
    Html html;

    // In each pair the first text is the label shown and the second the key looked up in the
    // section; the order of the pairs is the order of the rows.
    html.begin_section("System Information")
        .begin_table({"Property", "Value"})
        .field_rows(system, {{"OS Version", "os_version"},
                             {"Build Number", "build_number"},
                             {"OS Architecture", "os_architecture"},
                             {"Installation Date", "installation_date"},
                             {"System Uptime", "uptime"},
                             {"Current Date & Time", "current_datetime"},
                             {"Timezone", "timezone"},
                             {"Region", "region"}})
        .end_table()
        .end_section();

    html.begin_section("Hardware Manufacturer Information")
        .begin_table({"Property", "Value"})
        .field_rows(system, {{"System Manufacturer", "manufacturer"},
                             {"System Model", "model"},
                             {"SKU", "sku"},
                             {"Serial Number", "serial_number"},
                             {"Computer Name", "computer_name"},
                             {"Domain", "domain"},
                             {"Current User", "user_name"}})
        .end_table()
        .end_section();

    html.begin_section("BIOS Information")
        .begin_table({"Property", "Value"})
        .field_rows(system, {{"BIOS Manufacturer", "bios_manufacturer"},
                             {"BIOS Version", "bios_version"},
                             {"BIOS Date", "bios_date"}})
        .end_table()
        .end_section();

    html.begin_section("Hardware Summary")
        .begin_table({"Property", "Value"})
        .field_rows(system, {{"Processor", "processor"}, {"Total Memory", "total_memory"}})
        .end_table()
        .end_section();

    // Each figure is read once into a string, so the value cell and the status beside it come from
    // the same text.
    const std::string cpu = field_text(performance, "cpu_usage");
    const std::string memory = field_text(performance, "memory_usage");
    const std::string pagefile = field_text(performance, "pagefile_usage");
    html.begin_section("Performance Metrics")
        .begin_table({"Metric", "Value", "Status"})
        .row({"CPU Usage", cpu, cpu_status(cpu)})
        .row({"Memory Usage", memory, load_status(memory)})
        .row({"Page File Usage", pagefile, load_status(pagefile)})
        .end_table()
        .end_section();

    return html.take();
}

}  // namespace pexlo::engine::report
