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
    std::optional<double> cpu_percent(std::chrono::milliseconds interval) override;
    std::vector<double> cpu_percent_per_core(std::chrono::milliseconds interval) override;
    std::optional<int> cpu_count(bool logical) override;
    std::optional<CpuFrequency> cpu_frequency() override;
    std::optional<VirtualMemory> virtual_memory() override;
    std::optional<SwapMemory> swap_memory() override;
    std::vector<Partition> disk_partitions(bool all) override;
    std::optional<DiskUsage> disk_usage(const std::string& path) override;
    std::optional<NetIoCounters> net_io_counters() override;
    std::vector<std::pair<std::string, std::vector<InterfaceAddress>>> net_if_addrs() override;
    std::optional<Battery> sensors_battery() override;
    std::vector<std::pair<std::string, std::vector<Temperature>>> sensors_temperatures() override;
    std::optional<double> boot_time() override;
    std::vector<ProcessInfo> processes(std::chrono::milliseconds sampling_interval) override;

    // How often cpu_percent was asked, for assertions.
    int cpu_percent_calls() const;

  private:
    // The recorded figure, or nullptr when it is missing, null or recorded as a failure.
    const nlohmann::ordered_json* figure(const char* key) const;

    nlohmann::ordered_json recorded_;
    mutable std::mutex mutex_;
    int cpu_percent_calls_ = 0;
    std::map<std::string, std::size_t> cpu_percent_sequence_;
};

}  // namespace pexlo::platform
