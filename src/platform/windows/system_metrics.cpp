/*
 * Measures processor, memory, disk, network, battery and process figures through Win32 and native
 * calls. Processor load comes from cumulative time counters, so it takes two snapshots and the
 * difference between them; the blocking methods sleep in between, while
 * cpu_percent_since_last_call keeps its earlier snapshot in the object, behind a mutex. The native
 * queries share one helper that enlarges its buffer until the answer fits. Failures travel back as
 * a MetricMissing inside the result, with the name of the call that failed, and hardware or media
 * that are absent are reported as not present instead.
 */
#include "platform/windows/system_metrics.h"

// Winsock first: windows.h would otherwise bring in the old winsock.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

// The IP helper needs both of the above.
#include <iphlpapi.h>
#include <powrprof.h>
#include <winternl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/windows/win_text.h"

namespace pexlo::platform::windows {
namespace {

// The answer NtQuerySystemInformation gives when the buffer is too small; query_system_information
// retries on this status alone.
constexpr NTSTATUS STATUS_LENGTH_MISMATCH = static_cast<NTSTATUS>(0xC0000004L);

// Rounds to one decimal place, halves away from zero: 33.333 becomes 33.3.
double round1(double value) {
    return std::round(value * 10.0) / 10.0;
}

// A whole of zero gives 0 instead of a division by zero, which covers machines without a page file
// and equal time snapshots.
double percent_of(double part, double whole) {
    return whole > 0 ? round1(part * 100.0 / whole) : 0.0;
}

// "GetSystemPowerStatus failed: {the system's message}", with the calling thread's last error.
MetricMissing call_failed(const std::string& call) {
    // The last error belongs to the thread and later Windows calls can replace it, so this has to
    // be called directly after the call that failed.
    return metric_failure(call + " failed: " + win32_error_text(::GetLastError()));
}

MetricMissing status_failed(const std::string& call, LONG status) {
    // Holds "0x", eight digits and the terminator, 11 characters in all.
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    return metric_failure(call + " failed: NTSTATUS " + code);
}

// Joins the two halves into one count of 100 ns units. The high half is widened before the shift,
// which would otherwise push its bits out of a 32-bit number: high 1 and low 5 give 4294967301.
std::uint64_t ticks(const FILETIME& time) {
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

std::uint64_t ticks(const LARGE_INTEGER& time) {
    return static_cast<std::uint64_t>(time.QuadPart);
}

// Not in the SDK headers; the documented layout of CallNtPowerInformation(ProcessorInformation).
struct ProcessorPower {
    // Windows fills these records by position, so all six fields must keep their order and type,
    // even those that cpu_frequency does not read.
    ULONG Number;
    ULONG MaxMhz;
    ULONG CurrentMhz;
    ULONG MhzLimit;
    ULONG MaxIdleState;
    ULONG CurrentIdleState;
};

// NtQuerySystemInformation into a buffer that grows until the answer fits.
MetricResult<std::vector<std::byte>> query_system_information(SYSTEM_INFORMATION_CLASS kind,
                                                              const char* kind_name, ULONG initial_size) {
    const std::string call = std::string("NtQuerySystemInformation(") + kind_name + ")";
    std::vector<std::byte> buffer(initial_size);
    // The limit keeps a system whose answer grows faster than the buffer from holding the caller
    // here forever.
    for (int attempt = 0; attempt < 8; ++attempt) {
        ULONG needed = 0;
        const NTSTATUS status =
            ::NtQuerySystemInformation(kind, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == STATUS_LENGTH_MISMATCH) {
            // Processes may start between two calls: leave room for them.
            buffer.resize(std::max<std::size_t>(needed, buffer.size()) + 64 * 1024);
            continue;
        }
        // Negative NTSTATUS values are warnings and errors; zero and the informational values
        // above it count as success.
        if (status < 0) return status_failed(call, status);
        // Trims the buffer to the answer, because core_times derives its number of entries from
        // the size. A reported length of zero, or one beyond the buffer, leaves the size as it is.
        buffer.resize(needed > 0 && needed <= buffer.size() ? needed : buffer.size());
        return buffer;
    }
    return metric_failure(call + " failed: the answer kept growing");
}

// Running totals rather than percentages; a single one says little until busy_percent subtracts an
// earlier one from it.
struct CoreTimes {
    std::uint64_t idle = 0;
    std::uint64_t busy_and_idle = 0;  // kernel (which includes idle) plus user
};

// Takes one snapshot per processor, in the order Windows lists them, so that entries of two
// snapshots can be paired by index.
MetricResult<std::vector<CoreTimes>> core_times() {
    const auto answer = query_system_information(SystemProcessorPerformanceInformation,
                                                 "SystemProcessorPerformanceInformation",
                                                 64 * sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION));
    if (!answer) return answer.missing();
    const auto& buffer = *answer;
    std::vector<CoreTimes> cores;
    const std::size_t count = buffer.size() / sizeof(SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION);
    for (std::size_t i = 0; i < count; ++i) {
        SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION entry;
        // Copied out rather than read in place, since a byte buffer holds no object of this type
        // to refer to.
        std::memcpy(&entry, buffer.data() + i * sizeof entry, sizeof entry);
        cores.push_back({ticks(entry.IdleTime), ticks(entry.KernelTime) + ticks(entry.UserTime)});
    }
    return cores;
}

// The share of the elapsed time that was not idle: with 1000 units passed and 250 of them idle,
// the result is 75.0. Equal snapshots give 0, and the clamp absorbs an idle counter that ran
// slightly ahead of the total.
double busy_percent(const CoreTimes& before, const CoreTimes& after) {
    const double total = static_cast<double>(after.busy_and_idle - before.busy_and_idle);
    const double idle = static_cast<double>(after.idle - before.idle);
    return total > 0 ? std::clamp(percent_of(total - idle, total), 0.0, 100.0) : 0.0;
}

MetricResult<CoreTimes> system_times() {
    FILETIME idle, kernel, user;
    if (!::GetSystemTimes(&idle, &kernel, &user)) return call_failed("GetSystemTimes");
    // Kernel time already contains idle time, so kernel plus user is the whole time of the
    // processors and idle must not be added again.
    return CoreTimes{ticks(idle), ticks(kernel) + ticks(user)};
}

// One process at one moment. The pid alone does not identify it across two samples, because
// Windows reuses ids; pid and create_time together do.
struct ProcessSample {
    int pid = 0;
    std::string name;
    std::uint64_t create_time = 0;
    std::uint64_t cpu_time = 0;  // user plus kernel, 100 ns units
    std::uint64_t working_set = 0;
};

// One snapshot of the process table: every process at once, without opening any of them, so that
// processes of other users count too.
MetricResult<std::vector<ProcessSample>> process_table() {
    const auto answer =
        query_system_information(SystemProcessInformation, "SystemProcessInformation", 512 * 1024);
    if (!answer) return answer.missing();
    const auto& buffer = *answer;
    std::vector<ProcessSample> samples;
    std::size_t offset = 0;
    // Checks that a whole record fits before it is copied, so a truncated answer ends the walk
    // instead of reading past the buffer.
    while (offset + sizeof(SYSTEM_PROCESS_INFORMATION) <= buffer.size()) {
        SYSTEM_PROCESS_INFORMATION entry;
        std::memcpy(&entry, buffer.data() + offset, sizeof entry);
        const auto pid = static_cast<int>(reinterpret_cast<std::uintptr_t>(entry.UniqueProcessId));
        // Process 0 only counts the processors' idle time; it is no process that uses anything.
        if (pid != 0) {
            ProcessSample sample;
            sample.pid = pid;
            // The name is a pointer into the storage the query filled, not an offset, so that
            // storage has to stay alive while it is read. Its Length counts bytes, hence the
            // division. A process without a name keeps an empty one.
            if (entry.ImageName.Buffer != nullptr) {
                sample.name = narrow(
                    std::wstring_view(entry.ImageName.Buffer, entry.ImageName.Length / sizeof(wchar_t)));
            }
            sample.create_time = ticks(entry.CreateTime);
            sample.cpu_time = ticks(entry.UserTime) + ticks(entry.KernelTime);
            sample.working_set = entry.VirtualMemoryCounters.WorkingSetSize;
            samples.push_back(std::move(sample));
        }
        // Records vary in length because each is followed by data on its threads, so the next one
        // is found through its offset and not through sizeof. An offset of zero marks the last
        // record.
        if (entry.NextEntryOffset == 0) break;
        offset += entry.NextEntryOffset;
    }
    return samples;
}

// Gives the word that disk_partitions puts at the end of a partition's options.
std::string drive_type_name(UINT type) {
    switch (type) {
        case DRIVE_FIXED:
            return "fixed";
        case DRIVE_REMOVABLE:
            return "removable";
        case DRIVE_CDROM:
            return "cdrom";
        case DRIVE_REMOTE:
            return "remote";
        case DRIVE_RAMDISK:
            return "ramdisk";
        case DRIVE_NO_ROOT_DIR:
            return "no_root_dir";
        default:
            return "unknown";
    }
}

std::string address_text(const SOCKADDR* address) {
    // Zeroed, so that an address of another family, or a failed conversion, gives an empty text.
    // The IPv6 length is enough for IPv4 as well.
    wchar_t buffer[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        ::InetNtopW(AF_INET, &v4->sin_addr, buffer, INET6_ADDRSTRLEN);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        ::InetNtopW(AF_INET6, &v6->sin6_addr, buffer, INET6_ADDRSTRLEN);
    }
    return narrow(buffer);
}

std::string ipv4_mask(UINT8 prefix_length) {
    if (prefix_length > 32) return {};
    // Zero needs its own case, because shifting a 32-bit number by 32 is undefined in C++.
    const std::uint32_t mask = prefix_length == 0 ? 0 : 0xFFFFFFFFu << (32 - prefix_length);
    return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 0xFF) + "." +
           std::to_string((mask >> 8) & 0xFF) + "." + std::to_string(mask & 0xFF);
}

// Apart from the snapshot guarded by last_call_mutex_, the object keeps no state, and the other
// methods ask Windows afresh on each call.
class SystemMetrics final : public Metrics {
  public:
    std::string name() const override { return "Win32"; }

