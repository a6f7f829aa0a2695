// The three inventory tabs: drivers, software and processes, one row per collected entry.
#include "engine/report/data_tabs.h"

#include <fmt/format.h>

#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine::report {

using namespace probe;

// The total in the note and the rows come from the same list, so they agree. Values go into the
// page unchanged and must arrive escaped.
std::string drivers_tab(const ScanData& escaped) {
    const Json& drivers = list_field(escaped, "drivers");
    Html html;
    // Html does not track open elements, so the table and the section opened here have to be
    // closed below, the table first.
    html.begin_section("All Installed Drivers")
        .note(fmt::format("Total drivers: {}. Showing all drivers.", drivers.size()))
        .begin_table({"Name", "Version", "Date", "Signed", "Manufacturer"});
    for (const auto& driver : drivers) {
        // Cells only view their texts. Strings returned by field_text last until the end of this
        // statement, and row copies them into the buffer before that.
        html.row({field_text(driver, "name"), field_text(driver, "driver_version"),
                  field_text(driver, "date"), field_text(driver, "signed"),
                  field_text(driver, "manufacturer")});
    }
    // The 5 has to match the number of headings above, so a new column changes both.
    if (drivers.empty()) html.no_data_row("No driver data available for this scan", 5);
    html.end_table().end_section();
    return html.take();
}

std::string software_tab(const ScanData& escaped) {
    const Json& software = list_field(escaped, "software");
    Html html;
    html.begin_section("All Installed Software")
        .note(fmt::format("Total software: {}. Showing all software.", software.size()))
        .begin_table({"Name", "Version", "Publisher", "Install Date", "Size", "Update"});
    for (const auto& entry : software) {
        html.row({field_text(entry, "name"), field_text(entry, "version"), field_text(entry, "publisher"),
                  field_text(entry, "install_date"), field_text(entry, "size"), field_text(entry, "update")});
    }
    // Spans the six headings of this table.
    if (software.empty()) html.no_data_row("No software data available for this scan", 6);
    html.end_table().end_section();

    // This advice is fixed text and appears even when the software list is empty.
    html.begin_section("Software Updates")
        .bullet_list({"Check individual apps for updates.", "Use system update manager for OS packages."})
        .end_section();
    return html.take();
}

// Nothing is sorted here: rows follow the order of the list, so the CPU order named in the heading
// has to come from the collected data.
std::string processes_tab(const ScanData& escaped) {
    const Json& processes = list_field(escaped, "processes");
    Html html;
    html.begin_section("All Running Processes (Sorted by CPU Usage)")
        .note(fmt::format("Total processes: {}. Showing all processes.", processes.size()))
        .begin_table({"Process Name", "PID", "CPU %", "Memory MB", "Status"});
    for (const auto& process : processes) {
        html.row({field_text(process, "name"), field_text(process, "pid"), field_text(process, "cpu"),
                  field_text(process, "memory"), field_text(process, "status")});
    }
    if (processes.empty()) html.no_data_row("No process data available for this scan", 5);
    html.end_table().end_section();

    html.begin_section("Resource Hogs")
        .bullet_list({"Monitor processes with high CPU/Memory usage.",
                      "Processes are sorted by CPU usage (highest first)."})
        .end_section();
    // Moves the text out of the writer, so nothing may be added to it afterwards.
    return html.take();
}

}  // namespace pexlo::engine::report
