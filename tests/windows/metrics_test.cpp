// The Win32 metrics facility on the real system: figures within what any running machine shows.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/host.h"

namespace pexlo::platform {
namespace {

using namespace std::chrono_literals;

// Reads each group of figures from the native host's metrics facility and checks them by range and
// by how they add up, since exact values differ between machines. Every test gets a new host.
// Results carry a status beside an optional value, so the tests establish that a value is present
// before they read it, and tell a failed call from hardware that is not there.
class Win32Metrics : public ::testing::Test {
  protected:
    std::unique_ptr<Host> host_ = make_native_host();
    // Bound to what host_ returns, so host_ must stay declared first: members are initialised in
    // declaration order. The pointer must not be null here.
    Metrics& metrics_ = *host_->metrics();
};

TEST_F(Win32Metrics, ProcessorFigures) {
    const auto logical = metrics_.cpu_count(true);
    const auto physical = metrics_.cpu_count(false);
    ASSERT_TRUE(logical.has_value());
    ASSERT_TRUE(physical.has_value());
    EXPECT_GE(*logical, 1);
    // Four cores with two threads each give 8 logical and 4 physical; without multithreading the
    // two are equal.
    EXPECT_GE(*logical, *physical);
    const auto load = metrics_.cpu_percent(200ms);
    ASSERT_TRUE(load.has_value());
    EXPECT_GE(*load, 0.0);
    EXPECT_LE(*load, 100.0);
    const auto per_core = metrics_.cpu_percent_per_core(200ms).value();
    EXPECT_FALSE(per_core.empty());
    for (const double core : per_core) EXPECT_TRUE(core >= 0.0 && core <= 100.0) << core;
}

TEST_F(Win32Metrics, MemoryFigures) {
    const auto memory = metrics_.virtual_memory();
    ASSERT_TRUE(memory.has_value());
    EXPECT_GT(memory->total, 0u);
    EXPECT_LE(memory->available, memory->total);
    // Used memory is the complement of available memory, not of free memory: 16 GB in total with
    // 10 available means 6 used.
    EXPECT_EQ(memory->used + memory->available, memory->total);
    EXPECT_TRUE(memory->percent > 0.0 && memory->percent <= 100.0) << memory->percent;
    const auto swap = metrics_.swap_memory();
    ASSERT_TRUE(swap.has_value());
    // A machine without swap passes too, as 0 + 0 equals 0.
    EXPECT_EQ(swap->used + swap->free, swap->total);
}

TEST_F(Win32Metrics, SystemDriveAndItsUsage) {
    const auto partitions = metrics_.disk_partitions(false).value();
    // The mount point is the drive root with its backslash, three characters in all; "C:" alone
    // would not match.
    const auto system_drive = std::find_if(partitions.begin(), partitions.end(),
                                           [](const Partition& p) { return p.mountpoint == "C:\\"; });
    ASSERT_NE(system_drive, partitions.end());
    EXPECT_NE(system_drive->options.find("fixed"), std::string::npos) << system_drive->options;
    const auto usage = metrics_.disk_usage("C:\\");
    ASSERT_TRUE(usage.has_value());
    EXPECT_GT(usage->total, 0u);
    EXPECT_EQ(usage->used + usage->free, usage->total);
    // A folder that does not exist is a failed call that names the call and the path.
    const auto missing = metrics_.disk_usage("Q:\\no\\such\\folder");
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(missing.status, MetricStatus::Failed);
    // rfind with position 0 can match only at the start, so a result of 0 means the text begins
    // with this prefix.
    EXPECT_EQ(missing.error_text.rfind("GetDiskFreeSpaceExW(Q:\\no\\such\\folder) failed: ", 0), 0u)
        << missing.error_text;
    // Something must follow the prefix, so that the message also carries a reason for the failure.
    EXPECT_GT(missing.error_text.size(),
              std::string("GetDiskFreeSpaceExW(Q:\\no\\such\\folder) failed: ").size());
}

TEST_F(Win32Metrics, ProcessesIncludeThisOneWithItsMemory) {
    const auto processes = metrics_.processes(100ms).value();
    ASSERT_FALSE(processes.empty());
    const auto self = std::find_if(processes.begin(), processes.end(), [](const ProcessInfo& p) {
        // The Windows call returns an unsigned DWORD, hence the cast to match the signed pid
        // field.
        return p.pid == static_cast<int>(::GetCurrentProcessId());
    });
    ASSERT_NE(self, processes.end());
    // Ties the test to its own executable's name; renaming the test program means changing this
    // line.
    EXPECT_EQ(self->name, "windows_host_tests.exe");
    ASSERT_TRUE(self->rss.has_value());
    EXPECT_GT(*self->rss, 0u);
    ASSERT_TRUE(self->cpu_percent.has_value());
    EXPECT_GE(*self->cpu_percent, 0.0);
    for (const auto& process : processes) EXPECT_NE(process.pid, 0) << "the idle counter is no process";
}

TEST_F(Win32Metrics, BootTimeIsInThePast) {
    const auto boot = metrics_.boot_time();
    ASSERT_TRUE(boot.has_value());
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_LT(*boot, now);
    // Ten years are 315,360,000 seconds. Together with the upper bound this catches a wrong unit
    // or epoch: milliseconds would lie far beyond now, and a plain uptime far below the lower
    // limit.
    EXPECT_GT(*boot, now - 10.0 * 365 * 24 * 3600);
}

TEST_F(Win32Metrics, NetworkAndPowerFiguresAreConsistent) {
    EXPECT_TRUE(metrics_.net_io_counters().has_value());
    for (const auto& [name, addresses] : metrics_.net_if_addrs().value()) {
        EXPECT_FALSE(name.empty());
        for (const auto& address : addresses) {
            EXPECT_TRUE(address.family == "IPv4" || address.family == "IPv6" || address.family == "MAC");
            EXPECT_FALSE(address.address.empty());
        }
    }
    // A machine has a battery or has none; asking the system does not fail.
    const auto battery = metrics_.sensors_battery();
    // NotPresent is accepted for a machine without a battery; the percentage is checked only when
    // there is one.
    EXPECT_NE(battery.status, MetricStatus::Failed) << battery.error_text;
    if (battery) {
        EXPECT_TRUE(battery->percent >= 0 && battery->percent <= 100);
    }
    // This facility has to report temperatures as not present, which is distinct from a failed
    // call.
    EXPECT_EQ(metrics_.sensors_temperatures().status, MetricStatus::NotPresent);
    EXPECT_EQ(metrics_.name(), "Win32");
}

}  // namespace
}  // namespace pexlo::platform
