// The scenario runners against real processes of this machine.
#include <gtest/gtest.h>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/temp_dir.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace {

TEST(ScenarioRunCommandNative, ExitCodesTimeOutsAndMissingPrograms) {
    EXPECT_EQ(run_command("printf '  two words \\n'"), "two words");
    EXPECT_EQ(run_command("echo only on stdout; exit 1"), "Error: only on stdout");
    EXPECT_EQ(run_command("exit 1"), "Error: exit code 1");
    EXPECT_EQ(run_command("echo out; echo err >&2; exit 3"), "Error: err");
    EXPECT_EQ(run_command("sleep 30", std::chrono::seconds(1)), "Error: command timed out after 1s");
    EXPECT_TRUE(run_command("wevtutil qe System /c:5").starts_with("Error: "));
}

// PowerShell's cmdlets are Windows sources: elsewhere they are not available, installed or not.
TEST(ScenarioPowerShellNative, PowerShellProbesAreNotAvailableOffWindows) {
    EXPECT_THROW(run_ps("Get-Date"), NotAvailable);
    EXPECT_THROW(get_problem_devices(), NotAvailable);
    EXPECT_EQ(read_thermal_zones().second, NOT_ON_THIS_SYSTEM);
    EXPECT_EQ(run_command_outcome("wevtutil qe System /c:5").not_run.value_or("").rfind("not available on this system (wevtutil: ", 0),
              0u);
}

TEST(ScenarioDiagnosticsNative, NotRespondingFinishesWithTheWindowsProbesInTheirErrorTexts) {
    testing_support::TempDir folder;
    testing_support::ScopedCurrentPath cwd(folder.path());
    platform::OutputCapture capture;
    ASSERT_NO_THROW(find_diagnostic("system_not_responding")());
    EXPECT_TRUE(capture.text().starts_with("=== Diagnosing System Not Responding ===\nResult:\n- Not checked: hung applications "
                                           "(not available on this system)\n"))
        << capture.text();
    EXPECT_NE(capture.text().find("\nRecommendation:\n- "), std::string::npos) << capture.text();
    const auto details = platform::read_file(folder / "system_not_responding_details.txt").value_or("");
    EXPECT_NE(capture.text().find("\n- Not checked: critical system errors (not available on this system (wevtutil: "),
              std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("\n- Not checked: pending restart (not available on this system)\n"), std::string::npos);
    EXPECT_NE(capture.text().find("\n- This check needs Windows; it has no source on this system yet.\n"), std::string::npos);
    for (const char* lines : {"Applications Not Responding:\nNot checked: not available on this system\n\n", "Running Processes: ",
                              "Critical System Errors (last 7 days, newest 100):\nError: ",
                              "Windows Update Status:\nError checking update status: not available on this system\n\n"}) {
        EXPECT_NE(details.find(lines), std::string::npos) << lines << "\n---\n" << details;
    }
    EXPECT_EQ(details.find("Error measuring performance"), std::string::npos) << details;
}

// The scenarios on this (non-Windows) machine that still ask Windows' sources: the Windows tools are
// missing and fail at once, the metrics are real. The Linux scenarios have their own tests
// (linux_system_native_test.cpp).
TEST(ScenariosNative, EachScenarioCompletesWithItsHeadingAndDetails) {
    ::setenv("PEXLO_CONNECTIVITY_HOST", "127.0.0.1", 1);
    const struct {
        Diagnostic diagnostic;
        const char* details;
        std::string heading;
        std::vector<std::string> printed;       // parts of the summary
    } cases[] = {
        {find_diagnostic("blue_screen"), "bsod_details.txt", "Blue Screen Error",
         {"\n- Not checked: minidump files (not available on this system)\n", "\n- Memory usage: ", "\n- Disk usage: ",
          "\n- Not checked: drivers (not available on this system)\n"}},
        {find_diagnostic("driver_error"), "driver_error_details.txt", "Driver Errors",
         {"\n- Not checked: Unable to scan for driver errors (PowerShell access required): not available on this system\n"}},
    };
    for (const auto& c : cases) {
        const auto outcome = testing_support::run_scenario(c.diagnostic, c.details);
        EXPECT_FALSE(outcome.error) << c.heading << ": " << outcome.error.value_or("");
        EXPECT_TRUE(outcome.printed.starts_with("=== Diagnosing " + c.heading + " ===\n")) << outcome.printed;
        EXPECT_TRUE(outcome.details) << c.heading;
        for (const auto& part : c.printed) EXPECT_TRUE(probe::contains(outcome.printed, part)) << part << "\n" << outcome.printed;
    }
    ::unsetenv("PEXLO_CONNECTIVITY_HOST");
}

}  // namespace
}  // namespace pexlo::scenarios
