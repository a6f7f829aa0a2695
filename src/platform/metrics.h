// The system-metrics facility: processor, memory, disks, network counters, battery, sensors, processes.
// One uniform interface over per-platform backends. Every call reports what it could read, never an
// invented value; a missing figure says why it is missing.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pexlo::platform {

// Why a call has or has not a figure; told apart as ProcessStatus tells the outcomes of a run apart.
enum class MetricStatus {
    Read,        // the figure was read
    NotPresent,  // the machine has no such thing (no battery, no sensors); not an error
    Failed,      // the call failed; error_text names what failed ("GetSystemPowerStatus failed: ...")
};

// A missing figure, convertible to the result of any call: return not_present() or metric_failure(...).
struct MetricMissing {
    MetricStatus status = MetricStatus::NotPresent;
    std::string error_text;
};

inline MetricMissing not_present() {
    return {MetricStatus::NotPresent, {}};
}

inline MetricMissing metric_failure(std::string error_text) {
    return {MetricStatus::Failed, std::move(error_text)};
}

// The answer of every metrics call: the figure, or why there is none. Reads like an optional (a result
// converts to true only when the figure was read).
template <typename T>
struct MetricResult {
    MetricStatus status = MetricStatus::NotPresent;
    T figure{};              // the default value (0, empty) unless status is Read
    std::string error_text;  // what failed, for Failed; for NotPresent it may say what is absent

    MetricResult() = default;
    MetricResult(T read) : status(MetricStatus::Read), figure(std::move(read)) {}
    MetricResult(MetricMissing missing) : status(missing.status), error_text(std::move(missing.error_text)) {
        if (status == MetricStatus::Read) status = MetricStatus::NotPresent;
    }

    bool has_value() const { return status == MetricStatus::Read; }
    explicit operator bool() const { return has_value(); }
    bool failed() const { return status == MetricStatus::Failed; }

    const T& value() const& { return figure; }
    // By value, so that a loop over a call's result does not outlive it.
    T value() && { return std::move(figure); }
    const T& operator*() const& { return figure; }
    T operator*() && { return std::move(figure); }
    const T* operator->() const { return &figure; }
    T value_or(T fallback) const { return has_value() ? figure : std::move(fallback); }

    // The missing part only, to hand a failure on to a call of another figure.
    MetricMissing missing() const { return {status, error_text}; }
    // Why there is no figure, as one line: its text, else "not present".
    std::string reason() const { return error_text.empty() ? "not present" : error_text; }

    friend bool operator==(const MetricResult& result, const T& expected) {
        return result.has_value() && result.figure == expected;
    }
};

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
    // Bytes swapped in and out since boot; 0 where the system does not count them (Windows).
    std::uint64_t sin = 0;
    std::uint64_t sout = 0;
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

// Interface name -> its addresses, in the platform's order.
using InterfaceAddresses = std::vector<std::pair<std::string, std::vector<InterfaceAddress>>>;
// Sensor (chip) name -> readings.
using SensorTemperatures = std::vector<std::pair<std::string, std::vector<Temperature>>>;

class Metrics {
  public:
    virtual ~Metrics() = default;

    // The facility's name as technical texts print it.
    virtual std::string name() const = 0;

    // System-wide CPU load over the interval (blocks for it), in percent with one decimal.
    virtual MetricResult<double> cpu_percent(std::chrono::milliseconds interval) = 0;
    virtual MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds interval) = 0;
    // System-wide CPU load since the previous call of this function, without waiting (the first call
    // measures since boot). For quick figures on the interface thread. The default samples at once.
    virtual MetricResult<double> cpu_percent_since_last_call() { return cpu_percent(std::chrono::milliseconds{0}); }
    virtual MetricResult<int> cpu_count(bool logical) = 0;
    // NotPresent when the machine does not tell its clock (some virtual machines).
    virtual MetricResult<CpuFrequency> cpu_frequency() = 0;

    virtual MetricResult<VirtualMemory> virtual_memory() = 0;
    virtual MetricResult<SwapMemory> swap_memory() = 0;

    // Mounted file systems; with all = false only physical devices.
    virtual MetricResult<std::vector<Partition>> disk_partitions(bool all) = 0;
    // NotPresent for a drive without a medium (an empty card reader).
    virtual MetricResult<DiskUsage> disk_usage(const std::string& path) = 0;

    virtual MetricResult<NetIoCounters> net_io_counters() = 0;
    virtual MetricResult<InterfaceAddresses> net_if_addrs() = 0;

    // NotPresent when the machine has no battery.
    virtual MetricResult<Battery> sensors_battery() = 0;
    // NotPresent when the machine offers no temperature sensors.
    virtual MetricResult<SensorTemperatures> sensors_temperatures() = 0;

    // Seconds since the epoch.
    virtual MetricResult<double> boot_time() = 0;

    // All processes in ascending id order, sampled over the interval (blocks for it). Processes that end or
    // deny access during the sampling are left out. A zero interval reads once and leaves cpu_percent unset.
    virtual MetricResult<std::vector<ProcessInfo>> processes(std::chrono::milliseconds sampling_interval) = 0;
};

}  // namespace pexlo::platform