    MetricResult<double> cpu_percent(std::chrono::milliseconds interval) override {
        // Blocks the calling thread for the whole interval. An interval too short for the counters
        // to move gives 0, because busy_percent then sees no elapsed time.
        const auto before = system_times();
        std::this_thread::sleep_for(interval);
        const auto after = system_times();
        if (!before) return before.missing();
        if (!after) return after.missing();
        return busy_percent(*before, *after);
    }

    MetricResult<double> cpu_percent_since_last_call() override {
        // Read before the lock is taken, so the mutex covers only the exchange of snapshots. A
        // failed reading returns early and leaves the stored snapshot for the next call.
        const auto now = system_times();
        if (!now) return now.missing();
        CoreTimes before{};  // all zero: since boot
        {
            std::lock_guard lock(last_call_mutex_);
            if (last_call_times_) before = *last_call_times_;
            // The new snapshot becomes the start of the next period. All callers of one object
            // share it, so a call from one place shortens the period that the next caller sees.
            last_call_times_ = *now;
        }
        return busy_percent(before, *now);
    }

    MetricResult<std::vector<double>> cpu_percent_per_core(std::chrono::milliseconds interval) override {
        const auto before = core_times();
        std::this_thread::sleep_for(interval);
        const auto after = core_times();
        if (!before) return before.missing();
        if (!after) return after.missing();
        std::vector<double> percents;
        // A processor that came or went in between: no pairs to compare.
        if (before->size() != after->size()) return percents;
        // The sizes are equal here, so each index is valid in both snapshots and stands for the
        // same position in the two lists.
        for (std::size_t i = 0; i < after->size(); ++i)
            percents.push_back(busy_percent((*before)[i], (*after)[i]));
        return percents;
    }

