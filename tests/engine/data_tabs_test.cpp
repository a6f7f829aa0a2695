/*
 * Renders the report's tabs from small hand-written scans and looks for exact pieces of HTML, so a
 * change in markup, fallback words or column count shows up here. Values run from scan data
 * through escape_for_html into a tab function, which returns its HTML as text. scan() prepares
 * that input and row() writes the plain table row to search for; cells with a style or a colspan
 * are spelled out in full. One test goes through generate_html_report instead, to check the
 * finished page.
 */
#include "engine/report/data_tabs.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/report/report.h"
#include "report_test_support.h"

namespace pexlo::engine::report {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::count_of;
using testing_support::panel_html;

// Starts from the empty scan so that sections a test does not name still exist, then escapes the
// whole, because the tabs take text values as already escaped.
ScanData scan(std::initializer_list<std::pair<const char*, Json>> sections) {
    ScanData data = make_empty_scan_data();
    for (const auto& [key, value] : sections) data[key] = value;
    return escape_for_html(data);
}

// Cells are put in without escaping, so an expectation with special characters has to give them in
// their escaped form. A match covers the row from its opening to its closing tag, which also fixes
// the number and order of its cells.
std::string row(std::initializer_list<std::string_view> cells) {
    std::string out = "<tr>";
    for (const auto cell : cells) out += "<td>" + std::string(cell) + "</td>";
    return out + "</tr>";
}

TEST(DataTabsTest, EmptyScanDataShowsEveryFallback) {
    const ScanData empty = make_empty_scan_data();

    const std::string system = system_tab(empty);
    // Labels belong to the tab itself, so Current Date & Time is expected with a raw ampersand,
    // unlike one that comes from scan data.
    for (const char* label : {"OS Version",        "Build Number",  "OS Architecture",
                              "Installation Date", "System Uptime", "Current Date & Time",
                              "Timezone",          "Region",        "System Manufacturer",
                              "System Model",      "SKU",           "Serial Number",
                              "Computer Name",     "Domain",        "Current User",
                              "BIOS Manufacturer", "BIOS Version",  "BIOS Date",
                              "Processor",         "Total Memory"}) {
        EXPECT_THAT(system, HasSubstr(row({label, "N/A"}))) << label;
    }
    for (const char* metric : {"CPU Usage", "Memory Usage", "Page File Usage"}) {
        EXPECT_THAT(system, HasSubstr(row({metric, "N/A", "N/A"}))) << metric;
    }

    const std::string security = security_tab(empty);
    // The colspan has to equal the number of columns of its table; 7 matches the seven cells of
    // the adapter row in the network test further down.
    EXPECT_THAT(security,
                HasSubstr("<tr><td class=\"no-data\" colspan=\"7\">No network adapter data available for "
                          "this scan</td></tr>"));
    EXPECT_THAT(security, HasSubstr("<tr><td><strong>N/A</strong></td><td>N/A</td><td>N/A</td><td>N/A</td>"
                                    "<td style=\"font-family: monospace; font-size: 12px;\">No WiFi adapters "
                                    "detected</td></tr>"));
    EXPECT_THAT(security, HasSubstr(row({"Bytes Sent", "N/A"})));
    EXPECT_THAT(security, HasSubstr(row({"Output Errors", "N/A"})));
    EXPECT_THAT(security, HasSubstr(row({"Primary DNS Server", "N/A", "N/A"})));
    // A missing proxy setting reads as No, since this cell answers yes or no and has no unknown
    // state.
    EXPECT_THAT(security, HasSubstr(row({"Proxy Enabled", "No", "N/A"})));
    EXPECT_THAT(security, HasSubstr(row({"Internet Connectivity", "N/A", "N/A"})));
    EXPECT_THAT(security, HasSubstr(row({"Security Center", "N/A", "N/A"})));
    EXPECT_THAT(security, HasSubstr("<li>Ensure DNS settings are properly configured.</li>"));

    const std::string hardware = hardware_tab(empty);
    EXPECT_THAT(hardware, HasSubstr(row({"Storage", "N/A", "See Details Below"})));
    EXPECT_THAT(hardware, HasSubstr(row({"GPU(s)", "N/A", "Operational"})));
    // This fallback row is shown when there are no diagnostics; with real results it must be gone,
    // which the diagnostics test checks.
    EXPECT_THAT(hardware, HasSubstr(row({"CPU Stress", "N/A", "Not scanned"})));
    EXPECT_THAT(hardware, HasSubstr(row({"Cycle Count", "N/A"})));
    // Disk rows have four cells, GPU and memory rows three, and the colspans follow that.
    for (const auto& [text, columns] : {std::pair{"No disk data available for this scan", 4},
                                        {"No GPU data available for this scan", 3},
                                        {"No memory chip data available for this scan", 3}}) {
        EXPECT_THAT(hardware, HasSubstr(fmt::format("<tr><td class=\"no-data\" colspan=\"{}\">{}</td></tr>",
                                                    columns, text)));
    }

    EXPECT_THAT(drivers_tab(empty),
                HasSubstr("<p class=\"note\">Total drivers: 0. Showing all drivers.</p>"));
    EXPECT_THAT(drivers_tab(empty),
                HasSubstr("<td class=\"no-data\" colspan=\"5\">No driver data available for this "
                          "scan</td>"));
    EXPECT_THAT(software_tab(empty),
                HasSubstr("<p class=\"note\">Total software: 0. Showing all software.</p>"));
    EXPECT_THAT(software_tab(empty),
                HasSubstr("<td class=\"no-data\" colspan=\"6\">No software data available for "
                          "this scan</td>"));
    EXPECT_THAT(processes_tab(empty),
                HasSubstr("<p class=\"note\">Total processes: 0. Showing all processes.</p>"));
    EXPECT_THAT(processes_tab(empty),
                HasSubstr("<td class=\"no-data\" colspan=\"5\">No process data available for "
                          "this scan</td>"));
}

TEST(DataTabsTest, SectionHeadingsInOrder) {
    const ScanData empty = make_empty_scan_data();
    const std::vector<std::pair<std::string, std::vector<const char*>>> tabs = {
        {system_tab(empty),
         {"System Information", "Hardware Manufacturer Information", "BIOS Information", "Hardware Summary",
          "Performance Metrics"}},
        {security_tab(empty),
         {"Network Adapters", "WiFi Hardware Status & Technical Details", "Network Statistics",
          "DNS & Connectivity", "Security Scan Results", "Network & Security Advisories"}},
        {hardware_tab(empty),
         {"Hardware Inventory", "Detailed Disks", "Detailed GPUs", "Memory Chips", "Hardware Diagnostics",
          "Battery Information"}},
        {software_tab(empty), {"All Installed Software", "Software Updates"}},
        {processes_tab(empty), {"All Running Processes (Sorted by CPU Usage)", "Resource Hogs"}},
    };
    for (const auto& [html, headings] : tabs) {
        std::size_t last = 0;
        for (const char* heading : headings) {
            const auto at = html.find("<div class=\"section\">\n<h3>" + std::string(heading) + "</h3>");
            // npos is the largest std::size_t; stored in last it would make the later order checks
            // fail too, so a missing heading ends the test at once.
            ASSERT_NE(at, std::string::npos) << heading;
            EXPECT_GE(at, last) << heading;
            last = at;
        }
        // The loop proves that the listed sections exist; this count proves that there are no
        // others, including ones without a heading.
        EXPECT_EQ(count_of(html, "<div class=\"section\">"), static_cast<int>(headings.size()));
    }
}

TEST(DataTabsTest, CpuStatusReadsTheNumber) {
    // The limit is 50 and belongs to High: 49.9 is Good, 50.0 is High. Spaces and repeated percent
    // signs do not stop the number from being read, a bare 0 needs no sign, and text that is not a
    // number gives N/A.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"49.9%", "Good"}, {"50.0%", "High"}, {" 12% ", "Good"}, {"100%%", "High"},
        {"N/A", "N/A"},    {"abc%", "N/A"},   {"", "N/A"},       {"0", "Good"},
    };
    for (const auto& [value, status] : cases) {
        const std::string html = system_tab(scan({{"performance", {{"cpu_usage", value}}}}));
        EXPECT_THAT(html, HasSubstr(row({"CPU Usage", value, status}))) << value;
    }
}

