// The scenario runners against real processes of this machine.
#include <gtest/gtest.h>

#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/temp_dir.h"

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

TEST(ScenarioPowerShellNative, AMissingPowerShellRaisesAndTheThermalProbeSaysSo) {
    if (run_command("command -v powershell").rfind("Error", 0) != 0) GTEST_SKIP() << "PowerShell is installed here";
    EXPECT_THROW(run_ps("Get-Date"), ProbeError);
    EXPECT_THROW(get_problem_devices(), ProbeError);
    EXPECT_TRUE(read_thermal_zones().second.starts_with("Thermal query failed: "));
}

TEST(ScenarioDiagnosticsNative, BatteryStopsAfterItsTwoLinesOffWindows) {
    testing_support::TempDir folder;
    testing_support::ScopedCurrentPath cwd(folder.path());
    platform::OutputCapture capture;
    ASSERT_NO_THROW(diagnose_battery_problems());
    EXPECT_EQ(capture.text(),
              "=== Diagnosing Battery Problems ===\nResult:\n- Battery diagnostics available only on Windows systems.\n"
              "Recommendation:\n- Use built-in battery diagnostics for your operating system.\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "battery_problems_details.txt"));
}

TEST(ScenarioDiagnosticsNative, NotRespondingFinishesWithTheWindowsProbesInTheirErrorTexts) {
    testing_support::TempDir folder;
    testing_support::ScopedCurrentPath cwd(folder.path());
    platform::OutputCapture capture;
    ASSERT_NO_THROW(diagnose_system_not_responding());
    EXPECT_TRUE(capture.text().starts_with("=== Diagnosing System Not Responding ===\nResult:\n- No hung processes detected.\n"))
        << capture.text();
    EXPECT_NE(capture.text().find("\nRecommendation:\n- "), std::string::npos) << capture.text();
    const auto details = platform::read_file(folder / "system_not_responding_details.txt").value_or("");
    for (const char* lines : {"Applications Not Responding:\nNone\n\n", "Running Processes: ",
                              "Critical System Errors (last 7 days, newest 100):\nError: ",
                              "Windows Update Status:\nNo pending restart required\n\n"}) {
        EXPECT_NE(details.find(lines), std::string::npos) << lines << "\n---\n" << details;
    }
    EXPECT_EQ(details.find("Error measuring performance"), std::string::npos) << details;
}

}  // namespace
}  // namespace pexlo::scenarios
