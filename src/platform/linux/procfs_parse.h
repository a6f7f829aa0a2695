// Parsers of the kernel's procfs and sysfs texts. Pure functions over strings, so recorded files test
// them anywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/metrics.h"

namespace pexlo::platform::procfs {

// One "cpu" line of /proc/stat, in clock ticks.
struct CpuTimes {
    std::uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0,
                  guest = 0, guest_nice = 0;
    // Guest time is already counted in user and nice.
    std::uint64_t total() const { return user + nice + system + idle + iowait + irq + softirq + steal; }
    std::uint64_t busy() const { return total() - idle - iowait; }
};

struct ProcStat {
    std::optional<CpuTimes> all;      // the aggregate "cpu" line
    std::vector<CpuTimes> cores;      // "cpu0", "cpu1", ... in order
    std::optional<double> boot_time;  // "btime", seconds since the epoch
};

ProcStat parse_proc_stat(std::string_view text);

// Busy share of the time between two readings, in percent with one decimal; 0 when no time passed.
double cpu_busy_percent(const CpuTimes& before, const CpuTimes& after);

// /proc/meminfo's figures (values in kB are converted to bytes), read in one pass without allocating.
std::optional<VirtualMemory> virtual_memory_from_meminfo(std::string_view text);
std::optional<SwapMemory> swap_memory_from_meminfo(std::string_view text);
// The pages swapped in and out since boot (pswpin, pswpout of /proc/vmstat) in bytes; 0 for a figure the
// text lacks.
std::pair<std::uint64_t, std::uint64_t> swapped_bytes_from_vmstat(std::string_view text, std::uint64_t page_size);

// /proc/self/mounts; "\040"-style escapes are decoded and a device "none" becomes empty.
std::vector<Partition> parse_mounts(std::string_view text);
// The file systems of /proc/filesystems that need a block device (those not marked "nodev").
std::vector<std::string> parse_device_filesystems(std::string_view text);

// /proc/net/dev summed over all interfaces; nullopt when the text has no interface line.
std::optional<NetIoCounters> parse_net_dev(std::string_view text);

// /proc/cpuinfo: processor entries, distinct (physical id, core id) pairs and "cpu MHz" figures.
struct CpuInfo {
    int logical = 0;
    int physical = 0;  // 0 when the file has no topology fields
    std::vector<double> mhz;
};
CpuInfo parse_cpuinfo(std::string_view text);

// Number of distinct sibling lists ("0-1", "2,3") of /sys/devices/system/cpu/cpu*/topology.
int count_distinct(const std::vector<std::string>& sibling_lists);

// /proc/[pid]/stat. The name may contain spaces and parentheses; it ends at the last ')'. Read without
// allocating: the name points into the parsed text.
struct PidStat {
    std::string_view name;
    char state = '?';
    std::uint64_t flags = 0;  // the kernel's PF_* flags
    std::uint64_t utime = 0;  // clock ticks
    std::uint64_t stime = 0;  // clock ticks
    int num_threads = 0;
    std::uint64_t start_time = 0;  // clock ticks after boot
    std::int64_t rss_pages = 0;
    // Kernel threads have no command line; the cut name is all there is.
    bool kernel_thread() const { return (flags & 0x00200000u) != 0; }
};
std::optional<PidStat> parse_pid_stat(std::string_view text);

// The status word of a process state letter ("R" -> "running").
std::string process_status_name(char state);

// The program name from /proc/[pid]/cmdline when the kernel's name is cut at 15 characters: the base name
// of the first argument, if it starts with the cut name; otherwise the cut name.
std::string full_process_name(const std::string& short_name, std::string_view cmdline);

}  // namespace pexlo::platform::procfs