TEST(DataTabsTest, MemoryAndPageFileStatus) {
    // N/A GB has a unit but no number, so its status is N/A while the text itself is shown
    // unchanged.
    const std::string html = system_tab(
        scan({{"performance", {{"memory_usage", "7.5 GB / 15.6 GB"}, {"pagefile_usage", "N/A GB"}}}}));
    EXPECT_THAT(html, HasSubstr(row({"Memory Usage", "7.5 GB / 15.6 GB", "Good"})));
    EXPECT_THAT(html, HasSubstr(row({"Page File Usage", "N/A GB", "N/A"})));
}

TEST(DataTabsTest, DiagnosticsThirdCellAndResultStyles) {
    // The entries cover the ways the third cell is put together. With temperature N/A the details
    // stand alone; with both, the details follow the temperature in parentheses; when they are
    // equal the text is written once; and with neither, or with empty details, the cell is N/A.
    const Json diagnostics = {
        {"Memory Usage Check", {{"result", "Passed"}, {"temperature", "N/A"}, {"details", "Usage: 42.0%"}}},
        {"CPU Stress Test",
         {{"result", "Info"},
          {"temperature", "Before: 45.0°C, After: 61.0°C"},
          {"details", "Baseline: 3.0%"}}},
        {"Same", {{"result", "Warning"}, {"temperature", "50.0°C"}, {"details", "50.0°C"}}},
        {"Bare", {{"result", "Error"}}},
        {"<Disk> & Co", {{"result", "Skipped"}, {"temperature", "N/A"}, {"details", ""}}},
    };
    const std::string html = hardware_tab(scan({{"hardware_diagnostics", diagnostics}}));
    // Passed, Warning and Error get green, orange and red; Info and Skipped have a plain cell with
    // no style attribute.
    EXPECT_THAT(
        html, HasSubstr("<tr><td>Memory Usage Check</td><td style=\"color: green; font-weight: bold;\">Passed"
                        "</td><td>Usage: 42.0%</td></tr>"));
    EXPECT_THAT(html, HasSubstr("<tr><td>CPU Stress Test</td><td>Info</td><td>Before: 45.0°C, After: 61.0°C "
                                "(Baseline: 3.0%)</td></tr>"));
    EXPECT_THAT(html,
                HasSubstr("<tr><td>Same</td><td style=\"color: orange; font-weight: bold;\">Warning</td>"
                          "<td>50.0°C</td></tr>"));
    EXPECT_THAT(html, HasSubstr("<tr><td>Bare</td><td style=\"color: red; font-weight: bold;\">Error</td>"
                                "<td>N/A</td></tr>"));
    // Test names are map keys, which escaping keeps; the table still writes them as text.
    EXPECT_THAT(html, HasSubstr(row({"&lt;Disk&gt; &amp; Co", "Skipped", "N/A"})));
    // The closing tag matters: the real row's name, CPU Stress Test, also begins with CPU Stress,
    // and without the tag it would match.
    EXPECT_THAT(html, Not(HasSubstr("CPU Stress</td>")));
}

