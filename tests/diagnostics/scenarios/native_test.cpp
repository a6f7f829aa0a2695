// The scenario runners against real processes of this machine.
#include <gtest/gtest.h>

#include "diagnostics/scenarios/runtime.h"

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

}  // namespace
}  // namespace pexlo::scenarios
