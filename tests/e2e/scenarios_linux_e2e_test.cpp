// The further checks of pexlo-scenarios (its options 8 to 15) run as a person runs them, on this Linux
// machine and on the recorded Linux notebook and desktop: each ends with exit code 0, names what it could
// not read on this machine, and advises no Windows tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "probe/text.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The number is passed to the program as its argument, and the heading has to be the first line of
// what it prints.
struct Option {
    const char* number;
    const char* heading;
};
// Both tests run these from top to bottom in one folder, so the order counts: the scan comes first
// and leaves full_report.txt, which the last entry turns into reports/full_report.html.
constexpr Option FURTHER_CHECKS[] = {
    {"8", "=== Full System Scan ==="},         {"9", "=== Hardware Temperature & Health ==="},
    {"10", "=== Network Speed Test ==="},      {"11", "=== Event Log Analysis ==="},
    {"12", "=== Update Status ==="},           {"13", "=== Resource Usage History ==="},
    {"14", "=== Startup Impact Analysis ==="}, {"15", "=== Generate HTML Report ==="},
};

constexpr const char* WINDOWS_WORDS[] = {
    "Device Manager", "Task Manager", "System Properties", "netsh",    "ipconfig", "PowerShell",
    "Administrator",  "Event Viewer", "Windows Update",    "Minidump", "powercfg", "winget"};

// One option in the folder, with no public host contacted and no speed-test server configured.
platform::ProcessResult scenarios(const std::string& number, const fs::path& folder,
                                  const std::string& machine = {}) {
    auto request = platform::ProcessRequest::args({PEXLO_SCENARIOS_EXECUTABLE, number});
    // The first test looks for full_report.txt and the reports folder directly below this folder,
    // so the program has to run in it.
    request.working_directory = folder;
    request.environment = {{"PEXLO_CONNECTIVITY_HOST", "127.0.0.1"},
                           {"PEXLO_SPEED_TEST_URL", ""},
                           {"LOCALAPPDATA", (folder / "appdata").string()}};
    // Without a machine name no profile is passed on and the run looks at this machine;
    // "linux-desktop" selects machines/linux-desktop.json below the fixtures folder.
    if (!machine.empty()) {
        request.environment.emplace_back("PEXLO_MACHINE_PROFILE",
                                         std::string(PEXLO_FIXTURES_DIR) + "/machines/" + machine + ".json");
    }
    request.timeout = 180s;
    request.decoding = platform::Decoding::Utf8;
    auto result = platform::host().run(request);
    // EXPECT rather than ASSERT, because an ASSERT macro cannot be used in a function that returns
    // a value. The result goes back to the caller even when the run did not exit by itself.
    EXPECT_EQ(result.status, platform::ProcessStatus::Exited) << number << ": " << result.error_text;
    return result;
}

// Both filesystem calls take an error code instead of throwing: a folder that is missing or cannot
// be opened counts as one without entries, since the iterator is then the end iterator.
bool has_entries(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder, error) &&
           fs::directory_iterator(folder, error) != fs::directory_iterator();
}

// An unset PATH is read as an empty one. The two sbin folders are tried as well, because an
// ordinary user's PATH often leaves them out. A file of that name is enough; whether it can be
// executed is not looked at.
bool on_search_path(const std::string& program) {
    std::stringstream path(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        if (!folder.empty() && fs::exists(fs::path(folder) / program)) return true;
    }
    return fs::exists("/usr/sbin/" + program) || fs::exists("/sbin/" + program);
}

void expect_linux_words(const std::string& text, const std::string& where) {
    for (const auto* word : WINDOWS_WORDS)
        EXPECT_FALSE(probe::icontains(text, word)) << where << ": " << word << "\n" << text;
    EXPECT_FALSE(probe::contains(text, "Windows")) << where << "\n" << text;
}

