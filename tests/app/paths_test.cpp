/*
 * Checks how the program picks its role from the arguments and where it finds its folders and
 * files. ReplayGuard supplies the system, home folder, executable path and environment, so the
 * expected paths do not depend on the machine that runs the tests. Where the answer depends on
 * what exists on disk, a TempDir holds the real files and the replayed paths point into it.
 */
#include "app/paths.h"

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::app {
namespace {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;
using testing_support::TempDir;

TEST(Dispatch, ScanEngineCountsOnlyAsTheFirstArgument) {
    struct Case {
        std::vector<std::string> args;
        bool engine;
        std::vector<std::string> engine_args;
    };
    // The flag must be the whole first argument: behind other arguments or with "=1" attached it
    // does not select the engine. When it does, it is taken off and the rest is passed on in
    // order.
    const std::vector<Case> cases = {
        {{}, false, {}},
        {{"--scan-engine"}, true, {}},
        {{"--scan-engine", "--components", "system"}, true, {"--components", "system"}},
        {{"--scan-type", "full", "--scan-engine"}, false, {}},
        {{"--scan-engine=1"}, false, {}},
    };
    for (const auto& c : cases) {
        const auto role = decide_role(c.args);
        EXPECT_EQ(role.engine, c.engine) << ::testing::PrintToString(c.args);
        EXPECT_EQ(role.engine_args, c.engine_args);
    }
}

TEST(Paths, DataFolderFromLocalAppDataElseHome) {
    ReplayGuard replay(
        ordered_json{{"os", "linux"}, {"home", "/home/ada"}, {"env", {{"LOCALAPPDATA", "/data/local"}}}});
    EXPECT_EQ(app_data_dir(), std::filesystem::path("/data/local/VORQUIL/PEXLO"));
    EXPECT_EQ(settings_file(), std::filesystem::path("/data/local/VORQUIL/PEXLO/settings.json"));
    // An empty variable counts like an unset one. Taken literally, it would give a data folder
    // relative to the working directory.
    replay->set_env("LOCALAPPDATA", "");
    EXPECT_EQ(app_data_dir(), std::filesystem::path("/home/ada/VORQUIL/PEXLO"));
    replay->set_env("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(app_data_dir(), std::filesystem::path("/home/ada/VORQUIL/PEXLO"));
}

TEST(Paths, ResourcesAndEngineCommandFollowTheExecutable) {
    // The executable's folder is the base for the assets, and its full path is the first element
    // of the engine command: the engine is the same program started with --scan-engine in front of
    // the given arguments.
    ReplayGuard replay(ordered_json{{"os", "linux"}, {"executable", "/opt/pexlo/bin/pexlo"}});
    EXPECT_EQ(resource_path({"assets", "vorquil_logo.png"}),
              std::filesystem::path("/opt/pexlo/bin/assets/vorquil_logo.png"));
    EXPECT_EQ(icon_file(), std::filesystem::path("/opt/pexlo/bin/assets/vorquil.ico"));
    EXPECT_EQ(scan_engine_command({"--scenario", "slow_boot"}),
              (std::vector<std::string>{"/opt/pexlo/bin/pexlo", "--scan-engine", "--scenario", "slow_boot"}));
}

TEST(Paths, ResourcesBesideTheExecutableElseInTheSharedFolderOfAnInstall) {
    struct Case {
        std::string executable;
        std::vector<std::string> asset_folders;  // made under the temporary folder
        std::string base;                        // expected, under the temporary folder
    };
    // In order: only the shared folder has assets and is used; both have them and the executable's
    // folder wins; neither has them and the executable's folder is the fallback; the executable is
    // not in a bin folder, so the share folder next to its own folder is ignored although it has
    // assets.
    const std::vector<Case> cases = {
        {"usr/bin/pexlo", {"usr/share/vorquil-pexlo/assets"}, "usr/share/vorquil-pexlo"},
        {"usr/bin/pexlo", {"usr/bin/assets", "usr/share/vorquil-pexlo/assets"}, "usr/bin"},
        {"usr/bin/pexlo", {}, "usr/bin"},
        {"opt/pexlo/pexlo", {"opt/share/vorquil-pexlo/assets"}, "opt/pexlo"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, or the assets made for one case would decide the next.
        TempDir dir;
        for (const auto& folder : c.asset_folders) std::filesystem::create_directories(dir / folder);
        ReplayGuard replay(ordered_json{{"os", "linux"}, {"executable", (dir / c.executable).string()}});
        EXPECT_EQ(resource_base(), dir / c.base) << c.executable << " " << ::testing::PrintToString(c.asset_folders);
    }
}

TEST(Paths, ServerConfigPrefersTheDataFolderCopy) {
    TempDir dir;
    ReplayGuard replay(ordered_json{{"os", "linux"},
                                    {"executable", (dir / "bin/pexlo").string()},
                                    {"env", {{"LOCALAPPDATA", (dir / "local").string()}}}});
    // The three steps build on each other: no file gives nullopt, the file beside the executable
    // is found next, and the one in the data folder then takes precedence while the first still
    // exists.
    EXPECT_EQ(server_config_path(), std::nullopt);
    const auto shipped = dir.write("bin/server_config.json", "{}");
    EXPECT_EQ(server_config_path(), shipped);
    const auto personal = dir.write("local/VORQUIL/PEXLO/server_config.json", "{}");
    EXPECT_EQ(server_config_path(), personal);
}

TEST(Paths, PrepareDataFolderCreatesItAndMakesItCurrent) {
    TempDir dir;
    // prepare_data_folder changes the working directory of the whole process. This guard is
    // declared after dir and so is destroyed before it, while the temporary folder still exists.
    testing_support::ScopedCurrentPath keep(dir.path());
    ReplayGuard replay(ordered_json{{"os", "linux"}, {"env", {{"LOCALAPPDATA", (dir / "a/b").string()}}}});
    const auto folder = prepare_data_folder();
    // The current path may come back with symbolic links resolved, so the returned folder is made
    // canonical before the two are compared.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(folder));
    EXPECT_NO_THROW(prepare_data_folder());  // an existing folder is fine
}

TEST(Paths, PrepareDataFolderFailsWithAClearMessage) {
    TempDir dir;
    // A plain file at the place of the parent folder makes creating anything below it fail,
    // whatever rights the test runs with.
    dir.write("blocked", "a file where a folder should be");
    ReplayGuard replay(
        ordered_json{{"os", "linux"}, {"env", {{"LOCALAPPDATA", (dir / "blocked").string()}}}});
    try {
        prepare_data_folder();
        // FAIL records the failure and returns without throwing, so the handler below sees only
        // what prepare_data_folder threw.
        FAIL() << "expected a failure";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot create its data folder"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pexlo::app
