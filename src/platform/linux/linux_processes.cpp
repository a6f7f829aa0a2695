// The process list from /proc/[pid]: names, states, CPU time over a sampling interval and resident memory.
// A scan reads one small file per process and sample, so the loop stays close to the bare system calls:
// the folder is listed with readdir, every file is read with one pread into one reused buffer, paths are
// built in place and the fields are parsed where they lie. The stat file of the first sample stays open
// and is read again at offset 0 for the second: the kernel renders it afresh, and once the process has
// ended the read fails instead of reaching a newcomer with the same id.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/linux/linux_metrics.h"
#include "platform/linux/procfs_parse.h"

namespace pexlo::platform {

std::string system_error_text(const std::string& what, int error);

namespace {

struct Sample {
    int pid = 0;
    procfs::PidStat stat;  // its name is not kept: it points into the reused buffer
    std::chrono::steady_clock::time_point taken;
    int fd = -1;  // the stat file, kept open for the second sample
};

// Reads kernel files into one buffer that grows to the largest file and is then reused.
class FileReader {
  public:
    FileReader() { buffer_.resize(4096); }

    // The whole file from its start, valid until the next read; nullopt when it cannot be read (for a
    // held stat file: the process has ended).
    std::optional<std::string_view> read(int fd) {
        std::size_t size = 0;
        for (;;) {
            const ssize_t got =
                ::pread(fd, buffer_.data() + size, buffer_.size() - size, static_cast<off_t>(size));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::nullopt;
            size += static_cast<std::size_t>(got);
            // Kernel files hand out everything they have in one read; a short one is the end.
            if (size < buffer_.size()) break;
            buffer_.resize(buffer_.size() * 2);
        }
        return std::string_view(buffer_.data(), size);
    }

    std::optional<std::string_view> read(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        const auto text = read(fd);
        ::close(fd);
        return text;
    }

  private:
    std::string buffer_;
};

// "{root}proc/{pid}/{file}" built in one reused buffer.
class PidPath {
  public:
    explicit PidPath(const std::filesystem::path& proc) : prefix_(proc.string()) {
        if (prefix_.empty() || prefix_.back() != '/') prefix_ += '/';
        text_.reserve(prefix_.size() + 32);
    }

    const char* of(int pid, const char* file) {
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, pid);
        text_.assign(prefix_);
        text_.append(digits, end);
        text_ += '/';
        text_ += file;
        return text_.c_str();
    }

  private:
    std::string prefix_;
    std::string text_;
};

// How many stat files may stay open over the interval: well inside the process's open-file limit, so that
// other threads can still open files; the processes beyond it are opened again for the second sample.
std::size_t files_to_hold(std::size_t configured) {
    if (configured > 0) return configured;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1024;
    return std::min<std::size_t>(limit.rlim_cur / 2, 4096);
}

MetricResult<std::vector<int>> process_ids(const std::filesystem::path& proc) {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(proc.c_str()), ::closedir);
    if (!folder) return metric_failure(system_error_text("cannot list " + proc.string(), errno));
    std::vector<int> ids;
    ids.reserve(512);
    while (const dirent* entry = ::readdir(folder.get())) {
        int pid = 0;
        const char* name = entry->d_name;
        const auto length = std::strlen(name);
        const auto [end, error] = std::from_chars(name, name + length, pid);
        if (length == 0 || error != std::errc() || end != name + length || name[0] < '0' || name[0] > '9')
            continue;
        ids.push_back(pid);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

MetricResult<std::vector<ProcessInfo>> LinuxMetrics::processes(std::chrono::milliseconds sampling_interval) {
    const auto proc = path("proc");
    const auto ids = process_ids(proc);
    if (!ids) return ids.missing();

    const bool sampled = sampling_interval.count() > 0;
    FileReader reader;
    PidPath where(proc);
    std::size_t may_hold = sampled ? files_to_hold(options_.held_stat_files) : 0;
    // Without a second sample the first one's names are kept while the buffer is reused.
    std::vector<std::string> names;
    if (!sampled) names.reserve(ids->size());
    std::vector<Sample> first;
    first.reserve(ids->size());
    // Whatever happens, no stat file stays open.
    struct CloseHeld {
        std::vector<Sample>& samples;
        ~CloseHeld() {
            for (auto& sample : samples) {
                if (sample.fd >= 0) ::close(sample.fd);
            }
        }
    } close_held{first};

    // A process that has ended, or whose files we may not read, simply has no sample.
    for (const int pid : *ids) {
        const int fd = ::open(where.of(pid, "stat"), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const auto text = reader.read(fd);
        const auto stat = text ? procfs::parse_pid_stat(*text) : std::nullopt;
        if (!stat || may_hold == 0) {
            ::close(fd);
            if (!stat) continue;
        }
        if (!sampled) names.emplace_back(stat->name);
        Sample taken{pid, *stat, options_.now(), may_hold > 0 ? fd : -1};
        taken.stat.name = {};
        if (may_hold > 0) --may_hold;
        first.push_back(taken);
    }
    if (sampled) wait(sampling_interval);

    const double ticks = static_cast<double>(options_.clock_ticks_per_second);
    const auto boot = boot_time();
    std::vector<ProcessInfo> result;
    result.reserve(first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        auto& before = first[i];
        std::optional<procfs::PidStat> after;
        std::chrono::steady_clock::time_point taken;
        if (sampled) {
            std::optional<std::string_view> text;
            if (before.fd >= 0) {
                text = reader.read(before.fd);
                ::close(before.fd);
                before.fd = -1;
            } else {
                text = reader.read(where.of(before.pid, "stat"));
            }
            if (text) after = procfs::parse_pid_stat(*text);
            taken = options_.now();
            // Gone, or its id was reused by a new process in the meantime.
            if (!after || after->start_time != before.stat.start_time) continue;
        } else {
            after = before.stat;
        }
        ProcessInfo info;
        info.pid = before.pid;
        // The name as the process had it at the end of the interval.
        if (sampled) {
            info.name.assign(after->name);
        } else {
            info.name = std::move(names[i]);
        }
        if (info.name.size() >= 15 && !after->kernel_thread()) {
            const auto cmdline = reader.read(where.of(before.pid, "cmdline"));
            info.name = procfs::full_process_name(info.name, cmdline.value_or(std::string_view()));
        }
        info.status = procfs::process_status_name(after->state);
        info.num_threads = after->num_threads;
        info.rss = static_cast<std::uint64_t>(std::max<std::int64_t>(after->rss_pages, 0)) *
                   static_cast<std::uint64_t>(options_.page_size);
        if (boot) info.create_time = *boot + static_cast<double>(after->start_time) / ticks;
        if (sampled) {
            const double elapsed = std::chrono::duration<double>(taken - before.taken).count();
            const auto used_before = before.stat.utime + before.stat.stime;
            const auto used_after = after->utime + after->stime;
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
