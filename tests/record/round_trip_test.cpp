// Recording this machine and replaying the profile: the replay shows what the recorded run showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

#include "platform/host.h"
#include "platform/replay/replay_host.h"
#include "record/record.h"
#include "record/step_outputs.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using testing_support::TempDir;

// Each pass records through the current host, then runs the same steps against the profile just
// written. The outputs must not be empty, since two empty lists would compare as equal and prove
// nothing.
TEST(RecordRoundTrip, ThisMachineReplaysAsRecorded) {
    for (const bool redact : {false, true}) {
        SCOPED_TRACE(redact ? "redacted" : "identifiers kept");
        const TempDir dir;
        const auto profile = dir / "machine.json";
        const auto recorded = record::record_machine_profile(profile, {.redact = redact});
        ASSERT_TRUE(recorded.ok) << recorded.error_text;
        ASSERT_FALSE(recorded.outputs.empty());

        // From here to the end of the loop body platform::host() is the replay, so this must come
        // after the recording.
        const platform::ScopedHost replay(platform::ReplayHost::from_file(profile));
        // The default is the opposite of the expected value, so a profile without the "redacted"
        // key fails: with redact true, a missing key reads as false.
        EXPECT_EQ(
            static_cast<const platform::ReplayHost&>(platform::host()).profile().value("redacted", !redact),
            redact);
        testing_support::expect_same_outputs(recorded.outputs, record::run_record_steps());
    }
}

// An unreadable file gives an empty list, which the caller must reject before comparing. A step
// lacking one of the three keys makes at() throw.
std::vector<record::StepOutput> outputs_of(const std::filesystem::path& file) {
    const auto text = platform::read_file(file);
    if (!text) return {};
    std::vector<record::StepOutput> outputs;
    for (const auto& step : nlohmann::ordered_json::parse(*text))
        outputs.push_back({step.at("step"), step.at("text"), step.at("report")});
    return outputs;
}

// pexlo.exe records wine's machine (its real COM, WMI and registry); this Linux build replays the
// profile and shows what the recorded run showed.
TEST(RecordRoundTrip, AMachineRecordedUnderWineReplaysOnLinux) {
    const std::filesystem::path build = PEXLO_WINDOWS_BUILD_DIR;
    // FAIL leaves the test, so the skip is reached only when the variable is unset. Its mere
    // presence counts, whatever its value.
    if (!std::filesystem::exists(build / "src" / "pexlo.exe") || !std::filesystem::exists(build / "wine-run.sh")) {
        // scripts/test runs this test again once the Windows build is there, and asks for it.
        if (std::getenv("PEXLO_REQUIRE_WINDOWS_BUILD") != nullptr)
            FAIL() << "no Windows cross build in " << build;
        GTEST_SKIP() << "no Windows cross build in " << build << " (cmake --preset windows-wine)";
    }
    const TempDir dir;
    // Wine maps drive Z: to the Linux root by default, so /tmp/x/machine.json becomes
    // Z:\tmp\x\machine.json.
    const auto windows_path = [](const std::filesystem::path& path) {
        auto text = "Z:" + platform::path_to_utf8(path);
        std::replace(text.begin(), text.end(), '/', '\\');
        return text;
    };
    auto request = platform::ProcessRequest::args({platform::path_to_utf8(build / "wine-run.sh"),
                                                   platform::path_to_utf8(build / "src" / "pexlo.exe"),
                                                   "--record-profile", windows_path(dir / "machine.json"),
                                                   "--outputs", windows_path(dir / "outputs.json")});
    request.working_directory = dir.path();
    request.timeout = std::chrono::seconds(240);
    // The child has to be started before the replay host is installed below, because a replay
    // answers from its profile.
    const auto run = platform::host().run(request);
    ASSERT_TRUE(run.succeeded()) << run.error_text << "\n" << run.out << "\n" << run.err;

    const auto recorded = outputs_of(dir / "outputs.json");
    ASSERT_FALSE(recorded.empty());
    const platform::ScopedHost replay(platform::ReplayHost::from_file(dir / "machine.json"));
    // The system comes from the profile and not from this build, so the steps take their Windows
    // paths on Linux.
    ASSERT_EQ(platform::host().os(), platform::OsKind::Windows);
    testing_support::expect_same_outputs(recorded, record::run_record_steps());
}

}  // namespace
}  // namespace pexlo
