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

class FakeMetrics : public platform::Metrics {
  public:
    std::optional<double> cpu_load;
    std::optional<double> memory_load;
    int cpu_calls = 0;
    int memory_calls = 0;

    std::string name() const override { return "fake"; }
    std::optional<double> cpu_percent(std::chrono::milliseconds) override {
        ++cpu_calls;
        return cpu_load;
    }
    std::vector<double> cpu_percent_per_core(std::chrono::milliseconds) override { return {}; }
    std::optional<int> cpu_count(bool) override { return std::nullopt; }
    std::optional<platform::CpuFrequency> cpu_frequency() override { return std::nullopt; }
    std::optional<platform::VirtualMemory> virtual_memory() override {
        ++memory_calls;
        if (!memory_load) return std::nullopt;
        platform::VirtualMemory memory;
        memory.percent = *memory_load;
        return memory;
    }
    std::optional<platform::SwapMemory> swap_memory() override { return std::nullopt; }
    std::vector<platform::Partition> disk_partitions(bool) override { return {}; }
    std::optional<platform::DiskUsage> disk_usage(const std::string&) override { return std::nullopt; }
    std::optional<platform::NetIoCounters> net_io_counters() override { return std::nullopt; }
    std::vector<std::pair<std::string, std::vector<platform::InterfaceAddress>>> net_if_addrs() override {
        return {};
    }
    std::optional<platform::Battery> sensors_battery() override { return std::nullopt; }
    std::vector<std::pair<std::string, std::vector<platform::Temperature>>> sensors_temperatures() override {
        return {};
    }
    std::optional<double> boot_time() override { return std::nullopt; }
    std::vector<platform::ProcessInfo> processes(std::chrono::milliseconds) override { return {}; }
};

// A replay host whose metrics facility is a FakeMetrics owned by the host.
class FakeMetricsHost : public platform::ReplayHost {
  public:
    explicit FakeMetricsHost(nlohmann::ordered_json profile) : ReplayHost(std::move(profile)) {}
    platform::Metrics* metrics() override { return &fake; }
    FakeMetrics fake;
};

}  // namespace pexlo::testing_support
