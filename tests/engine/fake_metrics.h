// A metrics facility with figures a test sets, installed through a host that otherwise replays a profile.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/metrics.h"
#include "platform/replay/replay_host.h"

namespace pexlo::testing_support {

// Figures come from the public fields, which a test may change between calls. Facilities without a
// field answer not_present, so the code under test takes its path for a missing metric.
class FakeMetrics : public platform::Metrics {
  public:
    // Empty means the figure is absent, which differs from 0.0: a load of zero is returned as a
    // real reading.
    std::optional<double> cpu_load;
    std::optional<double> memory_load;
    // Counts calls even when the result is not_present, so a test can check how often a caller
    // asks.
    int cpu_calls = 0;
    int memory_calls = 0;

    std::string name() const override { return "fake"; }
    // The interval is ignored, so the call returns at once instead of sampling over time.
    platform::MetricResult<double> cpu_percent(std::chrono::milliseconds) override {
        ++cpu_calls;
        if (!cpu_load) return platform::not_present();
        return *cpu_load;
    }
    platform::MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds) override {
        return platform::not_present();
    }
    platform::MetricResult<int> cpu_count(bool) override { return platform::not_present(); }
    platform::MetricResult<platform::CpuFrequency> cpu_frequency() override {
        return platform::not_present();
    }
    // Sets percent alone; the other fields keep what a default VirtualMemory holds, so a test
    // should not draw on them.
    platform::MetricResult<platform::VirtualMemory> virtual_memory() override {
        ++memory_calls;
        if (!memory_load) return platform::not_present();
        platform::VirtualMemory memory;
        memory.percent = *memory_load;
        return memory;
    }
    platform::MetricResult<platform::SwapMemory> swap_memory() override { return platform::not_present(); }
    platform::MetricResult<std::vector<platform::Partition>> disk_partitions(bool) override {
        return platform::not_present();
    }
    platform::MetricResult<platform::DiskUsage> disk_usage(const std::string&) override {
        return platform::not_present();
    }
    platform::MetricResult<platform::NetIoCounters> net_io_counters() override {
        return platform::not_present();
    }
    platform::MetricResult<platform::InterfaceAddresses> net_if_addrs() override {
        return platform::not_present();
    }
    platform::MetricResult<platform::Battery> sensors_battery() override { return platform::not_present(); }
    platform::MetricResult<platform::SensorTemperatures> sensors_temperatures() override {
        return platform::not_present();
    }
    platform::MetricResult<double> boot_time() override { return platform::not_present(); }
    platform::MetricResult<std::vector<platform::ProcessInfo>> processes(std::chrono::milliseconds) override {
        return platform::not_present();
    }
};

// A replay host whose metrics facility is a FakeMetrics owned by the host.
class FakeMetricsHost : public platform::ReplayHost {
  public:
    explicit FakeMetricsHost(nlohmann::ordered_json profile) : ReplayHost(std::move(profile)) {}
    // Gives the same object on each call, so the counts add up over the host's life. The pointer
    // is valid only as long as the host.
    platform::Metrics* metrics() override { return &fake; }
    FakeMetrics fake;
};

}  // namespace pexlo::testing_support