    MetricResult<int> cpu_count(bool logical) override {
        if (logical) {
            // Counts across all processor groups, as one group holds at most 64 logical
            // processors.
            const DWORD count = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
            if (count == 0) return call_failed("GetActiveProcessorCount");
            return static_cast<int>(count);
        }
        // The first call has no buffer and is expected to fail; it serves only to learn the size.
        // A size still at zero shows that it failed for some other reason.
        DWORD size = 0;
        ::GetLogicalProcessorInformationEx(RelationProcessorCore, nullptr, &size);
        if (size == 0) return call_failed("GetLogicalProcessorInformationEx");
        std::vector<std::byte> buffer(size);
        auto* first = reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data());
        if (!::GetLogicalProcessorInformationEx(RelationProcessorCore, first, &size))
            return call_failed("GetLogicalProcessorInformationEx");
        int cores = 0;
        // Records carry their own length, so the walk advances by Size; a Size of zero would never
        // advance and ends the loop. A core yields one record however many hardware threads it
        // has, so 8 cores with 16 threads count as 8.
        for (std::size_t offset = 0; offset < size;) {
            const auto* entry =
                reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX*>(buffer.data() + offset);
            if (entry->Size == 0) break;
            if (entry->Relationship == RelationProcessorCore) ++cores;
            offset += entry->Size;
        }
        if (cores == 0) return metric_failure("GetLogicalProcessorInformationEx listed no processor cores");
        return cores;
    }

