// The collectors on the machine the tests run on (Linux): real commands, real procfs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/collectors/collectors.h"
#include "engine/collectors/hardware_diagnostics.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/capabilities.h"

namespace pexlo::engine {
namespace {

using namespace std::chrono_literals;
using ::testing::MatchesRegex;

class NativeCollectors : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!probe::IS_LINUX()) GTEST_SKIP() << "the native collectors are checked on Linux";
    }
    platform::OutputCapture quiet_;
};

TEST_F(NativeCollectors, SystemInformation) {
    const auto s = get_system_info();
    EXPECT_EQ(s["os_version"].get<std::string>().rfind("Linux ", 0), 0u);
    EXPECT_NE(s["build_number"], "N/A");
    EXPECT_NE(s["processor"], "N/A");
    EXPECT_NE(s["total_memory"], "N/A");
    EXPECT_EQ(s["uptime"].get<std::string>().rfind("up ", 0), 0u);
    EXPECT_NE(s["timezone"], "N/A");
    EXPECT_FALSE(s["computer_name"].get<std::string>().empty());
}

TEST_F(NativeCollectors, PerformanceAndProcesses) {
    const auto performance = get_performance_metrics();
    EXPECT_THAT(performance["cpu_usage"].get<std::string>(), MatchesRegex("[0-9]+\\.[0-9]%"));
    EXPECT_THAT(performance["memory_usage"].get<std::string>(),
                MatchesRegex("[0-9]+\\.[0-9] GB / [0-9]+\\.[0-9] GB"));

    const auto processes = get_processes_info();
    const auto self = std::find_if(processes.begin(), processes.end(),
                                   [](const Json& p) { return p["pid"] == ::getpid(); });
    ASSERT_NE(self, processes.end());
    EXPECT_EQ((*self)["name"], "engine_native_tests");  // longer than the kernel's 15 characters
    EXPECT_GT((*self)["memory"].get<long long>(), 0);
}

TEST_F(NativeCollectors, InstalledPackages) {
    if (!std::filesystem::exists("/usr/bin/dpkg")) GTEST_SKIP() << "not a dpkg system";
    const auto software = get_installed_software();
    const auto dpkg =
        std::find_if(software.begin(), software.end(), [](const Json& p) { return p["name"] == "dpkg"; });
    ASSERT_NE(dpkg, software.end());
    EXPECT_EQ((*dpkg)["source"], "APT");
    EXPECT_EQ(get_drivers_info(), Json::array());
}

TEST_F(NativeCollectors, HardwareDiagnosticsWithAShortLoad) {
    LoadTestTiming timing;
    timing.load = 200ms;
    timing.settle = 100ms;
    const auto section = collect_hardware_diagnostics(timing);
    ASSERT_TRUE(section.contains("CPU Stress Test"));
    EXPECT_EQ(section["CPU Stress Test"]["result"], "Info");
    EXPECT_THAT(section["CPU Stress Test"]["details"].get<std::string>(),
                MatchesRegex(
                    "Baseline: [0-9.]+%, Peak under load: [0-9.]+%, After: [0-9.]+%, Duration: [0-9.]+s .*"));
    EXPECT_THAT(section["Memory Usage Check"]["details"].get<std::string>(),
                MatchesRegex(".*[Uu]sage: [0-9.]+%"));
    EXPECT_THAT(section["Drive Space Check"]["details"].get<std::string>(),
                MatchesRegex(".*[Uu]sage: [0-9.]+%"));
    EXPECT_FALSE(section.contains("Storage Health"));

    const auto workers = platform::host().metrics()->cpu_count(true).value_or(0);
    const auto run = run_cpu_load(*platform::host().metrics(), workers, timing);
    EXPECT_EQ(static_cast<int>(run.workers.size()), workers);
    for (const auto& worker : run.workers) EXPECT_GE(worker.finished, worker.deadline);
}

}  // namespace
}  // namespace pexlo::engine