TEST(DataTabsTest, InventoryJoinsGpuNamesOrFallsBackToTheGpuText) {
    EXPECT_THAT(
        hardware_tab(scan({{"hardware", {{"gpus", {{{"name", "A"}}, {{"name", "B"}}}}, {"gpu", "X"}}}})),
        HasSubstr(row({"GPU(s)", "A, B", "Operational"})));
    EXPECT_THAT(hardware_tab(scan({{"hardware", {{"gpus", Json::array()}, {"gpu", "Integrated GPU"}}}})),
                HasSubstr(row({"GPU(s)", "Integrated GPU", "Operational"})));
    // A name that is present but null is written as None, which counts as a name and so does not
    // fall back to N/A.
    EXPECT_THAT(hardware_tab(scan({{"hardware", {{"gpus", {{{"name", nullptr}}}}}}})),
                HasSubstr(row({"GPU(s)", "None", "Operational"})));
    // Here the list is not empty but its joined text is, and that is enough to fall back.
    EXPECT_THAT(hardware_tab(scan({{"hardware", {{"gpus", {{{"name", ""}}}}, {"gpu", "Integrated GPU"}}}})),
                HasSubstr(row({"GPU(s)", "Integrated GPU", "Operational"})));
}

TEST(DataTabsTest, HardwareRowsFromTheLists) {
    // Missing keys and null values end differently: the second disk lacks a mount and gets N/A,
    // while the null driver_version and manufacturer are written as None.
    const Json hardware = {
        {"cpu", "Imagined CPU 7"},
        {"storage", "ignored when disks exist"},
        {"disks",
         {{{"device", "/dev/nvme0n1p2"}, {"mount", "/"}, {"size", "476 GB"}, {"usage", "41.3% Full"}},
          {{"device", "Disk 1"}, {"size", "954 GB"}, {"usage", "N/A"}}}},
        {"gpus", {{{"name", "iGPU"}, {"adapter_ram", "512 MB"}, {"driver_version", nullptr}}}},
        {"memory_chips", {{{"capacity", "8 GB"}, {"speed", "3200 MHz"}, {"manufacturer", nullptr}}}},
        {"battery_cycles", 42},
    };
    const std::string html = hardware_tab(scan({{"hardware", hardware}}));
    // With these two disks listed, the summary row says Multiple Disks and the storage text is not
    // shown.
    EXPECT_THAT(html, HasSubstr(row({"Storage", "Multiple Disks", "See Details Below"})));
    EXPECT_THAT(html, HasSubstr(row({"/dev/nvme0n1p2", "/", "476 GB", "41.3% Full"})));
    EXPECT_THAT(html, HasSubstr(row({"Disk 1", "N/A", "954 GB", "N/A"})));
    EXPECT_THAT(html, HasSubstr(row({"iGPU", "512 MB", "None"})));
    EXPECT_THAT(html, HasSubstr(row({"8 GB", "3200 MHz", "None"})));
    EXPECT_THAT(html, HasSubstr(row({"Cycle Count", "42"})));
}

