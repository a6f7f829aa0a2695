/*
 * Runs the system stress test against replayed metrics and checks its printed block, its progress
 * reports and the way it ends on an error or a stop request. Short paces keep the runs quick,
 * while the sampled processor and memory values come from a recorded profile that each test
 * adjusts. One test swaps in metrics that follow the number of running loads, to show that each
 * logical processor gets one, and passes the result on to the system summary. The replaying host
 * has to be in place before the stress test starts, because the metrics are taken from it.
 */
#include "diagnostics/components/stress_test.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "diagnostics/components/checks.h"
#include "diagnostics/components/summaries.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;
using nlohmann::ordered_json;

// The real test's shape at a fraction of its pace.
constexpr StressTestPace QUICK{200ms, 1ms, 5ms, 1ms, 5ms, 1ms, 1ms};

// A notebook with 80 MiB available, so that the memory load holds 8 MiB.
ordered_json machine_with(const ordered_json& metrics) {
    auto recorded = testing::profile("win11-notebook-wifi");
    // The low amount is set before the caller's metrics are copied in, so a test can still
    // override it. A metric is replaced as a whole: a test that passes virtual_memory has to give
    // all the fields it needs.
    recorded["metrics"]["virtual_memory"]["available"] = 83886080;
    for (const auto& [key, value] : metrics.items()) recorded["metrics"][key] = value;
    return recorded;
}

TEST(StressTest, MemoryTargetIsATenthOfWhatIsAvailableAtMost512MiB) {
    // The results fit chunks of 8000 bytes, cut to whole ones: a tenth of 2147483648 is 214748364
    // bytes, which makes 26843 chunks. A tenth of 16 GiB would be more than 512 MiB, so 536870912
    // / 8000 gives 67108.
    EXPECT_EQ(stress_memory_chunks(2147483648u), 26843u);    // about 200 MiB
    EXPECT_EQ(stress_memory_chunks(17179869184u), 67108u);   // stops at 512 MiB
    // A tenth is 7999 bytes, one short of a chunk, so nothing is allocated.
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
        // The lock keeps the list whole whichever thread reports.
        std::lock_guard lock(mutex);
        reports.emplace_back(percentage, message);
    }, {}, QUICK);
    // The peak is the largest sample, 99.0, and the recovery is the last one, 4.0. The text passed
    // in stays in front of the block, and the duration names the ten rounds, not the time the
    // quick pace took.
    EXPECT_EQ(out, "before\n\nSTRESS TEST RESULTS:\nCPU Peak during stress: 99.0%\nMemory Peak during stress: 62.4%\n"
                   "Test Duration: 10s\nCPU Recovery: 4.0%\n");
    std::vector<int> percentages;
    for (const auto& r : reports) percentages.push_back(r.first);
    // After two opening reports the ten rounds climb from 85 in steps of 0.8, cut to whole
    // numbers: 85.8 shows as 85 again and 89.8 as 89. The recovery reports 93.
    EXPECT_EQ(percentages, (std::vector<int>{82, 85, 85, 85, 86, 87, 88, 89, 89, 90, 91, 92, 93}));
    EXPECT_EQ(reports[2].second, "Stress testing... 1/10s");
    EXPECT_EQ(reports.back().second, "Measuring system recovery...");

    // without a progress callable the block is the same
    testing_support::ReplayGuard again(machine_with({{"cpu_percent", 37.5}}));
    // A single recorded number answers each sample, so peak and recovery are equal here; 45.2 % is
    // the memory use of the unchanged profile.
    EXPECT_EQ(run_system_stress_test_with_progress("", {}, {}, QUICK),
              "\nSTRESS TEST RESULTS:\nCPU Peak during stress: 37.5%\nMemory Peak during stress: 45.2%\n"
              "Test Duration: 10s\nCPU Recovery: 37.5%\n");
}

// A recorded machine whose processor use follows the loads that run: its recorded idle use plus one
// whole logical processor for every running load. Everything else is the recording's.
class LoadFollowingMetrics final : public platform::Metrics {
  public:
    LoadFollowingMetrics(platform::Metrics& recorded, int logical, double idle)
        : recorded_(recorded), logical_(logical), idle_(idle) {}