// The messages tied to a missing journal, sensor, tool or init system are expected only where this
// machine lacks it, so the same test can run in a container without systemd and on a full
// installation.
TEST(ScenariosFurtherChecksLinux, OnThisMachineEachEndsNormallyAndNamesWhatItCouldNotRead) {
    testing_support::TempDir folder;
    // Collected over the whole loop, because the checks below ask only that one of the options
    // printed the message, not which one.
    std::string all;
    for (const auto& option : FURTHER_CHECKS) {
        const auto result = scenarios(option.number, folder.path());
        SCOPED_TRACE(std::string(option.number) + "\n" + result.out + result.err);
        EXPECT_EQ(result.exit_code, 0);
        EXPECT_TRUE(result.out.starts_with(std::string(option.heading) + "\n"));
        EXPECT_FALSE(probe::contains(result.out, "Error running"));
        expect_linux_words(result.out, option.number);
        all += result.out;
    }
    // What this machine lacks is named, never passed over as healthy.
    if (!has_entries("/var/log/journal") && !has_entries("/run/log/journal")) {
        EXPECT_TRUE(probe::contains(all, "\n- Not checked: journal: no journal files (")) << all;
        EXPECT_TRUE(probe::contains(all, "\nEvent Log: Not checked: journal: no journal files (")) << all;
    }
    if (!fs::exists("/run/systemd/system")) {
        EXPECT_TRUE(
            probe::contains(all, "\nNot checked: startup services (systemd is not the init system here"))
            << all;
    }
    if (!has_entries("/sys/class/hwmon") && !has_entries("/sys/class/thermal")) {
        EXPECT_TRUE(probe::contains(all,
                                    "\nCould not read CPU temperature (no temperature sensor is listed in "
                                    "/sys/class/hwmon or /sys/class/thermal).\n"))
            << all;
    }
    if (!on_search_path("smartctl")) {
        EXPECT_TRUE(probe::contains(
            all, "\nDisk Health: Not checked: smartctl is not installed - Install the smartmontools package"))
            << all;
    }
    EXPECT_TRUE(probe::contains(all, "\nNot checked: network speed (the speed-test client is not installed"))
        << all;
    // Fields in /proc/mounts are separated by spaces, so " pstore " finds the type field in a line
    // such as "pstore /sys/fs/pstore pstore rw" and does not match the path, where a slash comes
    // before the word.
    std::ifstream mounts("/proc/mounts");
    std::stringstream mounted;
    mounted << mounts.rdbuf();
    // A crash folder with entries lifts the expectation, even when pstore is not mounted.
    if (!probe::contains(mounted.str(), " pstore ") && !has_entries("/var/lib/systemd/pstore") &&
        !has_entries("/var/crash")) {
        EXPECT_TRUE(
            probe::contains(all, "\nKernel Crashes: Not checked: pstore is not mounted at /sys/fs/pstore - "))
            << all;
    }
    // The scan's report, and its rendering by the last option.
    std::ifstream report(folder.path() / "full_report.txt");
    std::stringstream text;
    text << report.rdbuf();
    EXPECT_TRUE(probe::contains(text.str(), "\nFirewall: ")) << text.str();
    EXPECT_TRUE(probe::contains(text.str(), "\nInstalled Software: ")) << text.str();
    expect_linux_words(text.str(), "full_report.txt");
    EXPECT_TRUE(fs::is_regular_file(folder.path() / "reports" / "full_report.html"));
}

TEST(ScenariosFurtherChecksLinux, OnTheRecordedLinuxMachinesEachEndsNormally) {
    for (const auto* machine : {"linux-notebook", "linux-desktop"}) {
        // A new folder for each machine, so that a report left by the notebook's run cannot be
        // rendered as the desktop's.
        testing_support::TempDir folder;
        for (const auto& option : FURTHER_CHECKS) {
            const auto result = scenarios(option.number, folder.path(), machine);
            SCOPED_TRACE(std::string(machine) + ", " + option.number + "\n" + result.out + result.err);
            EXPECT_EQ(result.exit_code, 0);
            EXPECT_TRUE(result.out.starts_with(std::string(option.heading) + "\n"));
            EXPECT_FALSE(probe::contains(result.out, "Error running"));
            expect_linux_words(result.out, option.number);
        }
    }
}

}  // namespace
}  // namespace pexlo
