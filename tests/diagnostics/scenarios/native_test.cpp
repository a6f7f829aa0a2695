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

// The command strings rely on shell syntax such as quotes, `;` and `>&2`. On failure, stderr is
// preferred, then stdout, then the bare exit code: `exit 3` with both streams filled yields
// "Error: err", and a silent `exit 1` yields "Error: exit code 1".
TEST(ScenarioRunCommandNative, ExitCodesTimeOutsAndMissingPrograms) {
    EXPECT_EQ(run_command("printf '  two words \\n'"), "two words");
    EXPECT_EQ(run_command("echo only on stdout; exit 1"), "Error: only on stdout");
    EXPECT_EQ(run_command("exit 1"), "Error: exit code 1");
    EXPECT_EQ(run_command("echo out; echo err >&2; exit 3"), "Error: err");
    EXPECT_EQ(run_command("sleep 30", std::chrono::seconds(1)), "Error: command timed out after 1s");
    // The text after the prefix comes from the machine's own shell, so it is not pinned.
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

// The seven scenarios on this machine ask Linux's own sources; their tests are
// linux_system_native_test.cpp and linux_kernel_native_test.cpp.

}  // namespace
}  // namespace pexlo::scenarios