TEST(DataTabsTest, InventoryTabsWriteValuesInTheirTextForms) {
    // The records mix booleans, nulls, integers and fractions, and each has its own text form:
    // true becomes True, null becomes None, 300 stays 300 and 12.0 keeps its decimal.
    const ScanData data = scan({
        {"drivers",
         {{{"name", "Wi-Fi"},
           {"driver_version", "1.2"},
           {"date", "2024-01-15"},
           {"signed", true},
           {"manufacturer", "M"}},
          {{"name", "Old"},
           {"driver_version", nullptr},
           {"date", "N/A"},
           {"signed", false},
           {"manufacturer", "M"}},
          {{"name", "Unknown"},
           {"driver_version", "1"},
           {"date", "N/A"},
           {"signed", nullptr},
           {"manufacturer", "M"}}}},
        {"software",
         {{{"name", "Tom & Jerry's"},
           {"version", "1.0"},
           {"publisher", "P"},
           {"install_date", "20240101"},
           {"size", "2.0 MB"},
           {"update", "N/A"}},
          {{"name", "pkg"}, {"version", "2.3"}, {"publisher", "Package Manager"}, {"install_date", "N/A"}}}},
        {"processes",
         {{{"name", "busy"}, {"pid", 4242}, {"cpu", 12.0}, {"memory", 300}, {"status", "Normal"}},
          {{"name", "idle"}, {"pid", 1}, {"cpu", 0.0}, {"memory", 1.5}, {"status", "Normal"}}}},
    });
    const std::string drivers = drivers_tab(data);
    EXPECT_THAT(drivers, HasSubstr("<p class=\"note\">Total drivers: 3. Showing all drivers.</p>"));
    EXPECT_THAT(drivers, HasSubstr(row({"Wi-Fi", "1.2", "2024-01-15", "True", "M"})));
    EXPECT_THAT(drivers, HasSubstr(row({"Old", "None", "N/A", "False", "M"})));
    EXPECT_THAT(drivers, HasSubstr(row({"Unknown", "1", "N/A", "None", "M"})));

    const std::string software = software_tab(data);
    EXPECT_THAT(software, HasSubstr("Total software: 2. Showing all software."));
    // scan() has escaped the name once already; a second pass in the tab would escape the
    // ampersand of the first escape again and break this match.
    EXPECT_THAT(software,
                HasSubstr(row({"Tom &amp; Jerry&#x27;s", "1.0", "P", "20240101", "2.0 MB", "N/A"})));
    // size and update are absent from this record, so both cells fall back, while the stored N/A
    // date passes through as text.
    EXPECT_THAT(software, HasSubstr(row({"pkg", "2.3", "Package Manager", "N/A", "N/A", "N/A"})));

    const std::string processes = processes_tab(data);
    EXPECT_THAT(processes, HasSubstr("Total processes: 2. Showing all processes."));
    // Joining the two rows with a newline pins their order as well: busy comes first, as in the
    // data.
    EXPECT_THAT(processes, HasSubstr(row({"busy", "4242", "12.0", "300", "Normal"}) + "\n" +
                                     row({"idle", "1", "0.0", "1.5", "Normal"})));
}

TEST(DataTabsTest, SoftwareAmpersandIsEscapedInTheFile) {
    ScanData data = make_empty_scan_data();
    data["software"] = {{{"name", "Fish & Chips"}}};
    // The data is passed raw: the software tab does not escape the name itself, so
    // generate_html_report has to do it before the tab is built.
    const std::string html = generate_html_report(data);
    EXPECT_THAT(panel_html(html, "software"), HasSubstr("<td>Fish &amp; Chips</td>"));
    // Searched in the whole page, not the panel alone, so an unescaped copy anywhere else also
    // fails the test.
    EXPECT_THAT(html, Not(HasSubstr("Fish & Chips")));
}