    MetricResult<CpuFrequency> cpu_frequency() override {
        const auto count = cpu_count(true);
        if (!count) return count.missing();
        // The call fills one record per logical processor and fails if the buffer cannot hold them
        // all. cpu_count reports a count of zero as a failure, so front() below has an element to
        // read.
        std::vector<ProcessorPower> processors(static_cast<std::size_t>(*count));
        const auto size = static_cast<ULONG>(processors.size() * sizeof(ProcessorPower));
        if (const LONG status =
                ::CallNtPowerInformation(ProcessorInformation, nullptr, 0, processors.data(), size);
            status != 0) {
            return status_failed("CallNtPowerInformation(ProcessorInformation)", status);
        }
        CpuFrequency frequency;
        // The first processor speaks for the whole machine; the values of the others are not
        // averaged in.
        frequency.current_mhz = processors.front().CurrentMhz;
        frequency.max_mhz = processors.front().MaxMhz;
        return frequency;
    }

    MetricResult<VirtualMemory> virtual_memory() override {
        MEMORYSTATUSEX status{};
        // Windows checks this size to tell which structure it was given, so it has to be set
        // before the call.
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) return call_failed("GlobalMemoryStatusEx");
        VirtualMemory memory;
        memory.total = status.ullTotalPhys;
        memory.available = status.ullAvailPhys;
        memory.free = status.ullAvailPhys;
        // With 16 GB in total and 4 GB available, 12 GB are used and the percentage is 75.0.
        memory.used = memory.total - memory.available;
        memory.percent = percent_of(static_cast<double>(memory.used), static_cast<double>(memory.total));
        return memory;
    }

    MetricResult<SwapMemory> swap_memory() override {
        MEMORYSTATUSEX status{};
        status.dwLength = sizeof status;
        if (!::GlobalMemoryStatusEx(&status)) return call_failed("GlobalMemoryStatusEx");
        // The commit limit is physical memory plus the page files; what exceeds physical memory is the
        // page file's part.
        SwapMemory swap;
        // With a commit limit of 24 GB and 16 GB of memory, the total is 8 GB. If 10 GB of commit
        // and 6 GB of memory are available, 4 GB are free and 4 GB used, or 50.0 percent. The
        // comparisons keep the unsigned subtractions from wrapping below zero.
        swap.total =
            status.ullTotalPageFile > status.ullTotalPhys ? status.ullTotalPageFile - status.ullTotalPhys : 0;
        const std::uint64_t free_commit =
            status.ullAvailPageFile > status.ullAvailPhys ? status.ullAvailPageFile - status.ullAvailPhys : 0;
        // Capped at the total, so that the subtraction for used cannot wrap.
        swap.free = std::min(swap.total, free_commit);
        swap.used = swap.total - swap.free;
        swap.percent = percent_of(static_cast<double>(swap.used), static_cast<double>(swap.total));
        return swap;
    }

    MetricResult<std::vector<Partition>> disk_partitions(bool all) override {
        std::vector<Partition> partitions;
        wchar_t drives[512];
        const DWORD length = ::GetLogicalDriveStringsW(512, drives);
        if (length == 0) return call_failed("GetLogicalDriveStringsW");
        // When the buffer is too small, the call returns the size it needs instead of filling the
        // buffer.
        if (length > 512) return metric_failure("GetLogicalDriveStringsW: the drive list is too long");
        // No "insert a disk" boxes for empty drives.
        DWORD previous_mode = 0;
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
        // The list holds texts such as "C:\" one after another, each with its terminator, and ends
        // with an empty one. Each step skips a text and its terminator.
        for (const wchar_t* root = drives; *root != L'\0'; root += std::wcslen(root) + 1) {
            const UINT type = ::GetDriveTypeW(root);
            // Without all, fixed drives, optical drives and removable drives other than A: remain.
            if (!all &&
                (type == DRIVE_UNKNOWN || type == DRIVE_NO_ROOT_DIR || type == DRIVE_REMOTE ||
                 type == DRIVE_RAMDISK || (type == DRIVE_REMOVABLE && ::_wcsicmp(root, L"A:\\") == 0))) {
                continue;
            }
            Partition partition;
            partition.device = narrow(root);
            partition.mountpoint = partition.device;
            wchar_t file_system[MAX_PATH + 1] = {};
            DWORD flags = 0;
            // Fails for a drive without a readable medium, which is still listed, with an empty
            // file system and only its drive type as options.
            if (::GetVolumeInformationW(root, nullptr, 0, nullptr, nullptr, &flags, file_system,
                                        MAX_PATH + 1)) {
                partition.fstype = narrow(file_system);
                partition.options = (flags & FILE_READ_ONLY_VOLUME) != 0 ? "ro" : "rw";
                // The options are built from left to right with the drive type last, for example
                // "rw,compressed,fixed", or just "cdrom" for an empty optical drive.
                if ((flags & FILE_VOLUME_IS_COMPRESSED) != 0) partition.options += ",compressed";
                partition.options += ",";
            }
            partition.options += drive_type_name(type);
            partitions.push_back(std::move(partition));
        }
        ::SetThreadErrorMode(previous_mode, nullptr);
        return partitions;
    }

    MetricResult<DiskUsage> disk_usage(const std::string& path) override {
        ULARGE_INTEGER available{}, total{}, free{};
        // No "insert a disk" box for an empty drive.
        DWORD previous_mode = 0;
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_mode);
        const BOOL read = ::GetDiskFreeSpaceExW(widen(path).c_str(), &available, &total, &free);
        // Saved at once, because restoring the error mode is another Windows call and could
        // replace the last error.
        const DWORD error = ::GetLastError();
        ::SetThreadErrorMode(previous_mode, nullptr);
        if (!read) {
            // A drive without a medium (an empty card reader) has no usage to read.
            if (error == ERROR_NOT_READY) return not_present();
            return metric_failure("GetDiskFreeSpaceExW(" + path + ") failed: " + win32_error_text(error));
        }
        DiskUsage usage;
        usage.total = total.QuadPart;
        // Takes the free space of the whole volume, not the part available to the calling user,
        // which a disk quota can make smaller.
        usage.free = free.QuadPart;
        usage.used = usage.total > usage.free ? usage.total - usage.free : 0;
        usage.percent = percent_of(static_cast<double>(usage.used), static_cast<double>(usage.total));
        return usage;
    }

    MetricResult<NetIoCounters> net_io_counters() override {
        MIB_IF_TABLE2* table = nullptr;
        if (const DWORD status = ::GetIfTable2(&table); status != NO_ERROR)
            return metric_failure("GetIfTable2 failed: " + win32_error_text(status));
        if (table == nullptr) return metric_failure("GetIfTable2 returned no table");
        // GetIfTable2 allocated the table, and from here on it is ours to release. The loop must
        // not return early, or FreeMibTable would be skipped.
        NetIoCounters counters;
        for (ULONG i = 0; i < table->NumEntries; ++i) {
            const MIB_IF_ROW2& row = table->Table[i];
            // Filter drivers show up as interfaces of their own and would count the same traffic twice.
            if (row.InterfaceAndOperStatusFlags.FilterInterface) continue;
            counters.bytes_sent += row.OutOctets;
            counters.bytes_recv += row.InOctets;
            // Packets are counted apart as unicast and non-unicast (broadcast and multicast), so
            // both are needed for the total.
            counters.packets_sent += row.OutUcastPkts + row.OutNUcastPkts;
            counters.packets_recv += row.InUcastPkts + row.InNUcastPkts;
            counters.errin += row.InErrors;
            counters.errout += row.OutErrors;
            counters.dropin += row.InDiscards;
            counters.dropout += row.OutDiscards;
        }
        ::FreeMibTable(table);
        return counters;
    }

    MetricResult<InterfaceAddresses> net_if_addrs() override {
        InterfaceAddresses interfaces;
        ULONG size = 16 * 1024;
        std::vector<std::byte> buffer;
        // Starts as "too small" so that the loop runs at least once. Each such answer leaves the
        // needed size in size, which the next pass allocates; after four attempts the status is
        // reported as a failure.
        ULONG status = ERROR_BUFFER_OVERFLOW;
        const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                            GAA_FLAG_INCLUDE_PREFIX;
        for (int attempt = 0; attempt < 4 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
            buffer.resize(size);
            status = ::GetAdaptersAddresses(AF_UNSPEC, flags, nullptr,
                                            reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        }
        // A machine without any adapter answers "no data": an empty list, not a failure.
        if (status == ERROR_NO_DATA) return interfaces;
        if (status != NO_ERROR)
            return metric_failure("GetAdaptersAddresses failed: " + win32_error_text(status));
        // The adapters form a linked list whose pointers lead into buffer, so the buffer must not
        // be resized or released until the walk is over.
        for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter != nullptr;
             adapter = adapter->Next) {
            std::vector<InterfaceAddress> addresses;
            if (adapter->PhysicalAddressLength > 0) {
                std::string mac;
                for (ULONG i = 0; i < adapter->PhysicalAddressLength; ++i) {
                    // Room for a dash, two digits and the terminator. The first byte goes without
                    // the dash, so the bytes 0, 26 and 43 become "00-1A-2B".
                    char byte[4];
                    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : "-%02X", adapter->PhysicalAddress[i]);
                    mac += byte;
                }
                addresses.push_back({"MAC", mac, "", ""});
            }
            for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr; unicast = unicast->Next) {
                const SOCKADDR* address = unicast->Address.lpSockaddr;
                if (address == nullptr) continue;
                if (address->sa_family == AF_INET) {
                    addresses.push_back(
                        {"IPv4", address_text(address), ipv4_mask(unicast->OnLinkPrefixLength), ""});
                } else if (address->sa_family == AF_INET6) {
                    addresses.push_back({"IPv6", address_text(address), "", ""});
                }
            }
            // Adapters without any address are listed too, with an empty list.
            interfaces.emplace_back(narrow(adapter->FriendlyName != nullptr ? adapter->FriendlyName : L""),
                                    std::move(addresses));
        }
        return interfaces;
    }

    MetricResult<Battery> sensors_battery() override {
        SYSTEM_POWER_STATUS status{};
        if (!::GetSystemPowerStatus(&status)) return call_failed("GetSystemPowerStatus");
        // Flag 128 is "no system battery"; 255 ("unknown") carries the same bit.
        if ((status.BatteryFlag & 128) != 0) return not_present();
        Battery battery;
        // Windows reports 255 when the charge is unknown, which becomes 0 here.
        battery.percent = status.BatteryLifePercent <= 100 ? status.BatteryLifePercent : 0;
        // Other values mean that the power source is unknown, and power_plugged then keeps its
        // initial value.
        if (status.ACLineStatus == 0 || status.ACLineStatus == 1)
            battery.power_plugged = status.ACLineStatus == 1;
        const bool charging = (status.BatteryFlag & 8) != 0;
        // Tested before the remaining time, so a machine on mains power or charging reports
        // unlimited time even if Windows also gives an estimate.
        if (status.ACLineStatus == 1 || charging) {
            battery.seconds_left = Battery::POWER_TIME_UNLIMITED;
        } else if (status.BatteryLifeTime == static_cast<DWORD>(-1)) {
            battery.seconds_left = Battery::POWER_TIME_UNKNOWN;
        } else {
            battery.seconds_left = status.BatteryLifeTime;
        }
        return battery;
    }

    // Windows offers no temperature sensors to programs (the ACPI thermal zones are read through WMI).
    MetricResult<SensorTemperatures> sensors_temperatures() override { return not_present(); }

    MetricResult<double> boot_time() override {
        const auto now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Subtracts the time since start, in milliseconds, from the current time: 1700000000 with
        // 3600000 ms gives 1699996400. The result follows the system clock, so it shifts when that
        // clock is set, and repeated calls may differ by fractions of a second.
        return now - static_cast<double>(::GetTickCount64()) / 1000.0;
    }

    MetricResult<std::vector<ProcessInfo>> processes(std::chrono::milliseconds sampling_interval) override {
        const auto first = process_table();
        if (!first) return first.missing();
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(sampling_interval);
        const auto second = process_table();
        if (!second) return second.missing();
        // The time that really passed is measured, since a sleep can last longer than asked. It is
        // given in 100 ns units, 1e7 to the second, to match cpu_time.
        const double elapsed_ticks =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * 1e7;
        // Indexes the second snapshot by pid without copying it; the pointers stay valid because
        // second is not changed while they are in use.
        std::map<int, const ProcessSample*> later;
        for (const auto& sample : *second) later[sample.pid] = &sample;
        std::vector<ProcessInfo> processes;
        // Only processes present in both snapshots are reported, as a process that started in
        // between has no earlier time to compare with.
        for (const auto& before : *first) {
            const auto found = later.find(before.pid);
            // Ended meanwhile, or its id now belongs to a new process.
            if (found == later.end() || found->second->create_time != before.create_time) continue;
            const ProcessSample& after = *found->second;
            ProcessInfo info;
            info.pid = before.pid;
            info.name = after.name;
            const auto used = after.cpu_time >= before.cpu_time ? after.cpu_time - before.cpu_time : 0;
            // Measured against one processor: 5000000 units used within one second give 50, and a
            // process that keeps two processors busy reaches 200.
            info.cpu_percent = elapsed_ticks > 0 ? static_cast<double>(used) * 100.0 / elapsed_ticks : 0.0;
            info.rss = after.working_set;
            processes.push_back(std::move(info));
        }
        return processes;
    }

  private:
    // The times of the previous cpu_percent_since_last_call.
    std::mutex last_call_mutex_;
    // Empty until the first successful call, which therefore measures from boot. Access it only
    // with last_call_mutex_ held.
    std::optional<CoreTimes> last_call_times_;
};

}  // namespace

// Each object starts without a stored snapshot, so callers who want separate periods for
// cpu_percent_since_last_call need separate objects.
std::unique_ptr<Metrics> make_system_metrics() {
    return std::make_unique<SystemMetrics>();
}

}  // namespace pexlo::platform::windows
