/*
 * Checks how the driver_error diagnostic turns several PowerShell queries into a printed summary
 * and a details text. Test machines are either recorded ones or come from machine_with, which lets
 * a test choose the answers for problem devices and unsigned drivers while the inventory answers
 * stay fixed. As the commands are answered by a ReplayGuard, it must be in place before
 * run_driver_errors is called. The problem-device query leads: when it fails, the summary asks for
 * a manual check and the details open with the PowerShell error, while a failed inventory just
 * leaves its error under its caption.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using testing_support::crlf_lines;
using testing_support::printed_lines;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

// Shared by the ordinary run and the unwritable one, so both aim at the same file name.
constexpr std::string_view DRIVER_DETAILS = "driver_error_details.txt";

// The complete recommendation block, heading included, for a machine where both device lists came
// back empty. Tests append it to the result lines, so it must stay the last thing printed.
const std::string MAINTENANCE_ADVICE = printed_lines({
    "Recommendation:",
    "- Keep your drivers updated regularly.",
    "- Check Windows Update monthly for driver updates.",
    "- Visit manufacturer's website for latest drivers if you experience hardware issues.",
});

// Relies on the ReplayGuard held by the calling test and returns the printed text together with
// the details.
testing_support::ScenarioOutcome run_driver_errors() {
    return run_scenario(find_diagnostic("driver_error"), DRIVER_DETAILS);
}

// Answers for the two device lists; every inventory script answers with its own name.
ordered_json machine_with(std::string problem_devices, std::string unsigned_drivers) {
    // The problem-device answer must stay at index 0, because the failed-query test overwrites
    // commands[0]. Empty strings for both parameters give a machine without driver errors. The
    // spaces and line break around "device table" are there on purpose, so that a test can see
    // them trimmed away.
    return {
        {"os", "windows"},
        {"commands",
         {{{"contains", "ConfigManagerErrorCode -ne 0"}, {"stdout", std::move(problem_devices)}},
          {{"contains", "IsSigned -eq $false"}, {"stdout", std::move(unsigned_drivers)}},
          {{"contains", "Get-PnpDevice"}, {"stdout", "  device table  \r\n"}},
          {{"contains", "Win32_PnPSignedDriver"}, {"stdout", "driver table"}},
          {{"contains", "Win32_ComputerSystem"}, {"stdout", "Manufacturer : VORQUIL"}},
          {{"contains", "Win32_QuickFixEngineering"}, {"stdout", ""}}}},
    };
}

TEST(DriverErrors, RecordedMachinesPrintTheirWholeSummary) {
    // The notebook has both kinds of finding and so gets advice for both; the desktop has neither
    // and gets the maintenance advice instead.
    const struct {
        const char* machine;
        std::string summary;
    } cases[] = {
        {"win11-notebook-wifi",
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- Found 2 device(s) with driver issues.",
                        "- Found 1 unsigned driver(s) (potential security risk).", "Recommendation:",
                        "- Update drivers via Device Manager or manufacturer's website.",
                        "- Check Windows Update for automatic driver updates.",
                        "- Consider updating to signed drivers from official sources."})},
        {"win10-desktop-wired", printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- No problematic devices detected.",
                                               "- No driver errors found."}) +
                                    MAINTENANCE_ADVICE},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(testing_support::machine(c.machine));
        // An exact comparison, so the maintenance advice turning up next to real findings would
        // fail the notebook case.
        EXPECT_EQ(run_driver_errors().printed, c.summary) << c.machine;
    }
}

TEST(DriverErrors, DetailsListEveryProbeInItsOrder) {
    ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    // The whole text is compared, which fixes the order of the sections and the blank line after
    // each. The tables carry their own line breaks because one probe's output is copied in as a
    // single block. The last empty entry stands for the blank line that closes the final section.
    EXPECT_EQ(run_driver_errors().details,
              crlf_lines({
                  "=== Driver Error Technical Details ===",
                  "",
                  "Problematic Devices (Win32_PnPEntity, ConfigManagerErrorCode != 0):",
                  "Imagined Fingerprint Reader (error code 28, USB\\VID_0000&PID_00F1\\VQ00000001)",
                  "Imagined SD Card Reader (error code 53, PCI\\VEN_0000&DEV_0C42\\4&00000000&0&00E4)",
                  "",
                  "All Device Drivers:",
                  "Name                          Status Class     Manufacturer\r\n"
                  "----                          ------ -----     ------------\r\n"
                  "HID Keyboard Device           OK     Keyboard  (Standard keyboards)\r\n"
                  "Imagined Fingerprint Reader   Error  Biometric Imagined Sensors Ltd.",
                  "",
                  "Driver Versions and Dates:",
                  "DeviceName                    DriverVersion  DriverDate            IsSigned\r\n"
                  "----------                    -------------  ----------            --------\r\n"
                  "HID Keyboard Device           10.0.22621.1   6/21/2006 12:00:00 AM     True\r\n"
                  "Imagined Card Reader          1.0.3.7        3/2/2019 12:00:00 AM     False",
                  "",
                  "Unsigned Drivers:",
                  "Imagined Card Reader (version 1.0.3.7)",
                  "",
                  "System Hardware Information:",
                  "Manufacturer : VORQUIL\r\nModel        : VQ-NB14",
                  "",
                  "Recent Driver Updates:",
                  "No recent driver updates found",
                  "",
              }));
}

// The four answers cover the shapes the query can return: a lone JSON object counts as one driver,
// an array counts its elements, empty output means none, and cut-off JSON means not checked. An
// empty name is shown as "Unknown device", and a null or absent version as "N/A".
TEST(DriverErrors, UnsignedDriversAreReportedWithoutTheMaintenanceAdvice) {
    const struct {
        // The raw output given to the unsigned-driver query, also used as the label when a case
        // fails.
        std::string unsigned_drivers;
        std::string summary;
        // Starts with the caption and ends with the blank line after the section, so an extra
        // driver in between would not match.
        std::string in_details;
    } cases[] = {
        {R"({"DeviceName": "Imagined Reader", "DriverVersion": "2.1"})",
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- No problematic devices detected.",
                        "- Found 1 unsigned driver(s) (potential security risk).", "Recommendation:",
                        "- Consider updating to signed drivers from official sources."}),
         "Unsigned Drivers:\r\nImagined Reader (version 2.1)\r\n\r\n"},
        {R"([{"DeviceName": "", "DriverVersion": null}, {"DeviceName": "Imagined Pad"}])",
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- No problematic devices detected.",
                        "- Found 2 unsigned driver(s) (potential security risk).", "Recommendation:",
                        "- Consider updating to signed drivers from official sources."}),
         "Unsigned Drivers:\r\nUnknown device (version N/A)\r\nImagined Pad (version N/A)\r\n\r\n"},
        {"",
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- No problematic devices detected.", "- No driver errors found."}) +
             MAINTENANCE_ADVICE,
         "Unsigned Drivers:\r\nNo unsigned drivers found\r\n\r\n"},
        // Unread, the unsigned drivers leave "no driver errors" unsaid.
        {"{\"DeviceName\": ",
         printed_lines({"=== Diagnosing Driver Errors ===", "Result:", "- No problematic devices detected.",
                        "- Not checked: unsigned drivers (PowerShell output is not valid JSON)", "Recommendation:",
                        "- Run as administrator to let this check run."}),
         "Unsigned Drivers:\r\nError checking unsigned drivers: PowerShell output is not valid JSON\r\n\r\n"},
    };
    for (const auto& c : cases) {
        // The problem-device answer is kept empty, so each case prints "No problematic devices
        // detected." and differs only through the unsigned drivers.
        ReplayGuard replay(machine_with("", c.unsigned_drivers));
        const auto outcome = run_driver_errors();
        // In the malformed case this also shows that the advice to run as administrator takes the
        // place of the maintenance advice.
        EXPECT_EQ(outcome.printed, c.summary) << c.unsigned_drivers;
        EXPECT_TRUE(probe::contains(outcome.details.value(), c.in_details)) << outcome.details.value();
        // Inventory outputs are trimmed.
        EXPECT_TRUE(probe::contains(outcome.details.value(), "\r\nAll Device Drivers:\r\ndevice table\r\n\r\n"));
    }
}

TEST(DriverErrors, AFailedDeviceQueryAsksForAManualCheck) {
    // Builds the complete expected summary for a failed device query: the error ends the single
    // result line, then come two fixed recommendations, then any advice that belongs to the kind
    // of failure. A timeout adds one line, while malformed JSON and a refusal add none.
    const auto manual_check = [](const std::string& error, std::initializer_list<std::string_view> more_advice) {
        auto text = printed_lines({
            "=== Diagnosing Driver Errors ===",
            "Result:",
        });
        // Added by hand with its own line break because the error text varies from case to case.
        text += "- Not checked: Unable to scan for driver errors (PowerShell access required): " + error + "\n";
        text += printed_lines({
            "Recommendation:",
            "- Manually check Device Manager for devices with yellow warning signs.",
            "- Run as Administrator for complete driver analysis.",
        });
        // Extra advice goes after the fixed lines, so the order in the list is the order expected
        // in print.
        for (const auto advice : more_advice) text += "- " + std::string(advice) + "\n";
        return text;
    };
    const struct {
        const char* name;
        ordered_json answer;  // null: PowerShell is missing altogether
        // What the details must quote after "Error running PowerShell command: "; for the missing
        // PowerShell it is only the start, since the system's own reason follows.
        std::string error;
        // Left empty when the full wording cannot be known in advance; the printed text is then
        // checked piece by piece.
        std::string summary;
    } cases[] = {
        {"timing out", {{"timeout", true}}, "PowerShell timed out after 60 seconds",
         manual_check("PowerShell timed out after 60 seconds", {"Run the diagnosis again when the system is less busy."})},
        {"malformed JSON", {{"stdout", "[{\"Name\""}}, "PowerShell output is not valid JSON",
         manual_check("PowerShell output is not valid JSON", {})},
        {"refused", {{"stdout", ""}, {"stderr", "Access denied"}, {"exit_code", 1}}, "PowerShell exited with code 1: Access denied",
         manual_check("PowerShell exited with code 1: Access denied", {})},
        {"PowerShell missing", nullptr, "PowerShell could not be started: ", ""},
    };
    for (const auto& c : cases) {
        ordered_json profile = machine_with("", "");
        if (c.answer.is_null()) {
            // With no answers left, the other PowerShell queries fail as well, unlike in the
            // remaining cases, where just the first query does.
            profile["commands"] = ordered_json::array();
        } else {
            // Replaces the whole entry, including the text that selects the command, so the next
            // line has to put that text back. In the other order it would be lost and the answer
            // would match nothing.
            profile["commands"][0] = c.answer;
            profile["commands"][0]["contains"] = "ConfigManagerErrorCode -ne 0";
        }
        ReplayGuard replay(profile);
        const auto outcome = run_driver_errors();
        if (!c.summary.empty()) {
            EXPECT_EQ(outcome.printed, c.summary) << c.name;
        } else {
            // Every PowerShell probe is unchecked; the advice to install PowerShell comes once.
            EXPECT_TRUE(probe::contains(outcome.printed, "\n- Not checked: Unable to scan for driver errors (PowerShell access "
                                                         "required): PowerShell could not be started: "))
                << outcome.printed;
            // The unsigned-driver query is tried even after the device query has failed, and it
            // reports its own failure on a separate line.
            EXPECT_TRUE(probe::contains(outcome.printed, "\n- Not checked: unsigned drivers (PowerShell could not be started: "))
                << outcome.printed;
            // Two probes failed for the same reason, yet the text must end with one installation
            // line directly after the administrator advice.
            EXPECT_TRUE(outcome.printed.ends_with("\n- Run as Administrator for complete driver analysis.\n- Install PowerShell "
                                                  "or allow it to start, then run the diagnosis again.\n"))
                << outcome.printed;
        }
        const auto& details = outcome.details.value();
        // Beginning the match at the end of the title shows that the error block is the first
        // section of the details.
        EXPECT_TRUE(probe::contains(details, "Technical Details ===\r\n\r\nPowerShell Command Error:\r\nError running PowerShell command: " +
                                                 c.error))
            << c.name << "\n" << details;
        // The error block stands in place of the device section, so its caption must not appear as
        // though the list had been read.
        EXPECT_FALSE(probe::contains(details, "Problematic Devices")) << c.name;
    }
}

TEST(DriverErrors, InventoriesThatFailLeaveTheirErrorUnderTheirCaption) {
    // An empty command list makes PowerShell fail to start for each query, so all the inventories
    // fail in a single run.
    ReplayGuard replay(ordered_json{{"os", "windows"}, {"commands", ordered_json::array()}});
    const auto details = run_driver_errors().details.value();
    // Each part joins a caption to its own error wording, which would expose an error filed under
    // the wrong heading. The parts end at the colon because the reason behind it comes from the
    // system.
    for (const auto* part : {"\r\nAll Device Drivers:\r\nError retrieving device drivers: PowerShell could not be started: ",
                             "\r\nDriver Versions and Dates:\r\nError retrieving driver information: PowerShell could not be started: ",
                             "\r\nUnsigned Drivers:\r\nError checking unsigned drivers: PowerShell could not be started: ",
                             "\r\nSystem Hardware Information:\r\nError retrieving hardware information: PowerShell could not be started: ",
                             "\r\nRecent Driver Updates:\r\nError retrieving update history: PowerShell could not be started: "}) {
        EXPECT_TRUE(probe::contains(details, part)) << part << "\n" << details;
    }
    // The blank line after the last section is kept even when that section holds nothing but an
    // error.
    EXPECT_TRUE(details.ends_with("\r\n\r\n"));
}

TEST(DriverErrors, AnUnwritableDetailsFileIsWarnedAboutBeforeTheResult) {
    ReplayGuard replay(testing_support::machine("win10-desktop-wired"));
    const auto outcome = testing_support::run_with_unwritable_details(find_diagnostic("driver_error"), DRIVER_DETAILS);
    EXPECT_FALSE(outcome.error);
    // The warning must come straight after the title, ahead of the results, so the reader learns
    // first that no details were saved.
    EXPECT_TRUE(outcome.printed.starts_with("=== Diagnosing Driver Errors ===\nWarning: Could not save technical details: "))
        << outcome.printed;
    // The healthy desktop's advice still closes the output, so the failed write changes neither
    // the findings nor the recommendations.
    EXPECT_TRUE(outcome.printed.ends_with(MAINTENANCE_ADVICE));
}

}  // namespace
}  // namespace pexlo::scenarios
