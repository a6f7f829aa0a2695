// The process list from /proc/[pid]: names, states, CPU time over a sampling interval and resident memory.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/linux/linux_metrics.h"
#include "platform/linux/procfs_parse.h"

namespace pexlo::platform {
namespace {

struct Sample {
    int pid = 0;
    procfs::PidStat stat;
    std::chrono::steady_clock::time_point taken;
};

MetricResult<std::vector<int>> process_ids(const std::filesystem::path& proc) {
    std::vector<int> ids;
    std::error_code ec;
    std::filesystem::directory_iterator it(proc, ec);
    if (ec) return metric_failure("cannot list " + proc.string() + ": " + ec.message());
    for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        try {
            ids.push_back(std::stoi(name));
        } catch (const std::exception&) {
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

MetricResult<std::vector<ProcessInfo>> LinuxMetrics::processes(std::chrono::milliseconds sampling_interval) {
    const auto proc = path("proc");
    // A process that has ended, or whose files we may not read, simply has no sample.
    const auto sample = [&](int pid) -> std::optional<Sample> {
        const auto text = read_kernel_file(proc / std::to_string(pid) / "stat");
        if (!text) return std::nullopt;
        auto stat = procfs::parse_pid_stat(*text);
        if (!stat) return std::nullopt;
        return Sample{pid, std::move(*stat), options_.now()};
    };

    const auto ids = process_ids(proc);
    if (!ids) return ids.missing();
    std::vector<Sample> first;
    for (const int pid : *ids) {
        if (auto taken = sample(pid)) first.push_back(std::move(*taken));
    }
    const bool sampled = sampling_interval.count() > 0;
    if (sampled) wait(sampling_interval);

    const double ticks = static_cast<double>(options_.clock_ticks_per_second);
    const auto boot = boot_time();
    std::vector<ProcessInfo> result;
    result.reserve(first.size());
    for (const auto& before : first) {
        std::optional<Sample> after;
        if (sampled) {
            after = sample(before.pid);
            // Gone, or its id was reused by a new process in the meantime.
            if (!after || after->stat.start_time != before.stat.start_time) continue;
        } else {
            after = before;
        }
        ProcessInfo info;
        info.pid = before.pid;
        info.name = after->stat.name;
        if (info.name.size() >= 15) {
            const auto cmdline = read_kernel_file(proc / std::to_string(before.pid) / "cmdline");
            info.name = procfs::full_process_name(info.name, cmdline.value_or(""));
        }
        info.status = procfs::process_status_name(after->stat.state);
        info.num_threads = after->stat.num_threads;
        info.rss = static_cast<std::uint64_t>(std::max<std::int64_t>(after->stat.rss_pages, 0)) *
                   static_cast<std::uint64_t>(options_.page_size);
        if (boot) info.create_time = *boot + static_cast<double>(after->stat.start_time) / ticks;
        if (sampled) {
            const double elapsed = std::chrono::duration<double>(after->taken - before.taken).count();
            const auto used_before = before.stat.utime + before.stat.stime;
            const auto used_after = after->stat.utime + after->stat.stime;
            double percent = 0.0;
            if (elapsed > 0 && used_after >= used_before) {
                percent = static_cast<double>(used_after - used_before) / ticks / elapsed * 100.0;
            }
            info.cpu_percent = std::round(percent * 10.0) / 10.0;
        }
        result.push_back(std::move(info));
    }
    return result;
}

}  // namespace pexlo::platform