    // The first callable runs when a load starts, the second when it ends. Both capture this
    // object, so it has to outlive the loads.
    StressLoadObserver observer() {
        return {[this] {
                    const int now = ++running_;
                    int seen = most_;
                    // Raises the maximum without a lock. A failed exchange reloads seen with the
                    // stored value, so the loop ends once another thread has stored a number at
                    // least as large.
                    while (now > seen && !most_.compare_exchange_weak(seen, now)) {
                    }
                },
                [this] { --running_; }};
    }
    int most_running() const { return most_; }

    std::string name() const override { return recorded_.name(); }
    platform::MetricResult<double> cpu_percent(std::chrono::milliseconds) override {
        // With 8 processors and 2 % idle use, one load gives 14.5 % and eight give 102 %, which is
        // capped at 100. With no load left it returns the idle value, which the recovery line must
        // show.
        return std::min(100.0, idle_ + running_ * 100.0 / logical_);
    }
    platform::MetricResult<std::vector<double>> cpu_percent_per_core(
        std::chrono::milliseconds interval) override {
        return recorded_.cpu_percent_per_core(interval);
    }
    platform::MetricResult<int> cpu_count(bool logical) override { return recorded_.cpu_count(logical); }
    platform::MetricResult<platform::CpuFrequency> cpu_frequency() override {
        return recorded_.cpu_frequency();
    }
    platform::MetricResult<platform::VirtualMemory> virtual_memory() override {
        return recorded_.virtual_memory();
    }
    platform::MetricResult<platform::SwapMemory> swap_memory() override { return recorded_.swap_memory(); }
    platform::MetricResult<std::vector<platform::Partition>> disk_partitions(bool all) override {
        return recorded_.disk_partitions(all);
    }
    platform::MetricResult<platform::DiskUsage> disk_usage(const std::string& path) override {
        return recorded_.disk_usage(path);
    }
    platform::MetricResult<platform::NetIoCounters> net_io_counters() override {
        return recorded_.net_io_counters();
    }
    platform::MetricResult<platform::InterfaceAddresses> net_if_addrs() override {
        return recorded_.net_if_addrs();
    }
    platform::MetricResult<platform::Battery> sensors_battery() override {
        return recorded_.sensors_battery();
    }
    platform::MetricResult<platform::SensorTemperatures> sensors_temperatures() override {
        return recorded_.sensors_temperatures();
    }
    platform::MetricResult<double> boot_time() override { return recorded_.boot_time(); }
    platform::MetricResult<std::vector<platform::ProcessInfo>> processes(
        std::chrono::milliseconds interval) override {
        return recorded_.processes(interval);
    }

  private:
    platform::Metrics& recorded_;
    int logical_;
    double idle_;
    // Load threads write these counters while the sampling code reads them, hence the atomics.
    std::atomic<int> running_{0};
    std::atomic<int> most_{0};
};

class LoadFollowingHost final : public platform::ReplayHost {
  public:
    // The base class is constructed before loaded_, so the replayed metrics exist when loaded_
    // takes its reference to them.
    LoadFollowingHost(ordered_json profile, int logical, double idle)
        : ReplayHost(std::move(profile)), loaded_(*replay_metrics(), logical, idle) {}
    platform::Metrics* metrics() override { return &loaded_; }
    LoadFollowingMetrics& loaded() { return loaded_; }

  private:
    LoadFollowingMetrics loaded_;
};

