// The blue-screen, driver-error and not-responding scenarios on this Linux machine, through the real
// host: each completes, writes its details and names what it could not read. Without a journal (a
// container has none) the previous boot cannot be read, and the scenarios say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace linux_kernel_native_test {
namespace {

namespace fs = std::filesystem;

// Whether journald keeps files here, as the scenarios look for them.
bool has_journal_files() {
    for (const auto* folder : {"/var/log/journal", "/run/log/journal"}) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".journal") return true;
        }
    }
    return false;
}

TEST(LinuxKernelScenariosNative, EachCompletesAndNamesWhatItCouldNotRead) {
    const bool journal = has_journal_files();
    const struct {
        const char* key;
        const char* details;
        const char* heading;
        const char* unread_without_journal;  // the item that names the missing journal
    } cases[] = {
        {"blue_screen", "bsod_details.txt", "Blue Screen Error",
         "\n- Not checked: previous boot's kernel log ("},
        {"driver_error", "driver_error_details.txt", "Driver Errors", "the journal"},
        {"system_not_responding", "system_not_responding_details.txt", "System Not Responding",
         "\n- Not checked: out-of-memory kills, previous boot ("},
    };
    for (const auto& c : cases) {
        const auto outcome = testing_support::run_scenario(find_diagnostic(c.key), c.details);
        SCOPED_TRACE(outcome.printed);
        EXPECT_FALSE(outcome.error) << outcome.error.value_or("");
        EXPECT_TRUE(
            outcome.printed.starts_with(std::string("=== Diagnosing ") + c.heading + " ===\nResult:\n- "));
        EXPECT_TRUE(probe::contains(outcome.printed, "\nRecommendation:\n- "));
        ASSERT_TRUE(outcome.details);
        if (!journal) {
            EXPECT_TRUE(probe::contains(outcome.printed, c.unread_without_journal))
                << c.unread_without_journal;
            EXPECT_TRUE(probe::contains(outcome.printed, "journal files")) << "names the missing journal";
        }
        for (const auto* word : {"Device Manager", "Task Manager", "System Properties", "netsh", "ipconfig",
                                 "PowerShell", "Administrator", "administrator", "Event Viewer",
                                 "Windows Update", "Minidump", "powercfg", "winget"}) {
            EXPECT_FALSE(probe::contains(outcome.printed + *outcome.details, word)) << word;
        }
    }
}

// Pressure stall figures and the file systems come from this machine: the details show every pressure
// file that the kernel has and the root file system by its mount point.
TEST(LinuxKernelScenariosNative, NotRespondingReadsThisMachinesPressureAndMounts) {
    const auto outcome = testing_support::run_scenario(find_diagnostic("system_not_responding"),
                                                       "system_not_responding_details.txt");
    const auto& details = outcome.details.value();
    for (const auto* resource : {"cpu", "memory", "io"}) {
        const auto path = std::string("/proc/pressure/") + resource;
        if (!fs::exists(path)) continue;
        EXPECT_TRUE(probe::contains(details, std::string("\n") + resource + ": some avg10=")) << details;
    }
    EXPECT_TRUE(probe::contains(details, "\nDisk Space Information:\n/ ")) << details;
}

}  // namespace
}  // namespace linux_kernel_native_test
}  // namespace pexlo::scenarios
