/*
 * Checks how machine files are read, both from recorded profiles and from a directory tree on
 * disk. The recorded tests install a replay host built from JSON and then call free functions such
 * as machine_text, which answer from whichever host is in place at that moment. The tree test
 * instead calls the object from make_tree_files directly, and the include test joins profile parts
 * on disk before reading through the host. Absent, refused and failed reads keep separate statuses
 * throughout.
 */
#include "platform/machine_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/replay/replay_host.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

using nlohmann::ordered_json;

// A file's value may be a string, a list, base64 for bytes that JSON text cannot carry, or an
// error. The error's wording picks the status: "Permission denied", in either spelling used here,
// gives AccessDenied, while "Input/output error" gives Failed.
const ordered_json LINUX_FILES = ordered_json::parse(R"({
  "os": "linux",
  "files": {
    "/sys/class/power_supply/BAT0/capacity": "76\n",
    "/sys/class/power_supply/BAT0/status": ["Discharging"],
    "/sys/class/power_supply/AC/online": "0\n",
    "/sys/class/drm/card0-eDP-1/edid": {"base64": "AP///////wA="},
    "/sys/kernel/debug/secret": {"error": "Permission denied"},
    "/proc/broken": {"error": "Input/output error"}
  },
  "links": {"/sys/class/net/wlp2s0/device/driver": "../../../bus/pci/drivers/iwlwifi"},
  "directories": {"/dev/snd": [], "/root": {"error": "permission denied"}, "/var/crash": ["a.crash"]}
})");

TEST(RecordedMachineFiles, ReadsListingsAndLinks) {
    testing_support::ReplayGuard machine(LINUX_FILES);
    EXPECT_EQ(read_machine_file("/sys/class/power_supply/BAT0/capacity").text, "76\n");
    EXPECT_EQ(machine_text("/sys/class/power_supply/BAT0/status"), "Discharging");
    // The length 8 has to be given: the data starts with a zero byte, and without a length the
    // string would end there and be empty.
    EXPECT_EQ(read_machine_file("/sys/class/drm/card0-eDP-1/edid").text, std::string("\0\xff\xff\xff\xff\xff\xff\0", 8));
    // Paths the profile lacks are absent; failures keep their kind.
    EXPECT_EQ(read_machine_file("/sys/class/power_supply/BAT1/capacity").status, FileRead::Status::NotFound);
    // The error kinds survive only in the status; machine_text below turns the same refusal into
    // an empty string.
    EXPECT_EQ(read_machine_file("/sys/kernel/debug/secret").status, FileRead::Status::AccessDenied);
    EXPECT_EQ(read_machine_file("/proc/broken").status, FileRead::Status::Failed);
    // No entry records this folder itself. It exists because recorded paths run through it, so
    // reading it fails instead of being NotFound.
    EXPECT_EQ(read_machine_file("/sys/class/power_supply").status, FileRead::Status::Failed);  // a folder
    EXPECT_EQ(machine_text("/sys/kernel/debug/secret"), "");

    // Folders list the next part of every recorded path, sorted, once each.
    EXPECT_EQ(machine_folder_names("/sys/class/power_supply"), (std::vector<std::string>{"AC", "BAT0"}));
    // The closing slash makes no difference, and "net" is there only because a recorded link lies
    // below it.
    EXPECT_EQ(machine_folder_names("/sys/class/"), (std::vector<std::string>{"drm", "net", "power_supply"}));
    // Files, links and directories all feed the listing: "proc" comes from a file, "dev", "root"
    // and "var" from the directories section.
    EXPECT_EQ(machine_folder_names("/"), (std::vector<std::string>{"dev", "proc", "root", "sys", "var"}));
    // A folder recorded as empty is Listed with no names, unlike /sys/class/sound, which the
    // profile never mentions and which is NotFound.
    EXPECT_EQ(list_machine_folder("/dev/snd").status, DirectoryListing::Status::Listed);
    EXPECT_TRUE(list_machine_folder("/dev/snd").names.empty());
    EXPECT_EQ(list_machine_folder("/root").status, DirectoryListing::Status::AccessDenied);
    EXPECT_EQ(list_machine_folder("/sys/class/sound").status, DirectoryListing::Status::NotFound);
    EXPECT_EQ(machine->list_directory("/var/crash").names, std::vector<std::string>{"a.crash"});

    // Only the last part of the link's target is returned: "../../../bus/pci/drivers/iwlwifi"
    // gives "iwlwifi".
    EXPECT_EQ(machine_link_name("/sys/class/net/wlp2s0/device/driver"), "iwlwifi");
    EXPECT_EQ(machine_link("/sys/class/power_supply/AC/online"), std::nullopt);
    // The interface folder has no entry of its own; the link two levels further down makes it
    // exist.
    EXPECT_TRUE(machine_path_exists("/sys/class/net/wlp2s0"));
    EXPECT_TRUE(machine_path_exists("/sys/class/net/wlp2s0/device/driver"));
    EXPECT_FALSE(machine_path_exists("/sys/class/net/eth0"));
}

