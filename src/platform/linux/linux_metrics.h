// The metrics facility on Linux: reads procfs and sysfs directly. Every file is read below a root folder,
// "/" on a real machine, a small recorded tree in tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/procfs_parse.h"
#include "platform/metrics.h"

namespace pexlo::platform {

struct LinuxMetricsOptions {
    std::filesystem::path root = "/";
    // Clock and wait of the sampling calls; tests replace both to run without sleeping.
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    std::function<void(std::chrono::milliseconds)> wait;  // empty: sleep for the interval
    // Units of /proc/[pid]/stat; 0 asks the system.
    long clock_ticks_per_second = 0;
    long page_size = 0;
    // Stat files kept open over the sampling interval; 0 lets the open-file limit decide.
    std::size_t held_stat_files = 0;
};

class LinuxMetrics final : public Metrics {
  public:
    explicit LinuxMetrics(LinuxMetricsOptions options = {});

    static constexpr const char* NAME = "procfs/sysfs metrics";
    std::string name() const override { return NAME; }

    MetricResult<double> cpu_percent(std::chrono::milliseconds interval) override;
    MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds interval) override;
    MetricResult<double> cpu_percent_since_last_call() override;
    MetricResult<int> cpu_count(bool logical) override;
    MetricResult<CpuFrequency> cpu_frequency() override;
    MetricResult<VirtualMemory> virtual_memory() override;
    MetricResult<SwapMemory> swap_memory() override;
    MetricResult<std::vector<Partition>> disk_partitions(bool all) override;
    // Usage of a real path (statvfs); the root folder does not apply.
    MetricResult<DiskUsage> disk_usage(const std::string& path) override;
    MetricResult<NetIoCounters> net_io_counters() override;
    // Addresses of the real interfaces (getifaddrs); the root folder does not apply.
    MetricResult<InterfaceAddresses> net_if_addrs() override;
    MetricResult<Battery> sensors_battery() override;
    MetricResult<SensorTemperatures> sensors_temperatures() override;
    MetricResult<double> boot_time() override;
    MetricResult<std::vector<ProcessInfo>> processes(std::chrono::milliseconds sampling_interval) override;

  private:
    std::filesystem::path path(const std::string& relative) const { return options_.root / relative; }
    MetricResult<std::string> read(const std::string& relative) const;
    void wait(std::chrono::milliseconds interval) const;

    LinuxMetricsOptions options_;
    // The "cpu" line of the previous cpu_percent_since_last_call.
    std::mutex last_call_mutex_;
    std::optional<procfs::CpuTimes> last_call_times_;
};

// Reads a small kernel file whole. A missing file is NotPresent, any other error Failed; both carry the
// text "cannot read {path}: {reason}" for callers to whom the file is required. Files of procfs and sysfs
// report a size of 0 or 4096, so they are read until the end rather than by their size.
MetricResult<std::string> read_kernel_file(const std::filesystem::path& path);

}  // namespace pexlo::platform
