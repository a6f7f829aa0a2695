// The check's runner with real processes: a command that hangs is ended with its whole tree, and the
// check that follows runs.
#include <gtest/gtest.h>

#include "diagnostics/components/commands.h"
#include "support/process_tree.h"
#include "support/temp_dir.h"

namespace pexlo::components {
namespace {

TEST(CommandRunner, AHangingCommandIsKilledWithEverythingItStarted) {
    for (const bool leaves_group : {false, true}) {
        testing_support::TempDir dir;
        try {
            run({"sh", "-c", testing_support::process_tree_line(dir.path(), leaves_group)}, std::chrono::seconds(1));
            ADD_FAILURE() << "the run did not time out";
        } catch (const CommandError& e) {
            EXPECT_NE(std::string(e.what()).find("timed out after 1 seconds"), std::string::npos) << e.what();
        }
        testing_support::expect_process_tree_gone(dir.path());
        // the next command runs as usual
        const auto next = run({"sh", "-c", "echo next; echo oops >&2; exit 3"});
        EXPECT_EQ(next.exit_code, 3);
        EXPECT_EQ(next.out, "next\n");
        EXPECT_EQ(next.err, "oops\n");
    }
    EXPECT_THROW(run({"/nonexistent/program"}), CommandError);
}

}  // namespace
}  // namespace pexlo::components
