/*
 * Runs the battery_problems diagnostic against simulated machines and compares what it prints and
 * writes with exact expectations. A JSON profile says how the machine answers commands and what
 * its battery metrics are; a ScenarioRun is built from it, calling the run with the diagnostic
 * returns the printed text, and the details file is read from the run's folder afterwards. The
 * profile therefore has to be complete before the run is built, and files that should already be
 * there are put into the folder between building and calling. Summaries are compared as whole
 * texts, so the order of results and recommendations matters as much as their wording.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/scenarios/scenarios.h"
#include "scenario_run.h"

namespace pexlo::scenarios {
namespace {

using test::has_lines;
using test::machine_profile;
using test::ordered_json;
using test::ScenarioRun;

// The order is part of the contract: the first entry is the verdict, the other three are care
// tips. The tests for failed probes pick the tips by index 1 to 3 and leave the verdict out, so a
// new entry at the front would break them.
const std::vector<std::string> HEALTHY = {
    "Battery appears to be functioning normally.", "Keep battery healthy by avoiding deep discharges.",
    "Use battery saver mode when needed.", "Check Windows battery settings for optimization."};

std::string battery_summary(const std::vector<std::string>& results, const std::vector<std::string>& recommendations) {
    return test::summary("Battery Problems", results, recommendations);
}

// The first list is taken by value, so appending changes a copy and shared lists such as HEALTHY
// stay as they are. The argument order is the printed order: special advice first, then the
// general tips.
std::vector<std::string> plus(std::vector<std::string> first, const std::vector<std::string>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// What "Get-CimInstance Win32_Battery | Select-Object ..." prints for one battery.
std::string win32_battery(const std::string& full, const std::string& design) {
    // The capacities are text, not numbers, so that a case can leave one empty as well as set it
    // to zero. The health figure is full-charge over design capacity: "45000" and "50000" give
    // 90.0%. Lines end in \r\n as on Windows, so the reader of the listing has to cope with the
    // carriage returns.
    return "\r\nName                     : Example Pack\r\nBatteryStatus            : 1\r\n"
           "EstimatedChargeRemaining : 76\r\nDesignCapacity           : " + design +
           "\r\nFullChargeCapacity       : " + full + "\r\nChemistry                : 6\r\n\r\n";
}

// The caller supplies the parentheses too, which lets cases add an active marker, trailing blanks
// or other text after the plan name.
std::string scheme(const std::string& name) {
    return "Power Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  " + name;
}

// A notebook that answers the battery listing, the power plan and (without a zone in range) the thermal
// query; everything else fails to start.
ordered_json notebook(ordered_json battery, const std::string& listing, const std::string& plan) {
    // A null battery stands for a machine without one. The battery report command has no answer
    // here, so it fails to start; the summaries built on this profile expect no line about that.
    // The empty thermal answer likewise adds no result, which keeps the expected lists short.
    return {{"os", "windows"},
            {"commands",
             {{{"contains", "Get-CimInstance Win32_Battery"}, {"stdout", listing}},
              {{"command_line", "powercfg /getactivescheme"}, {"stdout", plan}},
              {{"contains", "MSAcpi_ThermalZoneTemperature"}, {"stdout", ""}}}},
            {"metrics", {{"name", "recorded metrics"}, {"sensors_battery", std::move(battery)}}}};
}

// With "unknown" the summary has no line for the remaining time. A number is in seconds and is
// shown in whole minutes: 2730 s is 45.5 minutes and prints as 45. The percentage is a double so
// that 9.5 can be tested; whole values print without decimals, as in "45%".
ordered_json on_battery(double percent, ordered_json seconds_left = "unknown") {
    return {{"percent", percent}, {"power_plugged", false}, {"seconds_left", std::move(seconds_left)}};
}
// "unlimited" is the value for a machine on mains power and, like "unknown", gives no line for the
// remaining time.
ordered_json plugged(double percent) {
    return {{"percent", percent}, {"power_plugged", true}, {"seconds_left", "unlimited"}};
}

// Charge, capacities and plan vary from row to row around a healthy notebook, so a failing row
// points to the rule that changed. Results come in a fixed order: charge, adapter, remaining time,
// charge warning, health, plan.
TEST(BatteryScenario, ChargeWearAndPowerPlanDecideTheSummary) {
    struct Case {
        const char* name;
        ordered_json battery;
        std::string listing;
        std::string plan;
        std::vector<std::string> results;
        std::vector<std::string> recommendations;
    };
    // 45000 of 50000 is 90.0%, high enough to add no health warning, so rows that use it test
    // something else.
    const std::string worn_little = win32_battery("45000", "50000");
    const std::string balanced = scheme("(Balanced)");
    // On battery, 45 % brings the saver tip and 50 % does not; 15 % is low, and 9.5 % is critical
    // even when plugged in. Health of 72.0% is degraded and 48.0% poor, while an empty design or
    // zero full-charge capacity gives no health line at all. Low charge or wear replaces the
    // healthy verdict and tips, but saver and plan advice goes in front of them. Without a
    // battery, the "No battery present" text appears only when there is no other advice, as the
    // two desktop rows show.
    const std::vector<Case> cases = {
        {"45 % on battery", on_battery(45), worn_little, balanced,
         {"Battery level: 45%", "Power adapter: Disconnected", "Battery health: 90.0%", "Active power plan: Balanced."},
         plus({"Consider enabling battery saver mode."}, HEALTHY)},
        {"50 % on battery needs no saver", on_battery(50), worn_little, balanced,
         {"Battery level: 50%", "Power adapter: Disconnected", "Battery health: 90.0%", "Active power plan: Balanced."},
         HEALTHY},
        {"15 % on battery with time left", on_battery(15, 2730), worn_little, balanced,
         {"Battery level: 15%", "Power adapter: Disconnected", "Estimated time remaining: 45 minutes",
          "Low battery level.", "Battery health: 90.0%", "Active power plan: Balanced."},
         {"Connect to power source soon."}},
        {"9.5 % while plugged in", plugged(9.5), worn_little, balanced,
         {"Battery level: 9.5%", "Power adapter: Connected", "Critical battery level detected!",
          "Battery health: 90.0%", "Active power plan: Balanced."},
         {"Charge immediately to prevent data loss."}},
        {"worn to 72 %", plugged(80), win32_battery("36000", "50000"), balanced,
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 72.0%", "Degraded battery health.",
          "Active power plan: Balanced."},
         {"Monitor battery performance and consider replacement."}},
        {"worn to 48 %", plugged(80), win32_battery("24000", "50000"), balanced,
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 48.0%", "Poor battery health detected.",
          "Active power plan: Balanced."},
         {"Consider replacing the battery."}},
        {"empty design capacity", plugged(80), win32_battery("36000", ""), balanced,
         {"Battery level: 80%", "Power adapter: Connected", "Active power plan: Balanced."}, HEALTHY},
        {"zero full-charge capacity", plugged(80), win32_battery("0", "50000"), balanced,
         {"Battery level: 80%", "Power adapter: Connected", "Active power plan: Balanced."}, HEALTHY},
        {"high performance marked active", plugged(80), worn_little, scheme("(High performance) *  "),
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 90.0%",
          "High performance power plan active."},
         plus({"Consider using balanced or power saver mode for better battery life."}, HEALTHY)},
        {"ultimate performance", plugged(80), worn_little, scheme("(Ultimate Performance)"),
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 90.0%",
          "Ultimate Performance power plan active."},
         plus({"Consider using balanced or power saver mode for better battery life."}, HEALTHY)},
        {"power saver", plugged(80), worn_little, scheme("(Power saver)"),
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 90.0%", "Power saver mode active."},
         HEALTHY},
        {"a plan named in another language", plugged(80), worn_little, scheme("(Ausbalanciert)"),
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 90.0%",
          "Active power plan: Ausbalanciert."},
         HEALTHY},
        {"no name at the end", plugged(80), worn_little, scheme("(Balanced) of 2"),
         {"Battery level: 80%", "Power adapter: Connected", "Battery health: 90.0%",
          "Could not determine the active power plan."},
         HEALTHY},
        {"desktop", nullptr, "", balanced,
         {"No battery detected (desktop computer or battery not recognized).", "Active power plan: Balanced."},
         {"No battery present - battery checks do not apply to this system."}},
        {"desktop on high performance", nullptr, "", scheme("(High performance)"),
         {"No battery detected (desktop computer or battery not recognized).", "High performance power plan active."},
         {"Consider using balanced or power saver mode for better battery life."}},
    };
    for (const auto& c : cases) {
        // Built inside the loop, so that a run and its recorded answers end before the next case
        // begins.
        ScenarioRun run(notebook(c.battery, c.listing, c.plan));
        EXPECT_EQ(run(find_diagnostic("battery_problems")), battery_summary(c.results, c.recommendations)) << c.name;
    }
}

TEST(BatteryScenario, NotebookWithProblemsFromItsProfile) {
    auto profile = machine_profile("win11-notebook-wifi");
    // The recorded charge is replaced by 15 % with 2730 s left, so that charge, wear, report, plan
    // and temperature all have something to say in one summary. Their advice must follow the same
    // order, without the healthy verdict or tips.
    profile["metrics"]["sensors_battery"] = on_battery(15, 2730);
    ScenarioRun run(profile);
    const auto printed = run(find_diagnostic("battery_problems"));

    // The path stays relative because the details quote the command with it, while the
    // recommendation shows the absolute form. Building it from parts gives the separator of the
    // system the test runs on.
    const auto report = std::filesystem::path("reports") / "battery-report.html";
    // Taken from the current directory, whereas the file itself is read through the run's folder
    // below. The test passes only if both lead to the same place.
    const auto absolute = platform::path_to_utf8(std::filesystem::current_path() / report);
    EXPECT_EQ(printed, battery_summary({"Battery level: 15%", "Power adapter: Disconnected",
                                        "Estimated time remaining: 45 minutes", "Low battery level.",
                                        "Battery health: 72.0%", "Degraded battery health.",
                                        "Windows battery report generated.", "High performance power plan active.",
                                        "Thermal monitoring data available."},
                                       {"Connect to power source soon.",
                                        "Monitor battery performance and consider replacement.",
                                        "Check detailed battery report at: " + absolute,
                                        "Consider using balanced or power saver mode for better battery life.",
                                        "High temperatures can affect battery life."}));
    // The whole content is compared with the fixture, so the report has to arrive unchanged and
    // not merely exist.
    EXPECT_EQ(platform::read_file(run.folder() / report),
              platform::read_file(std::string(PEXLO_FIXTURES_DIR) + "/battery/battery-report.html"));

    const auto details = run.details("battery_problems_details.txt");
    // The heading is compared as raw text to pin the \r\n line ends; the blocks below are written
    // with \n and go through has_lines.
    EXPECT_TRUE(details.starts_with("=== Battery Problems Technical Details ===\r\n\r\n")) << details;
    // Only selected blocks are checked here; the desktop test covers a complete file. The 86.1°C
    // zone is the one that brings the advice about high temperatures, since 45.1°C is well below
    // 80.
    for (const std::string& lines : std::vector<std::string>{
             "Basic Battery Information (recorded metrics):\nBattery Percent: 15%\nPlugged In: False\n"
             "Time Left: 45 minutes\n\n",
             "FullChargeCapacity       : 36000\n",
             "Windows Battery Report Generation:\nCommand: powercfg /batteryreport /output \"" +
                 platform::path_to_utf8(report) + "\"\nResult: Battery life report saved to file path " +
                 "reports\\battery-report.html.\n\n",
             "Top Memory-Using Processes (affects battery life):\nName         WorkingSetSize\n",
             "Thermal Information:\nACPI\\ThermalZone\\TZ00_0: 45.1°C, ACPI\\ThermalZone\\CPUZ_0: 86.1°C\n\n",
         }) {
        EXPECT_TRUE(has_lines(details, lines)) << lines << "\n---\n" << details;
    }
}

TEST(BatteryScenario, DesktopFromItsProfileWritesTheWholeDetailsFile) {
    ScenarioRun run(machine_profile("win10-desktop-wired"));
    // The refused thermal query is not checked; its advice is the one recommendation.
    EXPECT_EQ(run(find_diagnostic("battery_problems")),
              battery_summary({"No battery detected (desktop computer or battery not recognized).",
                               "Active power plan: Balanced.",
                               "Not checked: temperatures (Temperature sensors require administrator rights (access denied))"},
                              {"Run as administrator to let this check run."}));
    // The complete text fixes the order of the sections and the blank line after each one. The
    // failed report leaves its error here and nothing in the summary, whereas the refused thermal
    // query appears in both. It is written with \n for legibility and converted to \r\n just
    // before the comparison.
    const std::string expected =
        "=== Battery Problems Technical Details ===\n\n"
        "Battery Detection (recorded metrics):\nNo battery found via recorded metrics\n\n"
        "Detailed Battery Information (WMI):\nNo battery information available via WMI\n\n"
        "Windows Battery Report Generation:\nCommand: powercfg /batteryreport /output \"" +
        platform::path_to_utf8(std::filesystem::path("reports") / "battery-report.html") +
        "\"\nResult: Error: Unable to perform operation. An unexpected error (0x10d2) has occurred: The library, "
        "drive, or media pool is empty.\n\n"
        "Active Power Scheme:\nPower Scheme GUID: 381b4222-f694-41f0-9685-ff5bb260df2e  (Balanced)\n\n"
        "Top Memory-Using Processes (affects battery life):\nName         WorkingSetSize\n"
        "----         --------------\nbrowser.exe       524288000\nMsMpEng.exe       201326592\n"
        "explorer.exe      134217728\n\n"
        "Energy Efficiency Analysis:\nCommand available: powercfg /energy /output reports\\energy-report.html "
        "/duration 5\nNote: Run as Administrator for detailed energy analysis\n\n"
        "Thermal Information:\nTemperature sensors require administrator rights (access denied)\n\n";
    EXPECT_EQ(run.details("battery_problems_details.txt"), test::crlf(expected));
}

// Two things have to hold before the report is announced: powercfg succeeded, and the file was
// written by this run. The rows take away one or the other.
TEST(BatteryScenario, OnlyAFreshReportThatPowercfgConfirmsIsAnnounced) {
    struct Case {
        const char* name;
        ordered_json answer;  // the powercfg run; no entry: it cannot start
        bool old_file_present;
        bool announced;
        const char* result_line;
    };
    // Adds the key that ties an answer to the report command, so the rows hold only what differs.
    // The answer is a copy, so changing it affects nothing else.
    const auto report_run = [](ordered_json answer) {
        answer["contains"] = "powercfg /batteryreport";
        return answer;
    };
    // Makes the simulated powercfg write this content to the path that follows /output on its
    // command line, as the real tool would.
    const ordered_json fresh = {{"after", "/output"}, {"content", "<html>new</html>"}};
    // In the first row an old file is overwritten, so its presence alone must not prevent the
    // announcement; in the second it stays untouched and must not be taken for a new report. A new
    // file with exit code 1 does not count either. Empty output with exit code 0 is recorded as
    // generated successfully, with or without a file, so the details line does not tell whether
    // the report is announced.
    const std::vector<Case> cases = {
        {"written", report_run({{"stdout", ""}, {"writes", fresh}}), true, true,
         "Result: Battery report generated successfully"},
        {"old file left in place", report_run({{"stdout", "Battery life report saved."}}), true, false,
         "Result: Battery life report saved."},
        {"written but failed", report_run({{"stdout", "Unable to perform operation."}, {"exit_code", 1}, {"writes", fresh}}),
         false, false, "Result: Error: Unable to perform operation."},
        {"nothing written", report_run({{"stdout", ""}}), false, false, "Result: Battery report generated successfully"},
        {"powercfg missing", nullptr, true, false, "Result: Error: "},
    };
    for (const auto& c : cases) {
        auto profile = notebook(plugged(80), win32_battery("45000", "50000"), scheme("(Balanced)"));
        // Appending is enough because none of the notebook's own answers matches the report
        // command. Without an entry the command cannot start, which is the "powercfg missing"
        // case.
        if (!c.answer.is_null()) profile["commands"].push_back(c.answer);
        ScenarioRun run(profile);
        const auto report = run.folder() / "reports" / "battery-report.html";
        if (c.old_file_present) {
            // An output stream does not create missing folders, so without this step the old file
            // would silently not be written.
            std::filesystem::create_directories(report.parent_path());
            // The unnamed stream is closed at the end of this statement. That has to happen before
            // the time is set, since a later flush could move it forward again.
            std::ofstream(report) << "<html>old</html>";
            // A full hour back puts the file clearly before the run, whatever the resolution of
            // the file system's timestamps.
            std::filesystem::last_write_time(report, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        const auto printed = run(find_diagnostic("battery_problems"));
        // The result line and the recommendation with the path must appear together or not at all;
        // otherwise the user would be sent to a report that is old or absent.
        EXPECT_EQ(printed.find("- Windows battery report generated.\n") != std::string::npos, c.announced) << c.name;
        EXPECT_EQ(printed.find("- Check detailed battery report at: ") != std::string::npos, c.announced) << c.name;
        EXPECT_TRUE(has_lines(run.details("battery_problems_details.txt"), c.result_line)) << c.name;
    }
}

// One answer of a healthy notebook is replaced in each row. A probe that fails must show up as
// "Not checked" with its reason, and the other probes must still report.
TEST(BatteryScenario, FailingProbesLeaveTheirErrorInTheDetails) {
    struct Case {
        const char* name;
        ordered_json commands;  // put in front of the notebook's own answers
        std::string details;    // lines that must appear
        std::vector<std::string> results;
        // Rows that omit this list expect the full healthy verdict: a plan without a name and
        // normal temperatures do not count as failed probes.
        std::vector<std::string> recommendations = HEALTHY;
    };
    // The same two lines open each expected list, because all rows use a notebook plugged in at 80
    // %.
    const std::vector<std::string> level = {"Battery level: 80%", "Power adapter: Connected"};
    // A probe that could not run: its advice, then the care tips, never "functioning normally".
    const auto unchecked = [](const std::string& advice) {
        return std::vector<std::string>{advice, HEALTHY[1], HEALTHY[2], HEALTHY[3]};
    };
    // The advice follows the cause: a shell that cannot start asks for an installation, a timeout
    // for another try, and denied access for administrator rights. Temperatures arrive in tenths
    // of a kelvin: 3131 is 313.1 K, or 39.95 °C, printed as 40.0; 3533 is 80.15 °C, printed as
    // 80.2 and over the limit of 80. A single zone comes as a bare object and several as an array,
    // and both forms must be read.
    const std::vector<Case> cases = {
        {"PowerShell missing", {{{"contains", "Get-CimInstance Win32_Battery"}, {"start_failure", true}}},
         "Detailed Battery Information (WMI):\nError: ",
         plus(level, {"Not checked: battery health (powershell could not be started: cannot start powershell -NoProfile "
                      "\"Get-CimInstance Win32_Battery | Select-Object Name, BatteryStatus, EstimatedChargeRemaining, "
                      "DesignCapacity, FullChargeCapacity, Chemistry\": not in the machine profile)",
                      "Active power plan: Balanced."}),
         unchecked("Install PowerShell or allow it to start, then run the diagnosis again.")},
        {"battery listing timed out", {{{"contains", "Get-CimInstance Win32_Battery"}, {"timeout", true}}},
         "Detailed Battery Information (WMI):\nError: command timed out after 30s\n\n",
         plus(level, {"Not checked: battery health (command timed out after 30s)", "Active power plan: Balanced."}),
         unchecked("Run the diagnosis again when the system is less busy.")},
        {"power plan refused", {{{"command_line", "powercfg /getactivescheme"}, {"stderr", "Access is denied."}, {"exit_code", 5}}},
         "Active Power Scheme:\nError: Access is denied.\n\n",
         plus(level, {"Battery health: 90.0%", "Not checked: active power plan (Access is denied.)"}),
         unchecked("Run as administrator to let this check run.")},
        {"power plan without a name", {{{"command_line", "powercfg /getactivescheme"}, {"stdout", "Power Scheme GUID: 381b"}}},
         "Active Power Scheme:\nPower Scheme GUID: 381b\n\n",
         plus(level, {"Battery health: 90.0%", "Could not determine the active power plan."})},
        {"thermal query refused",
         {{{"contains", "MSAcpi_ThermalZoneTemperature"}, {"stderr", "Get-CimInstance : Access denied"}, {"exit_code", 1}}},
         "Thermal Information:\nTemperature sensors require administrator rights (access denied)\n\n",
         plus(level, {"Battery health: 90.0%", "Active power plan: Balanced.",
                      "Not checked: temperatures (Temperature sensors require administrator rights (access denied))"}),
         unchecked("Run as administrator to let this check run.")},
        {"thermal zones with readings",
         {{{"contains", "MSAcpi_ThermalZoneTemperature"}, {"stdout", R"({"InstanceName": "TZ0", "CurrentTemperature": 3131})"}}},
         "Thermal Information:\nTZ0: 40.0°C\n\n",
         plus(level, {"Battery health: 90.0%", "Active power plan: Balanced.", "Thermal monitoring data available."})},
        {"a zone above 80 °C",
         {{{"contains", "MSAcpi_ThermalZoneTemperature"},
           {"stdout", R"([{"InstanceName": "TZ0", "CurrentTemperature": 3131}, {"InstanceName": "TZ1", "CurrentTemperature": 3533}])"}}},
         "Thermal Information:\nTZ0: 40.0°C, TZ1: 80.2°C\n\n",
         plus(level, {"Battery health: 90.0%", "Active power plan: Balanced.", "Thermal monitoring data available."}),
         plus({"High temperatures can affect battery life."}, HEALTHY)},
    };
    for (const auto& c : cases) {
        auto profile = notebook(plugged(80), win32_battery("45000", "50000"), scheme("(Balanced)"));
        auto& commands = profile["commands"];
        // The notebook already answers these commands, so the replacements have to come before its
        // own entries to take effect; appended at the end, they would leave the healthy answers in
        // force.
        commands.insert(commands.begin(), c.commands.begin(), c.commands.end());
        ScenarioRun run(profile);
        EXPECT_EQ(run(find_diagnostic("battery_problems")), battery_summary(c.results, c.recommendations)) << c.name;
        EXPECT_TRUE(has_lines(run.details("battery_problems_details.txt"), c.details))
            << c.name << "\n" << run.details("battery_problems_details.txt");
    }
}

// A failed reading differs from a null one: null means there is no battery, an error object means
// nobody knows. Health is still 90.0%, since it comes from the separate listing. The denied access
// brings the administrator advice, here without the care tips.
TEST(BatteryScenario, AnUnreadableBatteryGetsNoVerdict) {
    auto profile = notebook(nullptr, win32_battery("45000", "50000"), scheme("(Balanced)"));
    // Replaces the null passed above, which would otherwise select the "no battery" path.
    profile["metrics"]["sensors_battery"] = {{"error", "GetSystemPowerStatus failed: access denied"}};
    ScenarioRun run(profile);
    // Neither "no battery present" nor "functioning normally": the state is not checked.
    EXPECT_EQ(run(find_diagnostic("battery_problems")),
              battery_summary({"Not checked: battery (GetSystemPowerStatus failed: access denied)", "Battery health: 90.0%",
                               "Active power plan: Balanced."},
                              {"Run as administrator to let this check run."}));
    EXPECT_TRUE(has_lines(run.details("battery_problems_details.txt"),
                          "Battery Detection (recorded metrics):\n"
                          "Error reading battery: GetSystemPowerStatus failed: access denied\n\n"));
}

TEST(BatteryScenario, FilesThatCannotBeWrittenDoNotEndTheRun) {
    ScenarioRun run(notebook(plugged(80), win32_battery("45000", "50000"), scheme("(Balanced)")));
    // A file where the reports folder belongs, and a folder where the details file belongs.
    std::ofstream(run.folder() / "reports") << "in the way";
    // A folder of the same name keeps the details file from being opened for writing, on any
    // system and for any user, which changed permissions would not ensure.
    std::filesystem::create_directory(run.folder() / "battery_problems_details.txt");
    const auto printed = run(find_diagnostic("battery_problems"));
    // The warning comes straight after the heading and before the results, which must still follow
    // in full.
    EXPECT_TRUE(printed.starts_with("=== Diagnosing Battery Problems ===\n"
                                    "Warning: Could not save technical details: "))
        << printed;
    EXPECT_NE(printed.find("Result:\n- Battery level: 80%\n"), std::string::npos) << printed;
    // Guards the loop below, which would pass without checking anything if no commands had been
    // recorded.
    EXPECT_TRUE(run.host().runs().size() >= 2);
    for (const auto& request : run.host().runs())
        EXPECT_EQ(request.command_line.find("batteryreport"), std::string::npos) << "powercfg ran without its folder";

    // The same failure reaches the details when they can be written.
    std::filesystem::remove(run.folder() / "battery_problems_details.txt");
    // The second call uses the same run, and the file named "reports" is still in the way, so the
    // report fails again while the details can now be saved.
    run(find_diagnostic("battery_problems"));
    EXPECT_TRUE(has_lines(run.details("battery_problems_details.txt"),
                          "Windows Battery Report Generation:\nError generating battery report: "));
}

// Linux has a battery scenario of its own; the others stop at once.
TEST(BatteryScenario, OtherSystemsStopAfterTheirTwoLines) {
    // The profile has a readable battery at 80 %, so it is the system that ends the run and not a
    // lack of data.
    ScenarioRun run(
        ordered_json{{"os", "mac"}, {"metrics", {{"name", "recorded metrics"}, {"sensors_battery", plugged(80)}}}});
    EXPECT_EQ(run(find_diagnostic("battery_problems")),
              battery_summary({"Not checked: not available on this system (battery diagnostics available only on Windows "
                               "systems)"},
                              {"Use built-in battery diagnostics for your operating system."}));
    // Stopping early also means no side effects: no command started, no details file and no
    // reports folder.
    EXPECT_TRUE(run.host().runs().empty());
    EXPECT_FALSE(std::filesystem::exists(run.folder() / "battery_problems_details.txt"));
    EXPECT_FALSE(std::filesystem::exists(run.folder() / "reports"));
}

TEST(BatteryScenario, DoesNotStartWithoutTheMetricsFacility) {
    // The profile has no "metrics" entry at all, which is different from metrics that report no
    // battery or an error.
    ScenarioRun run(ordered_json{{"os", "windows"}});
    platform::OutputCapture capture;
    // The second pair of parentheses calls the diagnostic directly instead of through the run, so
    // the output is captured by hand. The exception has to come before the heading is printed,
    // which the empty text below confirms.
    EXPECT_THROW(find_diagnostic("battery_problems")(), std::runtime_error);
    EXPECT_EQ(capture.text(), "");
}

}  // namespace
}  // namespace pexlo::scenarios
