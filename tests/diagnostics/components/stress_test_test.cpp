#include "diagnostics/components/stress_test.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "diagnostics/components/checks.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// The real test's shape at a fraction of its pace.
constexpr StressTestPace QUICK{200ms, 1ms, 5ms, 1ms, 5ms, 1ms, 1ms};

// A notebook with 80 MiB available, so that the memory load holds 8 MiB.
ordered_json machine_with(const ordered_json& metrics) {
    auto recorded = testing::profile("win11-notebook-wifi");
    recorded["metrics"]["virtual_memory"]["available"] = 83886080;
    for (const auto& [key, value] : metrics.items()) recorded["metrics"][key] = value;
    return recorded;
}

TEST(StressTest, MemoryTargetIsATenthOfWhatIsAvailableAtMost512MiB) {
    EXPECT_EQ(stress_memory_chunks(2147483648u), 26843u);    // about 200 MiB
    EXPECT_EQ(stress_memory_chunks(17179869184u), 67108u);   // stops at 512 MiB
    EXPECT_EQ(stress_memory_chunks(79999), 0u);
}

TEST(StressTest, PeaksRecoveryAndProgress) {
    // samples: the baseline, ten rounds, the recovery; memory in use rises and falls
    testing_support::ReplayGuard guard(machine_with(
        {{"cpu_percent", ordered_json::array({5.0, 30.0, 97.25, 60.0, 97.25, 99.0, 40.0, 20.0, 10.0, 12.0, 11.0, 4.0})},
         {"virtual_memory", {{"total", 17179869184}, {"available", 83886080}, {"used", 1}, {"free", 1}, {"percent", 62.4}}}}));
    std::vector<std::pair<int, std::string>> reports;
    std::mutex mutex;
    const auto out = run_system_stress_test_with_progress("before\n", [&](int percentage, const std::string& message) {
        std::lock_guard lock(mutex);
        reports.emplace_back(percentage, message);
    }, {}, QUICK);
    EXPECT_EQ(out, "before\n\nSTRESS TEST RESULTS:\nCPU Peak during stress: 99.0%\nMemory Peak during stress: 62.4%\n"
                   "Test Duration: 10s\nCPU Recovery: 4.0%\n");
    std::vector<int> percentages;
    for (const auto& r : reports) percentages.push_back(r.first);
    EXPECT_EQ(percentages, (std::vector<int>{82, 85, 85, 85, 86, 87, 88, 89, 89, 90, 91, 92, 93}));
    EXPECT_EQ(reports[2].second, "Stress testing... 1/10s");
    EXPECT_EQ(reports.back().second, "Measuring system recovery...");

    // without a progress callable the block is the same
    testing_support::ReplayGuard again(machine_with({{"cpu_percent", 37.5}}));
    EXPECT_EQ(run_system_stress_test_with_progress("", {}, {}, QUICK),
              "\nSTRESS TEST RESULTS:\nCPU Peak during stress: 37.5%\nMemory Peak during stress: 45.2%\n"
              "Test Duration: 10s\nCPU Recovery: 37.5%\n");
}

TEST(StressTest, AFailingFacilityEndsTheTestWithTheErrorLine) {
    testing_support::ReplayGuard guard(machine_with({{"cpu_percent", {{"error", "PdhCollectQueryData failed"}}}}));
    EXPECT_EQ(run_system_stress_test_with_progress("out", {}, {}, QUICK), "out\nSTRESS TEST ERROR: PdhCollectQueryData failed");
    // a failure after the loads started: they are stopped and joined before the call returns
    testing_support::ReplayGuard later(machine_with({{"cpu_percent", ordered_json::array({5.0, 6.0, {{"error", "gone"}}})}}));
    EXPECT_EQ(run_system_stress_test_with_progress("out", {}, {}, StressTestPace{10s, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms}),
              "out\nSTRESS TEST ERROR: gone");
}

TEST(StressTest, AStoppedJobStopsTheLoadsAtOnce) {
    testing_support::ReplayGuard guard(machine_with({{"cpu_percent", 10.0}}));
    std::stop_source stop;
    std::jthread window([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto out = run_system_stress_test_with_progress("", {}, stop.get_token(), StressTestPace{});
    // the real pace would take fifteen seconds; the loads were ended and joined instead
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_EQ(out, "\nSTRESS TEST ERROR: the stress test was stopped");
}

}  // namespace
}  // namespace pexlo::components
