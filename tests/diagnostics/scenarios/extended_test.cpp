// The scenario console program's further checks on recorded machines: the full system scan of a healthy
// machine and of one with problems, the checks it is made of, and the menu.
#include "diagnostics/scenarios/extended.h"

#include <gtest/gtest.h>

#include <ctime>
#include <sstream>

#include "app/constants.h"
#include "scenario_run.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using test::ScenarioRun;

// Runs the scan, the single checks and the menu against JSON descriptions of imagined machines and
// compares the printed text, the written files and the returned items with fixed wording.
// healthy_machine() is the base; troubled_machine() and the tests alter its result before handing
// it to a ScenarioRun, whose call returns what was printed and whose details() returns a written
// file's text. Two scans in one ScenarioRun share its folder, so the second finds the report the
// first left. The speed-test client lies outside the recorded machine and is set separately. The
// zero pace here spares the scan's pauses between steps.
const FullScanPace NO_WAIT{std::chrono::milliseconds(0)};

// Builds one recorded command: the text by which it is recognised, its output and its exit code.
// Empty output with code 0 means the query ran and found nothing, while the same output with code
// 1 means it failed; the checks must report these two differently. A timeout or error text has no
// parameter here, so those records are written out by hand.
ordered_json answer(ordered_json contains, ordered_json out, int exit_code = 0) {
    return {{"contains", std::move(contains)}, {"stdout", std::move(out)}, {"exit_code", exit_code}};
}

// Builds the registry values of one installed program. SystemComponent is left out when it is 0,
// so an ordinary entry has no such value at all, and only an entry passed 1 tests the rule that
// system components are not counted.
ordered_json uninstall_entry(const std::string& name, const std::string& version, int system_component = 0) {
    ordered_json values = {{"DisplayName", name}, {"DisplayVersion", version}};
    if (system_component != 0) values["SystemComponent"] = system_component;
    return {{"values", values}};
}

// The per-machine list of installed programs. The entries placed below it and below the per-user
// list share one program name on purpose, so that merging the two lists is tested.
const std::string UNINSTALL = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The parent keys of the pending-restart markers: readable, so that their absence is evidence.
const std::string AUTO_UPDATE = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update";
// Both parent keys exist with no values on the healthy machine. Dropping one from the record would
// make the absence of a restart marker unproven, and "No restart pending" could then no longer be
// expected.
const std::string SERVICING = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";

// A speed-test client that measures at once, installed while alive.
class ScopedSpeedTest {
  public:
    // The client is held outside any ScenarioRun, so it must be set before the scan starts and
    // stay set until it ends. The rates are in bits per second: 94.5e6 is printed as 94.50 Mbps
    // and 21.25e6 as 21.25 Mbps.
    ScopedSpeedTest() { set_speed_test_client({[] { return 94.5e6; }, [] { return 21.25e6; }, [] { return 12.0; }}); }
    // Puts an empty client back rather than the previous one. Tests without this guard rely on
    // that, since they expect the network speed to be "Not checked".
    ~ScopedSpeedTest() { set_speed_test_client({}); }
};
// The per-user counterpart of UNINSTALL. It is read after the per-machine key, so for a program
// listed in both the version found here is the one kept.
const std::string USER_UNINSTALL = "HKCU\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// An imagined desktop where everything is fine.
ordered_json healthy_machine() {
    // Taken at the moment of the call, because the uptime is measured against the real clock. A
    // boot time 7200 seconds back gives "2.0 hours"; a fixed timestamp would grow older with every
    // run.
    const auto now = static_cast<double>(std::time(nullptr));
    // Several values are chosen to meet in one result. The System log has 25 + 15 = 40 errors and
    // nothing critical, which still rates OK. The temperature 3182 is in tenths of a kelvin: 318.2
    // - 273.15 is about 45 °C. Of four registry programs, one is a system component and two share
    // a name, which leaves 2. Memory used and available add up to the total, and used is 41.3 % of
    // it.
    return {
        {"os", "windows"},
        {"directories", {{"C:\\Windows\\Minidump", ordered_json::array()}}},
        {"commands",
         {answer("ping -n 2", "Reply from 192.0.2.1: bytes=32 time=14ms TTL=117"),
          answer("ConfigManagerErrorCode -ne 0", ""),
          answer("Get-MpComputerStatus", "AMServiceEnabled AntivirusEnabled RealTimeProtectionEnabled\r\n---\r\nTrue True True"),
          answer("Get-NetFirewallProfile", "Name    Enabled\r\nDomain  True\r\nPrivate True\r\nPublic  True"),
          answer("FriendlyName, OperationalStatus", "FriendlyName          OperationalStatus\r\nImagined SSD 512 GB  OK"),
          answer("MSAcpi_ThermalZoneTemperature", R"([{"InstanceName":"TZ0","CurrentTemperature":3182}])"),
          answer("LogName='System'",
                 R"([{"Source":"disk","Level":2,"Count":25,"Id":153,"Last":"2026-12-13 19:40"},
                     {"Source":"Application Popup","Level":2,"Count":15,"Id":26,"Last":"2026-12-12 16:02"}])"),
          answer("LogName='Application'", ""),
          answer("Get-HotFix", "01.12.2026 00:00:00"),
          answer("Win32_StartupCommand", "Name          Command                 Location\r\nImagined Sync C:\\Sync\\sync.exe      HKU\\...\\Run")}},
        {"registry",
         {{AUTO_UPDATE, {{"values", ordered_json::object()}}},
          {SERVICING, {{"values", ordered_json::object()}}},
          {UNINSTALL + "\\Notes", uninstall_entry("Imagined Notes", "3.2")},
          {UNINSTALL + "\\Driver", uninstall_entry("Imagined Driver Helper", "1.0", 1)},
          {USER_UNINSTALL + "\\Notes", uninstall_entry("Imagined Notes", "3.10")},
          {USER_UNINSTALL + "\\Photo", uninstall_entry("Imagined Photo Studio", "24.3")}}},
        {"metrics",
         {{"name", "recorded metrics"},
          {"cpu_percent", 12.5},
          {"virtual_memory", {{"total", 17179869184LL}, {"available", 10084886528LL}, {"used", 7094982656LL}, {"percent", 41.3}}},
          {"disk_usage", {{"C:\\", {{"total", 1000}, {"used", 550}, {"free", 450}, {"percent", 55.0}}}}},
          {"sensors_battery", {{"percent", 76.0}, {"power_plugged", true}, {"seconds_left", "unlimited"}}},
          {"boot_time", now - 7200}}},
    };
}