TEST(RecordedMachineFiles, ModificationTimesMakeTheirPathsExist) {
    testing_support::ReplayGuard machine(ordered_json::parse(R"({"os": "linux",
      "files": {"/var/lib/apt/lists/lock": ""},
      "mtimes": {"/var/lib/apt/lists/a_InRelease": 1795400000, "/var/lib/apt/lists/": 1795400100,
                 "/var/lib/apt/lists/odd": "yesterday"}})"));
    EXPECT_EQ(machine_modified_time("/var/lib/apt/lists/a_InRelease"), 1795400000);
    EXPECT_EQ(machine_modified_time("/var/lib/apt/lists"), 1795400100);  // compared without the separator
    EXPECT_EQ(machine_modified_time("/var/lib/apt/lists/lock"), std::nullopt)
        << "a file without a recorded time";
    EXPECT_EQ(machine_modified_time("/var/lib/apt/lists/odd"), std::nullopt) << "not a number";
    // "a_InRelease" has a time but no file entry and is still listed, next to "lock" from the
    // files. "odd" is left out, as its time is not a number.
    EXPECT_EQ(machine_folder_names("/var/lib/apt/lists"), (std::vector<std::string>{"a_InRelease", "lock"}));
    EXPECT_TRUE(machine_path_exists("/var/lib/apt/lists/a_InRelease"));

    // The Windows host takes over from the Linux one for the rest of the scope, so the path that
    // just had a time now has none.
    ScopedHost windows(std::make_unique<ReplayHost>(ordered_json{{"os", "windows"}}));
    EXPECT_EQ(machine_modified_time("/var/lib/apt/lists/a_InRelease"), std::nullopt);
}

TEST(RecordedMachineFiles, WindowsHasNone) {
    testing_support::ReplayGuard machine(ordered_json{{"os", "windows"}});
    // With no file source at all, the free functions must still answer: NotFound, an empty list
    // and false, even for "/".
    EXPECT_EQ(machine->machine_files(), nullptr);
    EXPECT_EQ(read_machine_file("/proc/meminfo").status, FileRead::Status::NotFound);
    EXPECT_TRUE(machine_folder_names("/sys").empty());
    EXPECT_FALSE(machine_path_exists("/"));
}

