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

TEST(ScenarioDiagnosticsNative, BatteryStopsAfterItsTwoLinesOffWindows) {
    testing_support::TempDir folder;
    testing_support::ScopedCurrentPath cwd(folder.path());
    platform::OutputCapture capture;
    ASSERT_NO_THROW(find_diagnostic("battery_problems")());
    EXPECT_EQ(capture.text(),
              "=== Diagnosing Battery Problems ===\nResult:\n- Not checked: not available on this system (battery "
              "diagnostics available only on Windows systems)\n"
              "Recommendation:\n- Use built-in battery diagnostics for your operating system.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "battery_problems_details.txt"));
}

// The scenarios on this (non-Windows) machine: the Windows tools are missing and fail at once, the
// metrics are real, and the connectivity test pings this machine itself.
TEST(ScenariosNative, EachScenarioCompletesWithItsHeadingAndDetails) {
    ::setenv("PEXLO_CONNECTIVITY_HOST", "127.0.0.1", 1);
    const struct {
        Diagnostic diagnostic;
        const char* details;
        std::string heading;
        std::vector<std::string> printed;       // parts of the summary
    } cases[] = {
        {find_diagnostic("blue_screen"), "bsod_details.txt", "Blue Screen Error",
         {"\n- Memory usage: ", "\n- Disk usage: "}},
        {find_diagnostic("slow_system"), "slow_system_details.txt", "Slow System", {"\nResult:\n- ", "\nRecommendation:\n- "}},
        {find_diagnostic("wireless_connectivity"), "wireless_connectivity_details.txt", "Wireless Connectivity",
         {"\nNetwork Configuration:\nError: "}},
        {find_diagnostic("driver_error"), "driver_error_details.txt", "Driver Errors",
         {"\nResult:\n- ", "\nRecommendation:\n- "}},
        {find_diagnostic("slow_boot"), "slow_boot_details.txt", "Slow Boot Time",
         {"\n- System booted at: ", "\n- Not checked: boot performance log (not available on this system (powershell: "}},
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

TEST(ScenariosNative, TheConnectivityTestPingsTheConfiguredHostWithTheLocalCountFlag) {
    ::setenv("PEXLO_CONNECTIVITY_HOST", "127.0.0.1", 1);
    const auto outcome = testing_support::run_scenario(find_diagnostic("wireless_connectivity"), "wireless_connectivity_details.txt");
    ::unsetenv("PEXLO_CONNECTIVITY_HOST");
    const auto& details = outcome.details.value();
    EXPECT_TRUE(probe::contains(details, "\nConnectivity Test (ping 127.0.0.1):\n")) << details;
    const bool answered = probe::contains(outcome.printed, "\nInternet connectivity OK.\n");
    EXPECT_EQ(answered, run_command("ping -c 1 127.0.0.1", std::chrono::seconds(10)).rfind("Error", 0) != 0) << details;
}

}  // namespace
}  // namespace pexlo::scenarios