// An imagined notebook with a problem in every corner.
ordered_json troubled_machine() {
    auto machine = healthy_machine();
    // Read again rather than taken from the healthy record, whose boot time has already been
    // turned into an uptime of two hours.
    const auto now = static_cast<double>(std::time(nullptr));
    // Three files, but the expected report speaks of 2 minidumps: MEMORY.DMP is there to show that
    // it is not counted.
    machine["directories"]["C:\\Windows\\Minidump"] = {"121426-10125-01.dmp", "121226-9984-01.dmp", "MEMORY.DMP"};
    // Replaces the whole list, so no healthy answer is left to match by accident, and keeps the
    // same order so that an index means the same query in both machines. The ping ends with code 0
    // although its text says the host is unreachable, so the exit code alone cannot decide
    // connectivity. The temperature 3632 is 363.2 - 273.15, about 90 °C.
    machine["commands"] = {
        answer("ping -n 2", "Reply from 192.0.2.1: Destination host unreachable."),
        answer("ConfigManagerErrorCode -ne 0",
               R"([{"Name":"Imagined Reader","PNPDeviceID":"USB\\VID_0000","ConfigManagerErrorCode":28},
                   {"Name":"Imagined Card","PNPDeviceID":"PCI\\DEV_0001","ConfigManagerErrorCode":10}])"),
        answer("Get-MpComputerStatus", "AMServiceEnabled AntivirusEnabled RealTimeProtectionEnabled\r\nFalse False False"),
        answer("Get-NetFirewallProfile", "", 1),
        answer("FriendlyName, OperationalStatus", "FriendlyName          OperationalStatus\r\nImagined HDD 1 TB    Degraded"),
        answer("MSAcpi_ThermalZoneTemperature", R"([{"InstanceName":"TZ0","CurrentTemperature":3632}])"),
        answer("LogName='System'",
               R"([{"Source":"Microsoft-Windows-Kernel-Power","Level":1,"Count":3,"Id":41,"Last":"2026-12-13 08:14"},
                   {"Source":"disk","Level":2,"Count":7,"Id":153,"Last":"2026-12-12 19:40"}])"),
        {{"contains", "LogName='Application'"}, {"timeout", true}},
        answer("Get-HotFix", "", 1),
        answer("Win32_StartupCommand", "", 1),
    };
    // The marker is the existence of the key, which is why it has no values. It lies below the
    // Auto Update parent that is already readable on the healthy machine.
    machine["registry"]["HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired"] =
        {{"values", ordered_json::object()}};
    // The outer braces make an array with one window in it. The report names the process,
    // sheets.exe, not the window title.
    machine["hung_windows"] = {{{"pid", 4812}, {"title", "Quarterly figures"}, {"process_name", "sheets.exe"}}};
    // Only the percentages change; the byte counts of the healthy machine remain and no longer
    // agree with them. The expected lines therefore hold only as long as the checks take the
    // recorded percentage instead of computing their own. Memory is set to exactly 80.0 because
    // two checks draw the line differently there.
    auto& metrics = machine["metrics"];
    metrics["cpu_percent"] = 93.5;
    metrics["virtual_memory"]["percent"] = 80.0;
    metrics["disk_usage"]["C:\\"]["percent"] = 95.1;
    metrics["sensors_battery"] = {{"percent", 15.0}, {"power_plugged", false}, {"seconds_left", 2700}};
    // 1210 seconds back, that is 20 minutes and 10 seconds. The extra ten seconds keep the value
    // off the exact minute, so the time the test itself takes does not change "20 minutes ago".
    metrics["boot_time"] = now - 20 * 60 - 10;
    return machine;
}

// Ends every item with a newline, the last one included, as the report file does. The result can
// therefore be compared with a whole file or, through starts_with, with complete leading lines of
// one.
std::string lines(std::initializer_list<std::string> items) {
    std::string text;
    for (const auto& item : items) text += item + "\n";
    return text;
}