TEST(TreeMachineFiles, ReadsBelowItsRoot) {
    const testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "sys/class/net/eth0");
    std::ofstream(dir.path() / "sys/class/net/eth0/operstate") << "up\n";
    std::error_code error;
    // Making a link can be refused on some systems. The error_code form reports that without
    // throwing, and the link checks below are then left out. The target is never created, so the
    // link dangles.
    std::filesystem::create_directory_symlink("../../devices/eth0", dir.path() / "sys/class/net/link0", error);
    const auto files = make_tree_files(dir.path());
    // An absolute machine path is looked up below the root, here as sys/class/net/eth0/operstate
    // inside the temporary folder.
    EXPECT_EQ(files->read("/sys/class/net/eth0/operstate").text, "up\n");
    EXPECT_EQ(files->read("/sys/class/net/eth1/operstate").status, FileRead::Status::NotFound);
    EXPECT_EQ(files->read("/sys/class/net").status, FileRead::Status::Failed);
    EXPECT_EQ(files->list("/sys/class/net").status, DirectoryListing::Status::Listed);
    EXPECT_EQ(files->list("/nothing").status, DirectoryListing::Status::NotFound);
    if (!error) {
        EXPECT_EQ(files->link_target("/sys/class/net/link0"), "../../devices/eth0");
        EXPECT_TRUE(files->exists("/sys/class/net/link0"));  // a dangling link is still there
    }
    EXPECT_FALSE(files->exists("/sys/class/net/eth1"));

    // The time the file system keeps, in seconds since the epoch.
    const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 5);
    std::filesystem::last_write_time(dir.path() / "sys/class/net/eth0/operstate", written);
    // ASSERT, not EXPECT: the next check dereferences the result, which must not be empty.
    ASSERT_TRUE(files->modified_time("/sys/class/net/eth0/operstate"));
    // Five days are 432000 seconds. The 60 seconds of slack cover the time the test takes and
    // rounding between the two clocks.
    EXPECT_NEAR(static_cast<double>(*files->modified_time("/sys/class/net/eth0/operstate")),
                static_cast<double>(std::time(nullptr) - 5 * 86400), 60.0);
    EXPECT_EQ(files->modified_time("/sys/class/net/eth1/operstate"), std::nullopt);
}

TEST(ReplayProfileIncludes, PartsJoinTheProfile) {
    const testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "parts");
    std::ofstream(dir.path() / "machine.json") << R"({"os": "linux", "include": ["parts/power.json"],
      "files": {"/etc/hostname": "vq-nb\n", "/sys/class/power_supply/AC/online": "1\n"},
      "commands": [{"argv": ["uptime"], "stdout": "up"}]})";
    // Include paths are relative to the file that names them: "more.json" is found in parts/,
    // beside this file. Parts may include further parts.
    std::ofstream(dir.path() / "parts/power.json") << R"({"include": ["more.json"],
      "files": {"/sys/class/power_supply/AC/online": "0\n", "/sys/class/power_supply/BAT0/capacity": "50\n"},
      "commands": [{"argv": ["iw", "dev"], "stdout": "phy#0"}]})";
    std::ofstream(dir.path() / "parts/more.json") << R"({"files": {"/proc/version": "Linux\n"}})";
    const auto replay = ReplayHost::from_file(dir.path() / "machine.json");
    // The second host is built from the first one's profile alone, so the includes must already be
    // merged into it.
    ScopedHost scope(std::make_unique<ReplayHost>(replay->profile()));
    EXPECT_EQ(machine_text("/etc/hostname"), "vq-nb");
    EXPECT_EQ(machine_text("/sys/class/power_supply/AC/online"), "1");  // the profile's own answer wins
    EXPECT_EQ(machine_text("/sys/class/power_supply/BAT0/capacity"), "50");
    EXPECT_EQ(machine_text("/proc/version"), "Linux");
    // Command lists are joined: the part's "iw dev" and the profile's own "uptime" both answer.
    EXPECT_EQ(host().run(ProcessRequest::args({"iw", "dev"})).out, "phy#0");
    EXPECT_EQ(host().run(ProcessRequest::args({"uptime"})).out, "up");

    std::ofstream(dir.path() / "broken.json") << R"({"os": "linux", "include": ["parts/missing.json"]})";
    try {
        ReplayHost::from_file(dir.path() / "broken.json");
        FAIL();
    } catch (const std::runtime_error& e) {
        // The message has to name the part that could not be read, not just the profile that asked
        // for it.
        EXPECT_NE(std::string(e.what()).find("missing.json"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace pexlo::platform
