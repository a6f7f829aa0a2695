// The About card's system line, from recorded registry values.
#include <gtest/gtest.h>

#include "probe/system_version.h"
#include "support/replay.h"

namespace pexlo::probe {
namespace {

using nlohmann::ordered_json;

// Wraps the values in a replay of a Windows machine whose one recorded registry key is
// CurrentVersion. The guard is a local, so the replay stays in force until the returned string has
// been built.
std::string version_with(const ordered_json& values) {
    testing_support::ReplayGuard replay(ordered_json{
        {"os", "windows"},
        {"registry", {{"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", {{"values", values}}}}}});
    return windows_version_string();
}

TEST(WindowsVersionString, NamesEditionReleaseAndBuild) {
    struct Case {
        ordered_json values;
        const char* text;
    };
    // The build number decides the name: 22631 turns the recorded "Windows 10 Pro" into "Windows
    // 11 Pro", while 19045 leaves it alone. UBR follows the build after a dot, and a missing
    // DisplayVersion leaves no gap. A missing or unreadable build counts as 0, and the doubled
    // blank in the last product name shrinks to one.
    const Case cases[] = {
        {{{"CurrentBuildNumber", "22631"},
          {"ProductName", "Windows 10 Pro"},
          {"DisplayVersion", "23H2"},
          {"UBR", 4317}},
         "Windows 11 Pro 23H2 (build 22631.4317)"},
        {{{"CurrentBuildNumber", "19045"}, {"ProductName", "Windows 10 Pro"}, {"DisplayVersion", "22H2"}},
         "Windows 10 Pro 22H2 (build 19045)"},
        {{{"CurrentBuildNumber", "26200"}, {"ProductName", "Windows 10 Home Single Language"}, {"UBR", 9457}},
         "Windows 11 Home Single Language (build 26200.9457)"},
        {{{"UBR", 1}}, "Windows (build 0.1)"},
        {{{"CurrentBuildNumber", "n/a"}, {"ProductName", "Windows 10  Enterprise"}},
         "Windows 10 Enterprise (build 0)"},
    };
    for (const auto& c : cases) EXPECT_EQ(version_with(c.values), c.text) << c.values.dump();
}

TEST(WindowsVersionString, WithoutTheKeyNamesTheSystemAndItsRelease) {
    // This replay records no registry, so the text comes from the platform's name and release. The
    // node name stays out of it.
    testing_support::ReplayGuard replay(
        ordered_json{{"os", "linux"}, {"platform", {{"release", "6.1.0-18-amd64"}, {"node", "bench-7"}}}});
    EXPECT_EQ(windows_version_string(), "Linux 6.1.0-18-amd64");
}

}  // namespace
}  // namespace pexlo::probe