// Compares the complete report, so an added, missing or reordered line fails the test. The list
// ends with the startup programs: the HTML step has no earlier report to render in a new folder
// and adds no line of its own.
TEST(FullSystemScan, AHealthyMachineRatesEverythingOk) {
    ScopedSpeedTest speed;
    ScenarioRun run(healthy_machine());
    const auto printed = run([] { diagnose_full_system(NO_WAIT); });

    // The expected text is written out in the order of the scan's steps. Some steps give several
    // lines, as the five resource samples do, so the number of lines is not the number of steps.
    const auto expected = lines({
        "Blue Screen: OK - No minidump files found. No recent BSODs detected.",
        "CPU Usage: OK - Usage: 12.5%.",
        "Memory Usage: OK - Usage: 41.3%.",
        "Disk Usage: OK - Usage: 55.0%.",
        "Internet Connectivity: OK - Internet connectivity is working.",
        "Drivers: OK - No driver errors detected.",
        "Boot Time: OK - System has been running for 2.0 hours.",
        "Battery: OK - Battery: 76%.",
        "Hung Processes: OK - No hung processes found.",
        "Antivirus/Defender: OK - Windows Defender is enabled.",
        "Firewall: OK - Firewall is enabled.",
        "Windows Update: OK - No restart pending for updates. Check Settings for newly available updates.",
        "Disk Health: OK - All disks report OK status.",
        "Memory (RAM): OK - Usage is 41.3%.",
        "CPU: OK - Usage is 12.5%.",
        "Installed Software: OK - 2 installed programs found. Review for outdated or unknown programs.",
        "Temperature & Health: OK - CPU temperature is normal.",
        "Temperature & Health: OK - Imagined SSD 512 GB  OK",
        "Temperature & Health: OK - All disks report OK status.",
        "Network Speed: OK - Download Speed: 94.50 Mbps",
        "Network Speed: OK - Upload Speed: 21.25 Mbps",
        "Event Log: OK - System log: 0 critical, 40 error event(s) in the last 7 days.",
        "Event Log: OK - Application log: 0 critical, 0 error event(s) in the last 7 days.",
        "Update Status: OK - No pending updates detected (no restart required).",
        "Resource History: OK - Sample 1: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
        "Resource History: OK - Sample 2: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
        "Resource History: OK - Sample 3: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
        "Resource History: OK - Sample 4: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
        "Resource History: OK - Sample 5: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
        "Startup Impact: OK - Startup Programs:",
    });
    // The saved file and the printed report must hold the same text; the console only adds the
    // heading before it and the summary after it.
    EXPECT_EQ(run.details("full_report.txt"), expected);
    EXPECT_NE(printed.find("\n--- Full System Report ---\n" + expected), std::string::npos) << printed;
    EXPECT_NE(printed.find("\nSummary:\nNo major problems found. Your system appears healthy!\nRecommendations: Keep your "
                           "system updated"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(printed.ends_with("\nReport saved to full_report.txt.\n"));
    // The progress line of each step, redrawn in place, and the step's wait.
    EXPECT_NE(printed.find("[==----------------------------] 1/17 Scanning system...\r"), std::string::npos);
    // Both bars are 30 cells wide. Step 1 of 17 would fill 30 / 17, about 1.76 cells, and shows
    // two; the last step fills the bar completely. The closing carriage return, without a newline,
    // lets the next step draw over this one.
    EXPECT_NE(printed.find("[==============================] 17/17 Generating HTML report...\r"), std::string::npos);
    // The last progress line is blanked with 80 spaces before the heading is printed, since
    // otherwise its end would stay visible on the console.
    EXPECT_NE(printed.find(std::string(80, ' ') + "\r\n--- Full System Report ---"), std::string::npos);
}

// A report that could not be written is never announced as saved; the warning names the user's file.
TEST(FullSystemScan, AFailedSaveIsToldAndNotCalledSaved) {
    ScenarioRun run(healthy_machine());
    // A folder takes the place of the report file, so writing the report must fail. The folder
    // inside it keeps it from being empty, so it cannot be cleared away by a simple remove either.
    std::filesystem::create_directories(run.folder() / "full_report.txt" / "in-the-way");
    const auto printed = run([] { diagnose_full_system(NO_WAIT); });

    const auto warning = printed.find("\nWarning: Could not save full_report.txt: cannot write full_report.txt: ");
    EXPECT_NE(warning, std::string::npos) << printed;
    // The warning has to come before the summary, while the last line of the output repeats that
    // nothing was saved. The scan still finishes and shows its results.
    EXPECT_LT(warning, printed.find("\nSummary:\n")) << printed;
    // The message must name the file the user knows, not an intermediate file with another ending.
    EXPECT_EQ(printed.find(".tmp"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Report saved"), std::string::npos) << printed;
    EXPECT_TRUE(printed.ends_with("\nReport not saved: full_report.txt could not be written.\n")) << printed;
    // The failed attempt must leave what was already at that path untouched.
    EXPECT_TRUE(std::filesystem::is_directory(run.folder() / "full_report.txt" / "in-the-way"));
}

TEST(FullSystemScan, ABootTimeLaterThanTheClockIsToldAsSuchNotAsNegativeUptime) {
    auto machine = healthy_machine();
    // 2.3 hours ahead is 8280 seconds, or 138 minutes. It is far enough in the future that the
    // seconds spent in the test cannot turn it into a past boot time.
    machine["metrics"]["boot_time"] = static_cast<double>(std::time(nullptr)) + 2.3 * 3600;
    ScenarioRun run(machine);
    run([] { diagnose_full_system(NO_WAIT); });
    const auto report = run.details("full_report.txt");
    EXPECT_NE(report.find("\nBoot Time: Unknown - The boot time is later than the system clock; the uptime is unknown.\n"),
              std::string::npos)
        << report;
    // Recent boots are written as "(20 minutes ago)", so a negative uptime let through would show
    // up as an opening bracket followed by a minus sign.
    EXPECT_EQ(report.find("(-"), std::string::npos) << report;
}

// Scans twice in the same folder. The HTML step belongs to the scan but reads the report already
// on disk, and the new report is written only after all steps. The first scan therefore produces
// no page, and the page made by the second shows the first scan's lines.
TEST(FullSystemScan, AMachineWithProblemsListsThemAndTheSecondScanRendersTheFirst) {
    ScenarioRun run(troubled_machine());
    run([] { diagnose_full_system(NO_WAIT); });
    // Kept now because the second scan overwrites the file, and the page is compared with this
    // earlier text at the end.
    const auto first = run.details("full_report.txt");
    EXPECT_FALSE(std::filesystem::exists(run.folder() / "reports" / "full_report.html"))
        << "the first scan has no earlier report to render";

    const auto printed = run([] { diagnose_full_system(NO_WAIT); });
    const auto report = run.details("full_report.txt");
    // Only the leading lines are fixed here; the samples, the startup line and the HTML line that
    // follow are left to other expectations. No speed-test client is set in this test, so the
    // network speed is "Not checked". Memory at 80.0 % appears twice with different ratings: OK as
    // "Memory Usage", "Needs Attention" as "Memory (RAM)".
    const auto expected_start = lines({
        "Blue Screen: Needs Attention - 2 minidump files found. Recent BSODs detected.",
        "CPU Usage: Needs Attention - High CPU usage: 93.5%.",
        "Memory Usage: OK - Usage: 80.0%.",
        "Disk Usage: Needs Attention - Disk nearly full: 95.1%.",
        "Internet Connectivity: Needs Attention - No internet connectivity detected.",
        "Drivers: Needs Attention - 2 problematic device(s) found. Check Device Manager.",
        "Boot Time: OK - System booted recently (20 minutes ago).",
        "Battery: Needs Attention - Low battery: 15%.",
        "Hung Processes: Needs Attention - Hung processes detected: sheets.exe.",
        "Antivirus/Defender: Needs Attention - Windows Defender is disabled. Enable it or install another antivirus.",
        "Firewall: Not checked: PowerShell exited with code 1 - Run as administrator to let this check run.",
        "Windows Update: Needs Attention - Restart pending to finish installing updates (Windows Update).",
        "Disk Health: Needs Attention - One or more disks may have issues: Imagined HDD 1 TB (Degraded). Check output.",
        "Memory (RAM): Needs Attention - High usage: 80.0%. Consider upgrading or closing apps.",
        "CPU: Needs Attention - High usage: 93.5%.",
        "Installed Software: OK - 2 installed programs found. Review for outdated or unknown programs.",
        "Temperature & Health: Needs Attention - Warning: High CPU temperature detected!",
        "Temperature & Health: Needs Attention - Warning: One or more disks may have issues: Imagined HDD 1 TB (Degraded).",
        "Network Speed: Not checked: network speed (the speed-test client is not installed or no speed-test server is "
        "configured) - Set PEXLO_SPEED_TEST_URL or speed_test_url in server_config.json.",
        "Event Log: Needs Attention - System log: 3 critical, 7 error event(s) in the last 7 days.",
        "Event Log: Not checked: Application log: query timed out - Run the diagnosis again when the system is less busy.",
        "Update Status: Needs Attention - You have updates pending a restart (Windows Update). Restart your computer to "
        "finish installing them.",
    });
    EXPECT_TRUE(report.starts_with(expected_start)) << report;
    EXPECT_NE(report.find("Startup Impact: Not checked: startup programs (PowerShell exited with code 1) - Run as administrator "
                          "to let this check run.\n"),
              std::string::npos)
        << report;
    // The path is put together by the filesystem library because the message shows it with the
    // platform's own separator, a backslash on Windows and a slash elsewhere.
    EXPECT_TRUE(report.ends_with("HTML Report: OK - HTML report generated: " +
                                 (std::filesystem::path("reports") / "full_report.html").string() + "\n"))
        << report;
    // 16 is the number of "Needs Attention" lines in the expected start above. The firewall, the
    // network speed, the Application log and the startup programs were not checked and do not add
    // to it; counting them would give 20.
    EXPECT_NE(printed.find("\nSummary:\n16 issue(s) found. Please review the following recommendations:\n1. Blue Screen: 2 "
                           "minidump files found. Recent BSODs detected.\n2. CPU Usage: High CPU usage: 93.5%.\n"),
              std::string::npos)
        << printed;

    // The second scan rendered the first one's text, one escaped item per line, coloured by its status.
    const auto html = run.details("reports/full_report.html");
    // The version comes from the application's constant, so a new release does not break the
    // comparison. Red stands for "Needs Attention" here, and the lines below show green for OK and
    // gray for what was not checked.
    EXPECT_TRUE(html.starts_with("<html><head><meta charset=\"utf-8\"><title>PC Diagnostic Report</title></head><body>\n<h2>PC Diagnostic "
                                 "Report</h2>\n<p>Generated by VORQUIL PEXLO " + std::string(app::APP_VERSION) +
                                 "</p>\n<ul>\n<li style=\"color:red\">Blue Screen: Needs Attention - 2 minidump"))
        << html;
    EXPECT_NE(html.find("<li style=\"color:green\">Memory Usage: OK - Usage: 80.0%.</li>"), std::string::npos);
    EXPECT_NE(html.find("<li style=\"color:gray\">Firewall: Not checked: PowerShell exited with code 1 - "), std::string::npos);
    EXPECT_NE(html.find("<li style=\"color:gray\">Network Speed: Not checked: network speed (the speed-test client is not "
                        "installed"),
              std::string::npos);
    EXPECT_TRUE(html.ends_with("</ul></body></html>"));
    std::size_t items = 0;
    // Counts the opening tags. The search text includes the space before the style attribute, and
    // starting one character further on each time finds every tag once.
    for (std::size_t at = html.find("<li "); at != std::string::npos; at = html.find("<li ", at + 1)) ++items;
    std::size_t first_lines = 0;
    // The comparison yields 0 or 1, so the sum is the number of newlines, which equals the number
    // of report lines because each line ends with one.
    for (const char c : first) first_lines += c == '\n';
    // Compared with the first report on purpose: the second has an extra line for the generated
    // page, so a page rendered from it would have more items.
    EXPECT_EQ(items, first_lines);
}

// One bad item among good ones is named and rated: a failing disk beside an OK one, one firewall profile
// off, Defender's antivirus or real-time protection off while its service runs.
TEST(FullSystemScan, EachDiskFirewallProfileAndDefenderSwitchIsJudgedOnItsOwn) {
    // The outputs also vary in form: some have a row of dashes under the header, a blank first
    // line or padded columns, and none of these may be taken for a disk or a profile. "Imagined
    // HDD 2 TB" and "Predictive Failure" both contain single spaces, so splitting at every space
    // would break both the name and the status. The last text of a case is the all-clear sentence
    // that must not appear alongside the problem.
    const struct {
        const char* name;
        const char* contains;
        std::string out;
        std::vector<std::string> items;  // report lines that must appear
        std::string not_in_report;
    } cases[] = {
        {"an OK SSD beside a failing HDD", "FriendlyName, OperationalStatus",
         "FriendlyName          OperationalStatus\r\n------------          -----------------\r\n"
         "Imagined SSD 512 GB   OK\r\nImagined HDD 2 TB     Predictive Failure\r\n",
         {"Disk Health: Needs Attention - One or more disks may have issues: Imagined HDD 2 TB (Predictive Failure). Check "
          "output.",
          "Temperature & Health: Needs Attention - Warning: One or more disks may have issues: Imagined HDD 2 TB "
          "(Predictive Failure)."},
         "All disks report OK status."},
        {"the Public profile off", "Get-NetFirewallProfile",
         "\r\nName    Enabled\r\n----    -------\r\nDomain     True\r\nPrivate    True\r\nPublic    False\r\n",
         {"Firewall: Needs Attention - Firewall is off for the Public profile. Enable Windows Firewall for every profile."},
         "Firewall is enabled."},
        {"every profile off", "Get-NetFirewallProfile", "Name    Enabled\r\nDomain  False\r\nPrivate False\r\nPublic  False",
         {"Firewall: Needs Attention - Firewall is disabled. Enable Windows Firewall."}, "Firewall is enabled."},
        {"antivirus off while the service runs", "Get-MpComputerStatus",
         "AMServiceEnabled AntivirusEnabled RealTimeProtectionEnabled\r\n---------------- ---------------- "
         "-------------------------\r\n            True            False                     False\r\n",
         {"Antivirus/Defender: Needs Attention - Windows Defender is disabled. Enable it or install another antivirus."},
         "Windows Defender is enabled."},
        {"real-time protection off", "Get-MpComputerStatus",
         "AMServiceEnabled AntivirusEnabled RealTimeProtectionEnabled\r\n---\r\nTrue True False",
         {"Antivirus/Defender: Needs Attention - Windows Defender real-time protection is off. Turn it on in Windows "
          "Security."},
         "Windows Defender is enabled."},
    };
    for (const auto& c : cases) {
        auto machine = healthy_machine();
        // The healthy answer to the same query stays in the list. The altered one is put in front
        // because the first matching answer is used; appended at the end it would have no effect.
        machine["commands"].insert(machine["commands"].begin(), answer(c.contains, c.out));
        ScenarioRun run(machine);
        const auto printed = run([] { diagnose_full_system(NO_WAIT); });
        const auto report = run.details("full_report.txt");
        // The newlines on both sides demand a complete line, so extra text after the expected
        // wording is noticed. This works because none of these items is the first line of the
        // report.
        for (const auto& item : c.items) EXPECT_NE(report.find("\n" + item + "\n"), std::string::npos) << c.name << "\n" << report;
        EXPECT_EQ(report.find(c.not_in_report), std::string::npos) << c.name << "\n" << report;
        EXPECT_NE(printed.find("issue(s) found. Please review the following recommendations:\n1. "), std::string::npos)
            << c.name;
        // A problem must also keep the summary from calling the system healthy, not just change
        // its own line.
        EXPECT_EQ(printed.find("appears healthy"), std::string::npos) << c.name;
    }
}

// On a system that is neither Windows nor Linux the checks without a source of their own say so instead
// of "OK".
TEST(FullSystemScan, ChecksWithoutASourceOnThisSystemAreNotCheckedThere) {
    auto machine = healthy_machine();
    machine["os"] = "mac";
    // The only command left. Outside Windows ping takes its count with -c instead of -n, and its
    // reply spells ttl= in lower case, which must be accepted as a working connection too.
    machine["commands"] = {answer("ping -c 2", "64 bytes from 192.0.2.1: icmp_seq=1 ttl=117 time=14.1 ms")};
    ScenarioRun run(machine);
    run([] { diagnose_full_system(NO_WAIT); });
    const auto report = run.details("full_report.txt");
    // The text after the check's name, shared by all of them. It begins with the colon, so that
    // joined to a name it forms a whole report line.
    const std::string windows_only = ": Not checked: not available on this system - This check needs Windows; it has no "
                                     "source on this system yet.\n";
    for (const auto* name : {"Blue Screen", "Drivers", "Battery", "Hung Processes", "Antivirus/Defender", "Firewall",
                             "Windows Update", "Disk Health", "Installed Software"}) {
        // A newline is put in front of the report so that Blue Screen, its first line, can be
        // found by the same pattern as the others.
        EXPECT_NE(("\n" + report).find("\n" + std::string(name) + windows_only), std::string::npos) << name << "\n" << report;
    }
    EXPECT_NE(report.find("\nInternet Connectivity: OK - Internet connectivity is working.\n"), std::string::npos) << report;
    // Finding no hung process or no pending restart is good news only where it was looked for; a
    // list left empty for want of a source must not be rated OK.
    EXPECT_EQ(report.find("Hung Processes: OK"), std::string::npos);
    EXPECT_EQ(report.find("Windows Update: OK"), std::string::npos);
}

TEST(FullSystemScan, ATestHostThatIsNoHostNameIsNeverRun) {
    auto machine = healthy_machine();
    // The value starts with a valid address and goes on with a semicolon and a second command, so
    // a check that looked only at the beginning would accept it. The healthy ping answer is still
    // recorded: had the command been run, the report would say that connectivity is working.
    machine["env"] = {{"PEXLO_CONNECTIVITY_HOST", "192.0.2.1; del C:\\*"}};
    ScenarioRun run(machine);
    run([] { diagnose_full_system(NO_WAIT); });
    EXPECT_NE(run.details("full_report.txt")
                  .find("\nInternet Connectivity: Not checked: the test host is not a host name or address - Set "
                        "PEXLO_CONNECTIVITY_HOST to a host name or address.\n"),
              std::string::npos)
        << run.details("full_report.txt");
    // The report line alone would not prove that nothing was started, so every command the host
    // was asked to run is searched as well.
    for (const auto& request : run.host().runs()) EXPECT_EQ(request.command_line.find("ping"), std::string::npos);
}

// Calls the HTML step by itself, first with no report in the folder and then with one written by
// hand, so each rule of the conversion can be seen in a line of its own.
TEST(ExtendedChecks, HtmlReportEscapesEveryLineAndNeedsAnEarlierScan) {
    ScenarioRun run(healthy_machine());
    EXPECT_EQ(run(diagnose_html_report),
              "=== Generate HTML Report ===\nNo full_report.txt found. Run Full System Scan first.\n");
    // The stream is a temporary and is closed at the end of this statement, so the text is on disk
    // before the check reads it. The second line has blanks at both ends, which the page drops.
    // The last one contains "OK" inside its reason and must still be gray: the colour follows from
    // the status, not from the word appearing somewhere in the line.
    std::ofstream(run.folder() / "full_report.txt")
        << "Probe <b>: OK - a & \"b\"\n  padded: Unknown - x  \nDrucker Büro José: OK - Größe 5 °C\n"
        << "Probe: Not checked: WMI OK? refused - Run as administrator.\n";
    EXPECT_EQ(run(diagnose_html_report), "=== Generate HTML Report ===\nHTML report generated: " +
                                             (std::filesystem::path("reports") / "full_report.html").string() + "\n");
    // UTF-8 names pass unchanged, and the document says that it is UTF-8.
    EXPECT_EQ(run.details("reports/full_report.html"),
              "<html><head><meta charset=\"utf-8\"><title>PC Diagnostic Report</title></head><body>\n"
              "<h2>PC Diagnostic Report</h2>\n<p>Generated by VORQUIL PEXLO " + std::string(app::APP_VERSION) +
                  "</p>\n<ul>\n"
              "<li style=\"color:green\">Probe &lt;b&gt;: OK - a &amp; &quot;b&quot;</li>\n"
              "<li style=\"color:gray\">padded: Unknown - x</li>\n"
              "<li style=\"color:green\">Drucker Büro José: OK - Größe 5 °C</li>\n"
              "<li style=\"color:gray\">Probe: Not checked: WMI OK? refused - Run as administrator.</li>\n"
              "</ul></body></html>");
}

// Takes the log check through its outcomes: critical events, errors only, no events, a timeout and
// a failed query. Each leads to different advice, and several can be combined, as the first
// machine shows.
TEST(ExtendedChecks, EventLogGroupsCountsAndDetails) {
    ScenarioRun run(troubled_machine());
    // The sources are sorted by count, so disk with 7 comes before Kernel-Power with 3, although
    // the record lists them the other way round and the latter is critical. The timed-out
    // Application log adds its own advice to try again later.
    EXPECT_EQ(run(diagnose_event_log),
              "=== Event Log Analysis ===\nResult:\n"
              "- System log: 3 critical, 7 error event(s) in the last 7 days.\n"
              "- Top System sources: disk (7), Microsoft-Windows-Kernel-Power (3)\n"
              "- Not checked: Application log: query timed out\n"
              "Recommendation:\n"
              "- Review critical events in Event Viewer (Windows Logs > System/Application).\n"
              "- Recurring errors from one source usually point to a specific driver or app - update or reinstall it.\n"
              "- Run the diagnosis again when the system is less busy.\n");
    // The file keeps the same order and totals, and also states for each source the latest event.
    // A log that timed out still gets its heading, so its absence is not mistaken for a log
    // without events.
    const auto details = run.details("event_log_details.txt");
    EXPECT_NE(details.find("Critical (Level 1) and Error (Level 2) events from the last 7 days, grouped by source.\n\n"
                           "[System] 3 critical, 7 error event(s)\n"
                           "     7 x Error    disk (latest Event ID 153 at 2026-12-12 19:40)\n"
                           "     3 x Critical Microsoft-Windows-Kernel-Power (latest Event ID 41 at 2026-12-13 08:14)\n\n"
                           "[Application] Query timed out.\n"),
              std::string::npos)
        << details;

    // Only errors: the errors recommendation alone; no events at all: nothing to do.
    ScenarioRun calm(healthy_machine());
    // 40 errors and nothing critical: the advice about recurring errors stands alone, without the
    // sentence on critical events.
    const auto printed = calm(diagnose_event_log);
    EXPECT_TRUE(printed.ends_with("Recommendation:\n- Recurring errors from one source usually point to a specific driver "
                                  "or app - update or reinstall it.\n"))
        << printed;
    auto quiet = healthy_machine();
    // Index 6 is the System log's answer. With the Application log already empty, both logs have
    // now been read and hold nothing, the one situation here in which "No action required" is
    // expected.
    quiet["commands"][6] = answer("LogName='System'", "");
    ScenarioRun none(quiet);
    EXPECT_TRUE(none(diagnose_event_log).ends_with("Recommendation:\n- No action required.\n"));
    auto refused = healthy_machine();
    // The same empty output, but with exit code 1. Only the code tells a failed query from a quiet
    // log, and the advice is now to run as administrator, not to wait as after a timeout.
    refused["commands"][6] = answer("LogName='System'", "", 1);
    ScenarioRun unreadable(refused);
    // A log that could not be read is not checked, and "no action required" would be a claim without evidence.
    const auto unread = unreadable(diagnose_event_log);
    EXPECT_NE(unread.find("\n- Not checked: System log: could not be read (PowerShell exited with code 1)\n"), std::string::npos)
        << unread;
    EXPECT_TRUE(unread.ends_with("\n- Run as administrator to let this check run.\n")) << unread;
    EXPECT_EQ(unread.find("No action required."), std::string::npos) << unread;
}

// Calls the checks that return items directly, without the scan around them, and compares the
// lists whole, so the order of the items is fixed as well.
TEST(ExtendedChecks, SecurityHardwareAndSoftwareItems) {
    ScenarioRun run(troubled_machine());
    // Joins an item in the form of a report line, so that a failed comparison shows the complete
    // texts instead of just the first differing field.
    const auto names = [](const std::vector<ReportItem>& items) {
        std::string text;
        for (const auto& item : items) text += item.name + ": " + item.status + " - " + item.message + "\n";
        return text;
    };
    EXPECT_EQ(names(diagnose_security()),
              lines({"Antivirus/Defender: Needs Attention - Windows Defender is disabled. Enable it or install another "
                     "antivirus.",
                     "Firewall: Not checked: PowerShell exited with code 1 - Run as administrator to let this check run.",
                     "Windows Update: Needs Attention - Restart pending to finish installing updates (Windows Update)."}));
    // Memory at exactly 80 % needs attention here, while the full scan's performance step calls it OK.
    EXPECT_EQ(diagnose_hardware().at(1).status, "Needs Attention");
    // A program under HKLM and HKCU counts once, the later key's version wins; system components do not count.
    EXPECT_EQ(installed_programs(), (std::vector<std::pair<std::string, std::string>>{
                                        {"Imagined Notes", "3.10"}, {"Imagined Photo Studio", "24.3"}}));

    // The direct calls that follow work on this machine, the one set up last. Its metrics hold a
    // name but no readings, which is a different case from a check that has no source on the
    // system.
    ScenarioRun elsewhere(ordered_json{{"os", "mac"}, {"metrics", {{"name", "recorded metrics"}}}});
    const std::string windows_only = "Not checked: not available on this system - This check needs Windows; it has no source on "
                                     "this system yet.";
    EXPECT_EQ(names(diagnose_software()), "Installed Software: " + windows_only + "\n");
    // Memory and processor load come from the metrics and are available outside Windows too, so
    // their reason is the missing reading. The disk health has no source here and gives the
    // general text.
    EXPECT_EQ(names(diagnose_hardware()),
              lines({"Disk Health: " + windows_only,
                     "Memory (RAM): Not checked: memory: not present - Run as administrator to let this check run.",
                     "CPU: Not checked: processor load: not present - Run as administrator to let this check run."}));
    EXPECT_EQ(names(diagnose_security()),
              lines({"Antivirus/Defender: " + windows_only, "Firewall: " + windows_only, "Windows Update: " + windows_only}));
}

// Covers the checks whose own console text differs from their lines in the full scan: they add a
// heading, notes and, for the history, lists of all samples.
TEST(ExtendedChecks, UpdateStatusTemperatureStartupAndResourceHistory) {
    ScenarioRun healthy(healthy_machine());
    EXPECT_EQ(healthy(diagnose_update_status),
              "=== Update Status ===\nNo pending updates detected (no restart required).\nLast installed update: 01.12.2026 "
              "00:00:00\nCheck Windows Update in Settings for newly available updates.\n");
    // The five samples are printed first and then gathered into one list per reading. Whole
    // numbers keep their decimal, as in 55.0.
    EXPECT_EQ(healthy(diagnose_resource_history),
              "=== Resource Usage History ===\n" + lines({
                  "Sample 1: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%", "Sample 2: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
                  "Sample 3: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%", "Sample 4: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%",
                  "Sample 5: CPU: 12.5% | Memory: 41.3% | Disk: 55.0%", "CPU usage history: [12.5, 12.5, 12.5, 12.5, 12.5]",
                  "Memory usage history: [41.3, 41.3, 41.3, 41.3, 41.3]", "Disk usage history: [55.0, 55.0, 55.0, 55.0, 55.0]"}));
    // The table is passed on as it was recorded, including the carriage return between its rows,
    // which is why one appears inside text that otherwise uses plain newlines.
    EXPECT_EQ(healthy(diagnose_startup_impact),
              "=== Startup Impact Analysis ===\nStartup Programs:\nName          Command                 "
              "Location\r\nImagined Sync C:\\Sync\\sync.exe      HKU\\...\\Run\n\nFor impact rating, check Task Manager > "
              "Startup tab.\n");

    ScenarioRun troubled(troubled_machine());
    // The query for the last installed update fails on this machine. Its line is simply left out,
    // and the restart notice, which comes from the registry, does not depend on it.
    EXPECT_EQ(troubled(diagnose_update_status),
              "=== Update Status ===\nYou have updates pending a restart (Windows Update). Restart your computer to finish "
              "installing them.\nCheck Windows Update in Settings for newly available updates.\n");
    const auto temperature = troubled(diagnose_temperature_health);
    EXPECT_NE(temperature.find("\nWarning: High CPU temperature detected!\n\nDisk Health:\n"), std::string::npos) << temperature;
    EXPECT_TRUE(temperature.ends_with("Warning: One or more disks may have issues: Imagined HDD 1 TB (Degraded).\n\nNote: For "
                                      "more detailed temperature info, use OpenHardwareMonitor or HWMonitor.\n"))
        << temperature;
    auto refused = troubled_machine();
    // Index 5 is the temperature query. The exit code is 1, as in other failures, but the error
    // text says that access was denied, and the check then gives that specific reason instead of
    // the bare exit code. The record is written by hand because answer() takes no error text.
    refused["commands"][5] = {{"contains", "MSAcpi_ThermalZoneTemperature"}, {"stderr", "Access denied"}, {"exit_code", 1}};
    ScenarioRun locked(refused);
    EXPECT_NE(locked(diagnose_temperature_health)
                  .find("\nNot checked: CPU temperature (Temperature sensors require administrator rights (access "
                        "denied)) - Run as administrator to let this check run.\n"),
              std::string::npos);
    EXPECT_EQ(troubled(diagnose_startup_impact),
              "=== Startup Impact Analysis ===\nNot checked: startup programs (PowerShell exited with code 1) - Run as "
              "administrator to let this check run.\n");
}

// Feeds the menu from a string, so that every kind of input is met in one session: no number, a
// number past the last entry, an over-long line, a padded choice and the exit.
TEST(ScenarioConsole, MenuRefusesUnknownChoicesAndEndsOnZeroOrEndOfInput) {
    ScenarioRun run(healthy_machine());
    // Makes a new input stream for each call, so one session cannot leave unread input for the
    // next. The return value must be 0 whether the menu ends by choice or because the input runs
    // out.
    const auto menu = [&](const std::string& input) {
        return run([&] {
            std::istringstream in(input);
            EXPECT_EQ(scenarios_menu(in), 0);
        });
    };
    // An over-long line is refused like "abc", even when it is a valid choice padded past the limit.
    const auto printed = menu("abc\n16\n" + std::string(5000, ' ') + "12\n 12 \n0\n");
    EXPECT_TRUE(printed.starts_with("\n=== PC Diagnostic Tool ===\n1. Blue Screen Error\n2. Slow System\n")) << printed;
    // The refusal follows directly on the prompt because typed input is not echoed here; on a real
    // console the user's own Enter key would separate them.
    EXPECT_NE(printed.find("\n15. Generate HTML Report\n0. Exit\nSelect an option: Invalid choice. Try again.\n"),
              std::string::npos);
    std::size_t refusals = 0;
    for (std::size_t at = printed.find("Invalid choice. Try again."); at != std::string::npos;
         at = printed.find("Invalid choice. Try again.", at + 1)) {
        ++refusals;
    }
    // The refused lines are "abc", 16, which is one past the last entry, and the 5000 blanks
    // followed by 12. The short " 12 " is not among them: blanks around a choice are allowed as
    // long as the line stays within the limit.
    EXPECT_EQ(refusals, 3u);
    const auto update = printed.find("Select an option: === Update Status ===\n");
    EXPECT_NE(update, std::string::npos);
    // The prompt is 18 characters long, so the first heading starts at update + 18. Searching from
    // update + 30 begins inside it and can find only a second one, which would mean that the check
    // ran twice.
    EXPECT_EQ(printed.find("=== Update Status ===", update + 30), std::string::npos) << "the padded 12 ran";
    EXPECT_TRUE(printed.ends_with("Select an option: Goodbye!\n"));
    // With no input at all the menu ends its prompt line and stops without a farewell. It must not
    // go on asking, since no further line would ever arrive.
    EXPECT_TRUE(menu("").ends_with("Select an option: \n"));

    // The same choices can be given as an argument. An unknown one gets its own message, not the
    // menu's "Try again", because there is no further prompt.
    EXPECT_EQ(run([] { run_scenario_check("99"); }), "Invalid scenario argument.\n");
    // The heading has 21 characters and the first 20 are compared, which is why the expected text
    // ends with two equals signs. That is enough to show which check ran.
    EXPECT_EQ(run([] { run_scenario_check("12"); }).substr(0, 20), "=== Update Status ==");
}

}  // namespace
}  // namespace pexlo::scenarios