// With one loaded thread an idle machine peaked near 100/N % (53 %, 14.5 %, 7.75 % here) and every
// multi-core machine was told to check for thermal throttling.
TEST(StressTest, EveryLogicalProcessorIsLoadedSoAnIdleMachineIsNotToldItThrottles) {
    struct Case {
        int logical;
        double idle;
    };
    for (const auto& [logical, idle] : {Case{2, 3.0}, Case{8, 2.0}, Case{16, 1.5}}) {
        SCOPED_TRACE(logical);
        auto owned = std::make_unique<LoadFollowingHost>(
            machine_with({{"cpu_count", {{"logical", logical}, {"physical", std::max(1, logical / 2)}}}}),
            logical, idle);
        // Taken before the host is moved away. Moving the pointer leaves the object where it is,
        // so the reference holds as long as the scoped host lives.
        auto& loaded = owned->loaded();
        platform::ScopedHost host(std::move(owned));
        // the loads outlast the ten sampling rounds, which see them all running
        const auto out = run_system_stress_test_with_progress(
            "", {}, {}, StressTestPace{600ms, 1ms, 20ms, 1ms, 1ms, 1ms, 1ms}, loaded.observer());
        // Equality catches both too few loads and too many running at once.
        EXPECT_EQ(loaded.most_running(), logical);
        EXPECT_EQ(
            out,
            fmt::format("\nSTRESS TEST RESULTS:\nCPU Peak during stress: 100.0%\nMemory Peak during stress: "
                        "45.2%\nTest Duration: 10s\nCPU Recovery: {:.1f}%\n",
                        idle));
        // The printed block goes through the real summary, because the advice about throttling is
        // written there and not in the stress test.
        const auto summary = format_diagnostic_output("system", out);
        EXPECT_NE(summary.find("CPU handled stress test well"), std::string::npos) << summary;
        EXPECT_EQ(summary.find("thermal throttling"), std::string::npos) << summary;
    }
}

// The loads run on this machine, so its own count stands in when the facility cannot give one.
TEST(StressTest, WithoutARecordedCountTheLoadsFollowThisMachine) {
    // Two ways of having no count: the whole metric is null, or the logical count reports an
    // error.
    for (const auto& count :
         {ordered_json(nullptr), ordered_json{{"logical", {{"error", "sysconf failed"}}}}}) {
        testing_support::ReplayGuard guard(machine_with({{"cpu_count", count}}));
        EXPECT_EQ(stress_processor_loads(*platform::host().metrics()),
                  static_cast<int>(std::thread::hardware_concurrency()))
            << count.dump();
    }
}

TEST(StressTest, AFailingFacilityEndsTheTestWithTheErrorLine) {
    // The very first sample fails here. The earlier output is kept and the error line takes the
    // place of the result block, with no line end after it.
    testing_support::ReplayGuard guard(machine_with({{"cpu_percent", {{"error", "PdhCollectQueryData failed"}}}}));
    EXPECT_EQ(run_system_stress_test_with_progress("out", {}, {}, QUICK), "out\nSTRESS TEST ERROR: PdhCollectQueryData failed");
    // a failure after the loads started: they are stopped and joined before the call returns
    testing_support::ReplayGuard later(machine_with({{"cpu_percent", ordered_json::array({5.0, 6.0, {{"error", "gone"}}})}}));
    // The baseline and one round succeed before the third sample fails. The loads are set to run
    // for ten seconds, so returning early depends on stopping them.
    EXPECT_EQ(run_system_stress_test_with_progress("out", {}, {}, StressTestPace{10s, 1ms, 1ms, 1ms, 1ms, 1ms, 1ms}),
              "out\nSTRESS TEST ERROR: gone");
}

TEST(StressTest, AStoppedJobStopsTheLoadsAtOnce) {
    testing_support::ReplayGuard guard(machine_with({{"cpu_percent", 10.0}}));
    std::stop_source stop;
    // The request arrives while the test is running. The stop source is declared first, so it
    // outlives this thread, which joins at the end of the scope.
    std::jthread window([&] {
        std::this_thread::sleep_for(50ms);
        stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    const auto out = run_system_stress_test_with_progress("", {}, stop.get_token(), StressTestPace{});
    // the real pace would take fifteen seconds; the loads were ended and joined instead
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // A stop is reported through the same error line as a failure, so no partial results are
    // printed.
    EXPECT_EQ(out, "\nSTRESS TEST ERROR: the stress test was stopped");
}

}  // namespace
}  // namespace pexlo::components
