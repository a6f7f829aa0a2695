// The system-metrics facility: processor, memory, disks, network counters, battery, sensors, processes.
// One uniform interface over per-platform backends. Every call reports what it could read; a figure the
// platform does not have is nullopt or empty, never an invented value.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pexlo::platform {

struct VirtualMemory {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
    std::uint64_t free = 0;
    double percent = 0;  // memory load, one decimal
};

struct SwapMemory {
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    std::uint64_t free = 0;
    double percent = 0;
};

struct CpuFrequency {
    double current_mhz = 0;
    double min_mhz = 0;
    double max_mhz = 0;
};

struct Partition {
    std::string device;
    std::string mountpoint;
    std::string fstype;
    std::string options;
};

struct DiskUsage {
    std::uint64_t total = 0;
    std::uint64_t used = 0;
    std::uint64_t free = 0;
    double percent = 0;  // one decimal
};

struct NetIoCounters {
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_recv = 0;
    std::uint64_t packets_sent = 0;
    std::uint64_t packets_recv = 0;
    std::uint64_t errin = 0;
    std::uint64_t errout = 0;
    std::uint64_t dropin = 0;
    std::uint64_t dropout = 0;
};

struct InterfaceAddress {
    std::string family;  // "IPv4", "IPv6" or "MAC"
    std::string address;
    std::string netmask;    // empty when none
    std::string broadcast;  // empty when none
};

struct Battery {
    // As the battery texts print them: -1 when the time left is unknown, -2 on mains power.
    static constexpr std::int64_t POWER_TIME_UNKNOWN = -1;
    static constexpr std::int64_t POWER_TIME_UNLIMITED = -2;
    double percent = 0;
    std::optional<bool> power_plugged;  // nullopt when the platform cannot tell
    std::int64_t seconds_left = POWER_TIME_UNKNOWN;
};

struct Temperature {
    std::string label;
    double current = 0;
    std::optional<double> high;
    std::optional<double> critical;
};

struct ProcessInfo {
    int pid = 0;
    std::string name;
    std::optional<double> cpu_percent;  // over the sampling interval, percent of one processor
    std::optional<std::uint64_t> rss;   // resident memory in bytes
    std::string status;                 // "running", "sleeping", "zombie", ...; empty when unknown
    std::optional<int> num_threads;
    std::optional<double> create_time;  // seconds since the epoch
};

class Metrics {
  public:
    virtual ~Metrics() = default;

    // The facility's name as technical texts print it.
    virtual std::string name() const = 0;

    // System-wide CPU load over the interval (blocks for it), in percent with one decimal.
    virtual std::optional<double> cpu_percent(std::chrono::milliseconds interval) = 0;
    virtual std::vector<double> cpu_percent_per_core(std::chrono::milliseconds interval) = 0;
    virtual std::optional<int> cpu_count(bool logical) = 0;
    virtual std::optional<CpuFrequency> cpu_frequency() = 0;

    virtual std::optional<VirtualMemory> virtual_memory() = 0;
    virtual std::optional<SwapMemory> swap_memory() = 0;

    // Mounted file systems; with all = false only physical devices.
    virtual std::vector<Partition> disk_partitions(bool all) = 0;
    virtual std::optional<DiskUsage> disk_usage(const std::string& path) = 0;

    virtual std::optional<NetIoCounters> net_io_counters() = 0;
    // Interface name -> its addresses, in the platform's order.
    virtual std::vector<std::pair<std::string, std::vector<InterfaceAddress>>> net_if_addrs() = 0;

    // nullopt when there is no battery.
    virtual std::optional<Battery> sensors_battery() = 0;
    // Sensor (chip) name -> readings; empty when the platform has none.
    virtual std::vector<std::pair<std::string, std::vector<Temperature>>> sensors_temperatures() = 0;

    // Seconds since the epoch.
    virtual std::optional<double> boot_time() = 0;

    // All processes in ascending id order, sampled over the interval (blocks for it). Processes that end or
    // deny access during the sampling are left out. A zero interval reads once and leaves cpu_percent unset.
    virtual std::vector<ProcessInfo> processes(std::chrono::milliseconds sampling_interval) = 0;
};

}  // namespace pexlo::platform
