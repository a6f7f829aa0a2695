/*
 * Collects processor, memory, disk and network figures for Linux. Figures taken from kernel files
 * go through read(), whose text is handed to the procfs parsers; a failed read or a text without
 * the wanted figure ends as a missing metric with an explanation. Processor load comes from the
 * difference of two readings, taken either around wait() inside one call or across calls through
 * last_call_times_, which a mutex guards. Disk usage and interface addresses come straight from
 * system calls and the C library.
 */
#include "platform/linux/linux_metrics.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <netpacket/packet.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>

#include "platform/linux/procfs_parse.h"

namespace pexlo::platform {
namespace {

double one_decimal(double value) {
    // Scales, rounds and scales back: 73.684 becomes 736.84, then 737, then 73.7.
    return std::round(value * 10.0) / 10.0;
}

std::optional<double> number_in(const MetricResult<std::string>& text) {
    if (!text) return std::nullopt;
    try {
        // stod() stops at the first character that does not belong to the number, so the newline
        // that ends a kernel file does no harm. Text without a number throws and ends as no value,
        // just like a file that could not be read.
        return std::stod(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Gives the printable form of an address, or an empty string for a null pointer or a family it
// does not handle. Pass a null interface name where a "%eth0" suffix makes no sense, as for
// netmasks.
std::string address_text(const sockaddr* address, const char* interface_name) {
    if (address == nullptr) return {};
    char buffer[INET6_ADDRSTRLEN + IF_NAMESIZE + 2] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        if (inet_ntop(AF_INET, &v4->sin_addr, buffer, sizeof buffer) == nullptr) return {};
        return buffer;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (inet_ntop(AF_INET6, &v6->sin6_addr, buffer, sizeof buffer) == nullptr) return {};
        std::string text = buffer;
        // Link-local addresses are only meaningful with their interface.
        if (v6->sin6_scope_id != 0 && interface_name != nullptr) text += std::string("%") + interface_name;
        return text;
    }
#if defined(__linux__)
    if (address->sa_family == AF_PACKET) {
        const auto* link = reinterpret_cast<const sockaddr_ll*>(address);
        std::string text;
        // The length comes from the interface, while sll_addr has room for 8 bytes, hence the
        // second bound. Bytes 2, 66 and 10 give "02:42:0a"; a length of 0 gives an empty string,
        // and net_if_addrs() then leaves the entry out.
        for (int i = 0; i < link->sll_halen && i < 8; ++i) {
            std::snprintf(buffer, sizeof buffer, i == 0 ? "%02x" : ":%02x", link->sll_addr[i]);
            text += buffer;
        }
        return text;
    }
#endif
    return {};
}

std::string family_name(int family) {
    if (family == AF_INET) return "IPv4";
    if (family == AF_INET6) return "IPv6";
#if defined(__linux__)
    if (family == AF_PACKET) return "MAC";
#endif
    // An empty name tells net_if_addrs() to skip the entry.
    return {};
}

}  // namespace

std::string system_error_text(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

MetricResult<std::string> read_kernel_file(const std::filesystem::path& path) {
    const auto failure = [&](int error) -> MetricMissing {
        MetricMissing missing = metric_failure(system_error_text("cannot read " + path.string(), error));
        // A file that does not exist is reported as NotPresent, so callers can tell it from one
        // that exists but cannot be read.
        if (error == ENOENT || error == ENOTDIR) missing.status = MetricStatus::NotPresent;
        return missing;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(errno);
    std::string content;
    char buffer[4096];
    // Files under /proc usually report a size of 0, so the content is read piece by piece until
    // read() returns 0.
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved before close(), which may overwrite errno.
            const int error = errno;
            ::close(fd);
            return failure(error);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return content;
}

LinuxMetrics::LinuxMetrics(LinuxMetricsOptions options) : options_(std::move(options)) {
    // Zero or a negative option means "ask the system". sysconf() returns -1 on failure, and the
    // second check then supplies a fixed value, so both options are positive from here on.
    if (options_.clock_ticks_per_second <= 0) options_.clock_ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (options_.clock_ticks_per_second <= 0) options_.clock_ticks_per_second = 100;
    if (options_.page_size <= 0) options_.page_size = ::sysconf(_SC_PAGESIZE);
    if (options_.page_size <= 0) options_.page_size = 4096;
}

MetricResult<std::string> LinuxMetrics::read(const std::string& relative) const {
    return read_kernel_file(path(relative));
}

void LinuxMetrics::wait(std::chrono::milliseconds interval) const {
    // A supplied function takes the place of sleeping, so the code that sets the options decides
    // how the time between two readings passes.
    if (options_.wait) {
        options_.wait(interval);
    } else {
        std::this_thread::sleep_for(interval);
    }
}

// Blocks for the whole interval. The counters in proc/stat accumulate from boot, so one reading
// cannot tell the current load; the two readings are compared instead.
MetricResult<double> LinuxMetrics::cpu_percent(std::chrono::milliseconds interval) {
    const auto first = read("proc/stat");
    if (!first) return metric_failure(first.error_text);
    const auto before = procfs::parse_proc_stat(*first).all;
    if (!before) return metric_failure(path("proc/stat").string() + " has no \"cpu\" line");
    wait(interval);
    const auto second = read("proc/stat");
    if (!second) return metric_failure(second.error_text);
    const auto after = procfs::parse_proc_stat(*second).all;
    if (!after) return metric_failure(path("proc/stat").string() + " has no \"cpu\" line");
    return procfs::cpu_busy_percent(*before, *after);
}

MetricResult<double> LinuxMetrics::cpu_percent_since_last_call() {
    const auto text = read("proc/stat");
    if (!text) return metric_failure(text.error_text);
    const auto now = procfs::parse_proc_stat(*text).all;
    if (!now) return metric_failure(path("proc/stat").string() + " has no \"cpu\" line");
    procfs::CpuTimes before;  // all zero: since boot
    {
        // The lock covers only the exchange of the stored reading, not the file access. A call
        // that fails earlier returns before this point and leaves the previous baseline in place.
        std::lock_guard lock(last_call_mutex_);
        if (last_call_times_) before = *last_call_times_;
        last_call_times_ = *now;
    }
    return procfs::cpu_busy_percent(before, *now);
}

MetricResult<std::vector<double>> LinuxMetrics::cpu_percent_per_core(std::chrono::milliseconds interval) {
    const auto first = read("proc/stat");
    if (!first) return metric_failure(first.error_text);
    // Readings are paired by position. With 8 cores before and 7 after, the result has 7 values;
    // if there are no core lines at all, it is an empty list and not a failure.
    const auto before = procfs::parse_proc_stat(*first).cores;
    wait(interval);
    const auto second = read("proc/stat");
    if (!second) return metric_failure(second.error_text);
    const auto after = procfs::parse_proc_stat(*second).cores;
    std::vector<double> percents;
    // A core that went offline in between has no second reading; the list stops there.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        percents.push_back(procfs::cpu_busy_percent(before[i], after[i]));
    }
    return percents;
}

MetricResult<int> LinuxMetrics::cpu_count(bool logical) {
    const auto uncounted = [&](const MetricResult<std::string>& info) {
        // Tells two cases apart: the file was read but named no processors, or the read itself
        // failed and brings its own error text.
        return metric_failure(info ? path("proc/cpuinfo").string() + " lists no processors"
                                   : info.error_text);
    };
    if (logical) {
        // Online processors are the cpuN lines of /proc/stat.
        if (const auto stat = read("proc/stat")) {
            const auto cores = procfs::parse_proc_stat(*stat).cores.size();
            // A count of 0 is not accepted as an answer; it leads on to proc/cpuinfo.
            if (cores > 0) return static_cast<int>(cores);
        }
        const auto info = read("proc/cpuinfo");
        if (info) {
            const auto parsed = procfs::parse_cpuinfo(*info);
            if (parsed.logical > 0) return parsed.logical;
        }
        return uncounted(info);
    }
    // Physical cores are counted through their hardware threads: processors on the same core list
    // the same siblings. Four processors that report "0-1", "0-1", "2-3" and "2-3" make two
    // distinct texts, so two cores.
    std::vector<std::string> siblings;
    std::error_code ec;
    // With the error_code overloads, a missing directory or a failing step ends the loop instead
    // of throwing, and the fallback below gets its turn.
    for (std::filesystem::directory_iterator it(path("sys/devices/system/cpu"), ec), end; !ec && it != end;
         it.increment(ec)) {
        const auto name = it->path().filename().string();
        // Keeps names such as "cpu0" and "cpu12" and passes over neighbours such as "cpufreq" and
        // "cpuidle". The length check rules out a bare "cpu", for which all_of() would be true on
        // an empty range.
        if (name.size() < 4 || name.rfind("cpu", 0) != 0 ||
            !std::all_of(name.begin() + 3, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        auto list = read_kernel_file(it->path() / "topology/core_cpus_list");
        // Older kernels offer the same list only under this name.
        if (!list) list = read_kernel_file(it->path() / "topology/thread_siblings_list");
        if (list) siblings.push_back(*list);
    }
    if (const int distinct = procfs::count_distinct(siblings); distinct > 0) return distinct;
    const auto info = read("proc/cpuinfo");
    if (info) {
        const auto parsed = procfs::parse_cpuinfo(*info);
        if (parsed.physical > 0) return parsed.physical;
    }
    return uncounted(info);
}

MetricResult<CpuFrequency> LinuxMetrics::cpu_frequency() {
    // The kernel's frequency policies, in kHz; averaged over the processors.
    double current = 0, minimum = 0, maximum = 0;
    // Counts only policies with a readable current frequency, and so is the divisor for all three
    // sums. Policies at 2400000 and 1200000 kHz add 2400 and 1200 MHz, which gives 1800.
    int counted = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path("sys/devices/system/cpu/cpufreq"), ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("policy", 0) != 0) continue;
        auto now = number_in(read_kernel_file(it->path() / "scaling_cur_freq"));
        if (!now) now = number_in(read_kernel_file(it->path() / "cpuinfo_cur_freq"));
        if (!now) continue;
        current += *now / 1000.0;
        minimum += number_in(read_kernel_file(it->path() / "scaling_min_freq")).value_or(0) / 1000.0;
        maximum += number_in(read_kernel_file(it->path() / "scaling_max_freq")).value_or(0) / 1000.0;
        ++counted;
    }
    if (counted > 0) return CpuFrequency{current / counted, minimum / counted, maximum / counted};
    // Virtual machines often have no policies; /proc/cpuinfo still names the clock.
    const auto info = read("proc/cpuinfo");
    if (!info) return metric_failure(info.error_text);
    const auto parsed = procfs::parse_cpuinfo(*info);
    if (parsed.mhz.empty()) return not_present();
    double sum = 0;
    for (const double mhz : parsed.mhz) sum += mhz;
    // This source has only the current clock, so minimum and maximum are reported as 0.
    return CpuFrequency{sum / static_cast<double>(parsed.mhz.size()), 0, 0};
}

MetricResult<VirtualMemory> LinuxMetrics::virtual_memory() {
    const auto text = read("proc/meminfo");
    if (!text) return metric_failure(text.error_text);
    if (auto memory = procfs::virtual_memory_from_meminfo(*text)) return *memory;
    return metric_failure(path("proc/meminfo").string() + " has no memory figures");
}

MetricResult<SwapMemory> LinuxMetrics::swap_memory() {
    const auto text = read("proc/meminfo");
    if (!text) return metric_failure(text.error_text);
    // The vmstat counters are optional: if they cannot be read, the swap figures are still
    // returned.
    if (auto swap = procfs::swap_memory_from_meminfo(*text)) {
        // Kernels without swap accounting have no vmstat counters: then nothing was swapped.
        if (const auto vmstat = read("proc/vmstat")) {
            const auto page_size = ::sysconf(_SC_PAGESIZE);
            // The page size is passed along because the kernel counts swapped pages, while the
            // result is in bytes.
            std::tie(swap->sin, swap->sout) =
                procfs::swapped_bytes_from_vmstat(*vmstat, page_size > 0 ? static_cast<std::uint64_t>(page_size) : 4096);
        }
        return *swap;
    }
    return metric_failure(path("proc/meminfo").string() + " has no swap figures");
}

MetricResult<std::vector<Partition>> LinuxMetrics::disk_partitions(bool all) {
    // The mounts as this process sees them come first; the general path is tried only if that
    // fails.
    auto text = read("proc/self/mounts");
    if (!text) text = read("proc/mounts");
    if (!text) return metric_failure(text.error_text);
    auto partitions = procfs::parse_mounts(*text);
    if (all) return partitions;
    // Physical devices: file systems that need a block device, as the kernel lists them.
    auto device_types = procfs::parse_device_filesystems(read("proc/filesystems").value_or(""));
    // ZFS registers as a file system without a block device although its pools live on real disks,
    // so the kernel's list would leave it out.
    device_types.emplace_back("zfs");
    std::erase_if(partitions, [&](const Partition& p) {
        return p.device.empty() ||
               std::find(device_types.begin(), device_types.end(), p.fstype) == device_types.end();
    });
    return partitions;
}

MetricResult<DiskUsage> LinuxMetrics::disk_usage(const std::string& target) {
    // The keyword struct is needed because a function has the same name.
    struct statvfs info {};
    if (::statvfs(target.c_str(), &info) != 0)
        return metric_failure(system_error_text("statvfs " + target, errno));
    // Block counts are given in units of f_frsize; f_bsize stands in when that is 0.
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    DiskUsage usage;
    usage.total = static_cast<std::uint64_t>(info.f_blocks) * unit;
    usage.free = static_cast<std::uint64_t>(info.f_bavail) * unit;
    // f_bfree includes the blocks reserved for root and f_bavail does not. With 1000 blocks, 300
    // free and 250 available, used is 700 and free is 250, so the percentage is 700 of 950, or
    // 73.7, and used plus free is less than the total.
    usage.used = static_cast<std::uint64_t>(info.f_blocks - info.f_bfree) * unit;
    // Relative to what an ordinary user can use: the blocks reserved for root do not count as free.
    const auto usable = usage.used + usage.free;
    // File systems without storage, such as proc, report no blocks; the check avoids dividing by
    // zero.
    usage.percent = usable == 0
                        ? 0.0
                        : one_decimal(100.0 * static_cast<double>(usage.used) / static_cast<double>(usable));
    return usage;
}

MetricResult<NetIoCounters> LinuxMetrics::net_io_counters() {
    const auto text = read("proc/net/dev");
    if (!text) return metric_failure(text.error_text);
    if (auto counters = procfs::parse_net_dev(*text)) return *counters;
    return metric_failure(path("proc/net/dev").string() + " lists no interfaces");
}

MetricResult<InterfaceAddresses> LinuxMetrics::net_if_addrs() {
    InterfaceAddresses interfaces;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return metric_failure(system_error_text("getifaddrs failed", errno));
    // The list has one entry per address, so an interface with a hardware, an IPv4 and an IPv6
    // address turns up three times. The entries are gathered under its name, in the order in which
    // names first appear.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface without an address has a null ifa_addr.
        if (entry->ifa_addr == nullptr || entry->ifa_name == nullptr) continue;
        const auto family = family_name(entry->ifa_addr->sa_family);
        if (family.empty()) continue;
        InterfaceAddress address;
        address.family = family;
        address.address = address_text(entry->ifa_addr, entry->ifa_name);
        if (address.address.empty()) continue;
        // A missing netmask gives an empty string and does not drop the address.
        address.netmask = address_text(entry->ifa_netmask, nullptr);
        // The broadcast field shares its storage with the peer address of point-to-point links, so
        // the flag has to be checked before it is read.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0)
            address.broadcast = address_text(entry->ifa_broadaddr, nullptr);
        auto it = std::find_if(interfaces.begin(), interfaces.end(),
                               [&](const auto& named) { return named.first == entry->ifa_name; });
        // insert() returns the position of the new element, which the line below needs, as end()
        // refers to none.
        if (it == interfaces.end()) it = interfaces.insert(interfaces.end(), {entry->ifa_name, {}});
        it->second.push_back(std::move(address));
    }
    ::freeifaddrs(list);
    return interfaces;
}

MetricResult<double> LinuxMetrics::boot_time() {
    const auto text = read("proc/stat");
    if (!text) return metric_failure(text.error_text);
    // The kernel gives this moment in seconds since the Unix epoch.
    if (const auto boot = procfs::parse_proc_stat(*text).boot_time) return *boot;
    return metric_failure(path("proc/stat").string() + " has no \"btime\" line");
}

}  // namespace pexlo::platform
