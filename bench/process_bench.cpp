// The process collector's own work: enumerating and sampling every process of this machine, and building
// the section. The collector's fixed 0.1 s sampling wait is left out (the wait is a no-op here).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/collectors/processes.h"
#include "platform/linux/linux_metrics.h"
#include "platform/linux/procfs_parse.h"

namespace {

using namespace std::chrono_literals;

pexlo::platform::LinuxMetrics metrics_without_wait() {
    pexlo::platform::LinuxMetricsOptions options;
    options.wait = [](std::chrono::milliseconds) {};
    return pexlo::platform::LinuxMetrics(std::move(options));
}

void BM_SampleAllProcesses(benchmark::State& state) {
    auto metrics = metrics_without_wait();
    std::size_t count = 0;
    for (auto _ : state) {
        const auto section = pexlo::engine::process_entries(metrics.processes(100ms).value());
        count = section.size();
        benchmark::DoNotOptimize(section);
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(BM_SampleAllProcesses)->Unit(benchmark::kMillisecond);

// The floor: the same files opened, read and closed and nothing else. The folder listing, two reads of
// every /proc/[pid]/stat (before and after the interval), /proc/stat once for the boot time and
// /proc/[pid]/cmdline for the processes (not kernel threads) whose name the kernel cuts, as the collector
// reads them.
std::set<int> processes_with_cut_names() {
    std::set<int> cut;
    for (const auto& process : metrics_without_wait().processes(0ms).value()) {
        const auto text = pexlo::platform::read_kernel_file("/proc/" + std::to_string(process.pid) + "/stat");
        const auto stat = text ? pexlo::platform::procfs::parse_pid_stat(*text) : std::nullopt;
        if (stat && stat->name.size() >= 15 && !stat->kernel_thread()) cut.insert(process.pid);
    }
    return cut;
}

// One open, one read, one close: a kernel file hands out everything in one read.
std::size_t read_whole(const char* path, char* buffer, std::size_t size) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const auto got = ::read(fd, buffer, size);
    ::close(fd);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void BM_BareReadFloor(benchmark::State& state) {
    const auto cut = processes_with_cut_names();
    char buffer[4096];
    char path[64];
    std::vector<int> pids;
    for (auto _ : state) {
        pids.clear();
        DIR* folder = ::opendir("/proc");
        while (const dirent* entry = ::readdir(folder)) {
            if (entry->d_name[0] >= '0' && entry->d_name[0] <= '9') pids.push_back(std::atoi(entry->d_name));
        }
        ::closedir(folder);
        std::size_t bytes = 0;
        for (const int pid : pids) {
            std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
            bytes += read_whole(path, buffer, sizeof buffer);
        }
        bytes += read_whole("/proc/stat", buffer, sizeof buffer);  // the boot time
        for (const int pid : pids) {
            std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
            bytes += read_whole(path, buffer, sizeof buffer);
            if (cut.contains(pid)) {
                std::snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
                bytes += read_whole(path, buffer, sizeof buffer);
            }
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["processes"] = static_cast<double>(pids.size());
}
BENCHMARK(BM_BareReadFloor)->Unit(benchmark::kMillisecond);

// Sorting and formatting alone, for a machine with many processes.
void BM_ProcessEntries(benchmark::State& state) {
    std::vector<pexlo::platform::ProcessInfo> list(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].pid = static_cast<int>(i + 1);
        list[i].name = "process-" + std::to_string(i);
        list[i].cpu_percent = static_cast<double>((i * 7919) % 1000) / 10.0;
        list[i].rss = (i % 500) * 1048576;
    }
    for (auto _ : state) benchmark::DoNotOptimize(pexlo::engine::process_entries(list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessEntries)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
