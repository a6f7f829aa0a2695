// pexlo --record-profile end to end: usage errors, files that cannot be written, and a recording that
// leaves the profile and nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/files.h"
#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

using testing_support::TempDir;
using namespace std::chrono_literals;

// Runs the built executable as a child process with the folder as its working directory, so a file
// written to a relative path shows up there. A machine name selects a fixture through the
// environment; left empty, no profile is set. A timeout or failed start is reported by an EXPECT,
// so the result still reaches the caller, whose own checks then run too.
platform::ProcessResult pexlo(const std::vector<std::string>& args, const std::filesystem::path& folder,
                              const std::string& machine = {}) {
    std::vector<std::string> argv = {PEXLO_EXECUTABLE};
    argv.insert(argv.end(), args.begin(), args.end());
    auto request = platform::ProcessRequest::args(argv);
    request.working_directory = folder;
    request.timeout = 240s;
    request.decoding = platform::Decoding::Utf8;
    if (!machine.empty()) {
        request.environment = {
            {"PEXLO_MACHINE_PROFILE", std::string(PEXLO_FIXTURES_DIR) + "/record/" + machine + ".json"}};
    }
    auto result = platform::host().run(request);
    EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << result.error_text;
    return result;
}

// Lists one level only, by bare name. Directory iteration has no specified order, so the names are
// sorted to be comparable with a fixed list.
std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Exit code 2 stands for a wrong command line, 1 for a target that cannot be written. Both must
// come before the first step.
TEST(RecordCli, RefusesBeforeRecordingWhatItCannotDo) {
    const TempDir dir;
    std::filesystem::create_directories(dir / "a folder");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit_code;
        std::string says;
    };
    // The /proc row needs a folder that exists yet accepts no new file, even from root, which
    // permission bits on a temporary folder would not ensure.
    const Case cases[] = {
        {"no file", {"--record-profile"}, 2, "needs the FILE to write"},
        {"unknown option", {"--record-profile", "p.json", "--fast"}, 2, "unrecognized argument: --fast"},
        {"missing folder", {"--record-profile", (dir / "missing" / "p.json").string()}, 1, "does not exist"},
        {"a folder as the file", {"--record-profile", (dir / "a folder").string()}, 1, "it is a folder"},
        {"a folder no one writes into",
         {"--record-profile", "/proc/pexlo-profile.json"},
         1,
         "cannot write /proc/pexlo-profile.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = pexlo(c.args, dir.path());
        EXPECT_EQ(result.exit_code, c.exit_code) << result.out << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
        // Refused at once: no step ran.
        EXPECT_EQ(result.out.find("Full scan"), std::string::npos) << result.out;
    }
    // The relative "p.json" would have landed here, and so would a newly created "missing" folder;
    // just the folder made by the test may remain.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a folder"});
}

TEST(RecordCli, WritesTheProfileWholeAndNothingElse) {
    const TempDir dir;
    // The working folder is kept apart from the profile's folder, so stray files in either one can
    // be told from the profile itself.
    std::filesystem::create_directories(dir / "work");
    const auto profile = dir / "machine.json";
    // With an older file in place, the run has to replace existing content; leftovers of this text
    // would break the JSON parse below.
    platform::write_file_atomic(profile, "an older profile");
    const auto result =
        pexlo({"--record-profile", profile.string(), "--no-redact"}, dir / "work", "linux-identifiers");
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The bracket in the searched text demands a bracketed prefix right before the step's name, so
    // a mere mention of the step elsewhere does not match.
    EXPECT_NE(result.out.find("] Full scan"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("] Component check: Battery"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(identifiers kept) to " + profile.string()), std::string::npos) << result.out;

    const auto written = nlohmann::ordered_json::parse(platform::read_file(profile).value_or("{}"));
    EXPECT_EQ(written["os"], "linux");
    EXPECT_EQ(written["redacted"], false);
    EXPECT_FALSE(written["files"].empty());
    // No temporary file beside the profile, and the steps' reports stayed out of the working folder.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"machine.json", "work"}));
    EXPECT_TRUE(names_in(dir / "work").empty());
}

}  // namespace
}  // namespace pexlo
