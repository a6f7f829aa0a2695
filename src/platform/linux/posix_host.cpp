// The POSIX backend: real processes and the real environment (Linux, and macOS where it applies).
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stop_token>
#include <thread>

#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/text_decoding.h"
#if defined(__linux__)
#include "platform/linux/linux_metrics.h"
#endif

extern char** environ;

namespace pexlo::platform {
namespace {

class Pipe {
  public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        close_read();
        close_write();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return fds_[0] >= 0; }
    int read_end() const { return fds_[0]; }
    int write_end() const { return fds_[1]; }
    void close_read() { close_fd(fds_[0]); }
    void close_write() { close_fd(fds_[1]); }

  private:
    static void close_fd(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2];
};

// The child's environment: ours with the request's variables set on top.
std::vector<std::string> child_environment(const ProcessRequest& request) {
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        std::string_view entry(*e);
        const auto eq = entry.find('=');
        const auto name = entry.substr(0, eq);
        bool overridden = false;
        for (const auto& [key, value] : request.environment) overridden = overridden || key == name;
        if (!overridden) entries.emplace_back(entry);
    }
    for (const auto& [key, value] : request.environment) entries.push_back(key + "=" + value);
    return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// How long the pipes may stay open once the child has ended: a process it left running in the
// background can hold them for its whole life, and waiting for that would wait for the time-out.
constexpr std::chrono::milliseconds kPipeGraceAfterExit{500};
// How often a running child and the stop request are looked at while the pipes stay quiet.
constexpr std::chrono::milliseconds kExitCheckInterval{50};

// How long the default handler's opener is waited for before a still running one counts as started.
constexpr std::chrono::milliseconds kOpenerVerdictWait{3000};

// True once the child has ended; it stays unreaped for wait_for().
bool has_exited(pid_t pid) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

enum class DrainEnd { Finished, TimedOut, Cancelled };

// Reads both pipes until both close, or until the child has ended and the pipes stayed open for the grace
// after that. Stops early when the deadline passes or a stop is requested.
DrainEnd drain(int out_fd, int err_fd, pid_t pid, std::string& out, std::string& err,
               std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
               const std::function<void(std::string_view)>& on_output) {
    using Clock = std::chrono::steady_clock;
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    bool exited = false;
    Clock::time_point grace_end = deadline;
    while (open > 0) {
        if (stop.stop_requested()) return DrainEnd::Cancelled;
        const auto now = Clock::now();
        if (!exited && has_exited(pid)) {
            exited = true;
            grace_end = now + kPipeGraceAfterExit;
        }
        const auto until = exited ? std::min(grace_end, deadline) : deadline;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        if (left.count() <= 0) return exited ? DrainEnd::Finished : DrainEnd::TimedOut;
        // Short slices: the child's end and a stop request are noticed without a signal to wake us.
        left = std::min(left, kExitCheckInterval);
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return DrainEnd::Finished;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                if (i == 0 && on_output) on_output(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return DrainEnd::Finished;
}

#if defined(__linux__)
struct ProcEntry {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';
};

// pid, parent and state of every process listed in /proc ("pid (name) state ppid ..." in its stat file;
// the name ends at the last ')').
std::vector<ProcEntry> process_table() {
    std::vector<ProcEntry> table;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return table;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0) continue;
        text[n] = '\0';
        const char* close = std::strrchr(text, ')');
        char state = '?';
        long parent = 0;
        if (close == nullptr || std::sscanf(close + 1, " %c %ld", &state, &parent) != 2) continue;
        table.push_back({static_cast<pid_t>(pid), static_cast<pid_t>(parent), state});
    }
    ::closedir(proc);
    return table;
}

// Kills the child's process group and every process below the child, including those that a runner
// inside the tree started in process groups of their own. Each found process is stopped first, and the
// search goes on until a look at stopped processes finds no new one, so that none can start another
// unseen.
void kill_tree(pid_t root) {
    ::kill(-root, SIGSTOP);
    std::vector<pid_t> found = {root};
    std::vector<pid_t> fresh = {root};
    for (int round = 0; round < 100 && !fresh.empty(); ++round) {
        // Wait (briefly) until the processes just stopped are really stopped: one that is still running
        // could start a child after this look.
        for (int wait = 0; wait < 50; ++wait) {
            const auto table = process_table();
            const bool all_stopped = std::all_of(fresh.begin(), fresh.end(), [&](pid_t pid) {
                const auto it = std::find_if(table.begin(), table.end(),
                                             [&](const ProcEntry& e) { return e.pid == pid; });
                return it == table.end() || it->state == 'T' || it->state == 't' || it->state == 'Z' ||
                       it->state == 'X';
            });
            if (all_stopped) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        fresh.clear();
        for (const auto& entry : process_table()) {
            const bool below = std::find(found.begin(), found.end(), entry.parent) != found.end();
            if (!below || std::find(found.begin(), found.end(), entry.pid) != found.end()) continue;
            ::kill(entry.pid, SIGSTOP);
            found.push_back(entry.pid);
            fresh.push_back(entry.pid);
        }
    }
    for (pid_t pid : found) {
        // The group of a descendant that leads one holds what it left running in the background.
        if (pid != root && ::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    ::kill(-root, SIGKILL);
}
#else
void kill_tree(pid_t root) {
    ::kill(-root, SIGKILL);
}
#endif

ProcessResult cancelled_before_start() {
    ProcessResult result;
    result.status = ProcessStatus::Cancelled;
    result.error_text = "cancelled before the start";
    return result;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1;
}

class PosixHost final : public Host {
  public:
    OsKind os() const override {
#if defined(__APPLE__)
        return OsKind::Mac;
#elif defined(__linux__)
        return OsKind::Linux;
#else
        return OsKind::Other;
#endif
    }

    std::optional<std::string> env(std::string_view name) const override {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    }

    std::filesystem::path home_directory() const override {
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            return pw->pw_dir;
        return {};
    }

    std::filesystem::path executable_path() const override {
        std::error_code ec;
        auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : path;
    }

    PlatformIdentity platform_identity() const override {
        PlatformIdentity identity = Host::platform_identity();
        utsname names{};
        if (::uname(&names) == 0) {
            identity.system = names.sysname;
            identity.release = names.release;
            identity.version = names.version;
            identity.node = names.nodename;
            identity.processor = names.machine;
            identity.machine = names.machine;
        }
        // The model name says more than the machine type.
        if (std::FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, cpuinfo) != nullptr) {
                if (std::strncmp(line, "model name", 10) != 0) continue;
                if (const char* colon = std::strchr(line, ':')) {
                    std::string model(colon + 1);
                    while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) model.pop_back();
                    while (!model.empty() && (model.front() == ' ' || model.front() == '\t')) model.erase(0, 1);
                    if (!model.empty()) identity.processor = model;
                }
                break;
            }
            std::fclose(cpuinfo);
        }
        return identity;
    }

#if defined(__linux__)
    Metrics* metrics() override {
        return &metrics_;
    }
    const MachineFiles* machine_files() const override {
        static const auto files = make_tree_files("/");
        return files.get();
    }
#endif

    ProcessResult run(const ProcessRequest& request) override {
        ProcessResult result;
        std::vector<std::string> argv = request.argv;
        if (argv.empty()) argv = {"/bin/sh", "-c", request.command_line};

        if (request.stop.stop_requested()) return cancelled_before_start();

        Pipe out_pipe, err_pipe;
        if (!out_pipe.ok() || !err_pipe.ok()) {
            result.error_text = std::string("cannot create pipes: ") + std::strerror(errno);
            return result;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Children never read a terminal: a prompt can then never stall a scan.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe.write_end(), 1);
        posix_spawn_file_actions_adddup2(&actions, err_pipe.write_end(), 2);
        if (!request.working_directory.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, request.working_directory.c_str());
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that a time-out or a stop can end the whole tree.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t no_signals;
        sigemptyset(&no_signals);
        posix_spawnattr_setsigmask(&attributes, &no_signals);

        auto environment = child_environment(request);
        auto c_argv = c_strings(argv);
        auto c_env = c_strings(environment);
        pid_t pid = -1;
        const int spawn_error =
            ::posix_spawnp(&pid, c_argv[0], &actions, &attributes, c_argv.data(), c_env.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawn_error != 0) {
            result.error_text = "cannot start " + argv[0] + ": " + std::strerror(spawn_error);
            return result;
        }
        out_pipe.close_write();
        err_pipe.close_write();

        std::string out_bytes, err_bytes;
        const auto deadline = std::chrono::steady_clock::now() + request.timeout;
        const auto end = drain(out_pipe.read_end(), err_pipe.read_end(), pid, out_bytes, err_bytes, deadline,
                               request.stop, request.on_output);
        if (end != DrainEnd::Finished) {
            kill_tree(pid);
            wait_for(pid);
            // What came before the end, for whoever wants to tell where the child stopped.
            return ProcessResult::ended_early(
                end == DrainEnd::TimedOut, request,
                decode_portable(out_bytes, request.decoding, DecodeErrors::Replace).value_or(""),
                decode_portable(err_bytes, request.decoding, DecodeErrors::Replace).value_or(""));
        }
        result.exit_code = wait_for(pid);

        auto out = decode_portable(out_bytes, request.decoding, request.errors);
        auto err = decode_portable(err_bytes, request.decoding, DecodeErrors::Replace);
        if (!out) {
            result.status = ProcessStatus::DecodeFailed;
            result.error_text = "output of " + argv[0] + " could not be decoded";
            return result;
        }
        result.status = ProcessStatus::Exited;
        result.out = std::move(*out);
        result.err = std::move(*err);
        return result;
    }

    bool open_with_default_handler(const std::string& path_or_url) override {
        const char* opener = os() == OsKind::Mac ? "open" : "xdg-open";
        std::vector<std::string> argv = {opener, path_or_url};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        auto c_argv = c_strings(argv);
        pid_t pid = -1;
        const int error = ::posix_spawnp(&pid, opener, &actions, &attributes, c_argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) return false;
        // The opener's exit status says whether a handler took the target (xdg-open: 0) or not (1 to 4:
        // no handler, handler failed, ...). Not the runner: its time-out kills the tree, and some handlers
        // run under the opener until their window closes. One still running after the wait has started.
        const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdictWait;
        while (!has_exited(pid)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                std::thread([pid] { wait_for(pid); }).detach();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return wait_for(pid) == 0;
    }

    // root, whatever the real user: that is what decides whether privileged reads succeed.
    bool is_user_admin() override { return ::geteuid() == 0; }

  private:
#if defined(__linux__)
    LinuxMetrics metrics_;
#endif
};

}  // namespace

std::unique_ptr<Host> make_native_host() {
    return std::make_unique<PosixHost>();
}

}  // namespace pexlo::platform