TEST(DataTabsTest, NetworkAndSecurityRows) {
    // The adapter record lacks two of the seven fields, so the second and last cells are N/A. The
    // empty object in the WiFi adapters is listed as Unknown with N/A for each detail, not
    // skipped.
    const Json network = {
        {"network_adapters",
         {{{"name", "Wi-Fi"},
           {"type", "WiFi"},
           {"mac_address", "02:00:5E:10:00:01"},
           {"status", "Connected"},
           {"status_details", "Adapter is connected and operational"}}}},
        {"wifi_status",
         {{"status", "Connected"},
          {"ssid", "HomeNet"},
          {"signal_strength", "88%"},
          {"connection_speed", "866.7 Mbps"},
          {"adapters",
           {{{"name", "Wi-Fi"},
             {"manufacturer", "Imagined Radio"},
             {"status", "Connected"},
             {"driver_status", "Installed"}},
            Json::object()}}}},
        {"network_statistics", {{"bytes_sent", "1.25 GB"}, {"errors_in", "1,024"}}},
        {"dns_settings",
         {{"primary_dns", "192.0.2.53"},
          {"status", "Working"},
          {"all_dns_servers", "192.0.2.53, 192.0.2.54"}}},
        {"proxy_settings", {{"enabled", true}, {"server", "192.0.2.8:8080"}}},
        {"internet_connectivity", {{"status", "Connected"}, {"details", "Ping OK"}}},
    };
    const Json security = {{"firewall", {{"status", "Enabled"}, {"details", "All profiles on"}}},
                           {"uac", {{"status", "Disabled"}}}};
    // A Linux scan: the row names what it checked, and the Windows features are left out.
    const Json linux_security = {
        {"antivirus", {{"status", "Enabled"}, {"details", "AppArmor"}, {"label", "Program Confinement"}}},
        {"uac", {{"status", "Not applicable"}, {"details", "A Windows feature"}}}};
    // The label entry replaces the usual Antivirus in the first cell, and the status Not
    // applicable removes the whole row instead of showing it.
    const auto linux_html = security_tab(scan({{"security", linux_security}}));
    EXPECT_THAT(linux_html, HasSubstr(row({"Program Confinement", "Enabled", "AppArmor"})));
    EXPECT_THAT(linux_html, Not(HasSubstr("<td>UAC</td>")));
    const std::string html = security_tab(scan({{"network", network}, {"security", security}}));
    EXPECT_THAT(html, HasSubstr(row({"Wi-Fi", "N/A", "WiFi", "02:00:5E:10:00:01", "Connected",
                                     "Adapter is connected and operational", "N/A"})));
    EXPECT_THAT(
        html,
        HasSubstr("<tr><td><strong>Connected</strong></td><td>HomeNet</td><td>88%</td><td>866.7 Mbps</td>"
                  "<td style=\"font-family: monospace; font-size: 12px;\">1. Wi-Fi<br>   Manufacturer: "
                  "Imagined Radio<br>   Status: Connected<br>   Driver: Installed<br>2. Unknown<br>   "
                  "Manufacturer: N/A<br>   Status: N/A<br>   Driver: N/A</td></tr>"));
    EXPECT_THAT(html, HasSubstr(row({"Bytes Sent", "1.25 GB"})));
    EXPECT_THAT(html, HasSubstr(row({"Input Errors", "1,024"})));
    EXPECT_THAT(html, HasSubstr(row({"Bytes Received", "N/A"})));
    EXPECT_THAT(html, HasSubstr(row({"Primary DNS Server", "192.0.2.53", "Working"})));
    EXPECT_THAT(html, HasSubstr(row({"All DNS Servers", "192.0.2.53, 192.0.2.54", "N/A"})));
    EXPECT_THAT(html, HasSubstr(row({"Proxy Enabled", "Yes", "N/A"})));
    EXPECT_THAT(html, HasSubstr(row({"Proxy Server", "192.0.2.8:8080", "N/A"})));
    EXPECT_THAT(html, HasSubstr(row({"Internet Connectivity", "Connected", "Ping OK"})));
    EXPECT_THAT(html, HasSubstr(row({"Firewall", "Enabled", "All profiles on"})));
    EXPECT_THAT(html, HasSubstr(row({"UAC", "Disabled", "N/A"})));
    // This scan has no antivirus entry; a missing entry is shown as a row of fallbacks, unlike one
    // marked Not applicable.
    EXPECT_THAT(html, HasSubstr(row({"Antivirus", "N/A", "N/A"})));

    // The setting counts as enabled when it is the boolean true; the text yes is not, so it gives
    // No.
    EXPECT_THAT(security_tab(scan({{"network", {{"proxy_settings", {{"enabled", "yes"}}}}}})),
                HasSubstr(row({"Proxy Enabled", "No", "N/A"})));
}

}  // namespace
}  // namespace pexlo::engine::report
