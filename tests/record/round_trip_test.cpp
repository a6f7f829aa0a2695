// Recording this machine and replaying the profile: the replay shows what the recorded run showed.
#include <gtest/gtest.h>

#include "platform/host.h"
#include "platform/replay/replay_host.h"
#include "record/record.h"
#include "record/step_outputs.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using testing_support::TempDir;

TEST(RecordRoundTrip, ThisMachineReplaysAsRecorded) {
    for (const bool redact : {false, true}) {
        SCOPED_TRACE(redact ? "redacted" : "identifiers kept");
        const TempDir dir;
        const auto profile = dir / "machine.json";
        const auto recorded = record::record_machine_profile(profile, {.redact = redact});
        ASSERT_TRUE(recorded.ok) << recorded.error_text;
        ASSERT_FALSE(recorded.outputs.empty());

        const platform::ScopedHost replay(platform::ReplayHost::from_file(profile));
        EXPECT_EQ(
            static_cast<const platform::ReplayHost&>(platform::host()).profile().value("redacted", !redact),
            redact);
        testing_support::expect_same_outputs(recorded.outputs, record::run_record_steps());
    }
}

}  // namespace
}  // namespace pexlo
