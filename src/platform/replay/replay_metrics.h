// The metrics facility of a machine profile: recorded figures, answered at once (sampling calls do not
// block). The format is described in replay_host.h.
#pragma once

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/metrics.h"

namespace pexlo::platform {

class ReplayMetrics final : public Metrics {
  public:
    // Throws std::runtime_error when a recorded figure has the wrong shape.
    explicit ReplayMetrics(nlohmann::ordered_json recorded);

    std::string name() const override;
    MetricResult<double> cpu_percent(std::chrono::milliseconds interval) override;
    MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds interval) override;
    MetricResult<int> cpu_count(bool logical) override;
    MetricResult<CpuFrequency> cpu_frequency() override;
    MetricResult<VirtualMemory> virtual_memory() override;
    MetricResult<SwapMemory> swap_memory() override;
    MetricResult<std::vector<Partition>> disk_partitions(bool all) override;
    MetricResult<DiskUsage> disk_usage(const std::string& path) override;
    MetricResult<NetIoCounters> net_io_counters() override;
    MetricResult<InterfaceAddresses> net_if_addrs() override;
    MetricResult<Battery> sensors_battery() override;
    MetricResult<SensorTemperatures> sensors_temperatures() override;
    MetricResult<double> boot_time() override;
    MetricResult<std::vector<ProcessInfo>> processes(std::chrono::milliseconds sampling_interval) override;

    // How often cpu_percent was asked, for assertions.
    int cpu_percent_calls() const;

  private:
    // The recorded figure; NotPresent when it is missing or null, Failed with the recorded text when it
    // is {"error": "..."}.
    MetricResult<const nlohmann::ordered_json*> figure(const char* key) const;

    // A figure recorded as {"successive": [...]}: each call answers the next one, the last repeats.
    const nlohmann::ordered_json& successive(const nlohmann::ordered_json& value, const std::string& counter) const;

    nlohmann::ordered_json recorded_;
    mutable std::mutex successive_mutex_;
    mutable std::map<std::string, std::size_t> successive_calls_;
    mutable std::mutex mutex_;
    int cpu_percent_calls_ = 0;
    std::map<std::string, std::size_t> cpu_percent_sequence_;
};

}  // namespace pexlo::platform
