// The POSIX backend: real processes and the real environment (Linux, and macOS where it applies).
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
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/host.h"
#include "platform/text_decoding.h"
#if defined(__linux__)
#include "platform/linux/linux_metrics.h"
#endif

// POSIX leaves this declaration to the program. child_environment() copies from it, and
// open_with_default_handler() passes it on unchanged.
extern char** environ;

namespace pexlo::platform {
namespace {

// Owns both descriptors of a pipe and closes whichever are still open when it goes out of scope,
// so early returns in run() release them too. A closed or failed end holds -1, which makes a
// second close do nothing. Copying is deleted because two owners would close the same descriptor
// number.
class Pipe {
  public:
    Pipe() {
        // O_CLOEXEC keeps these descriptors out of spawned programs. The copies that dup2 puts on
        // 1 and 2 do not carry the flag, so they survive the exec.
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
        // Without a '=' the search gives npos, and substr() then takes the whole entry as the
        // name.
        const auto name = entry.substr(0, eq);
        bool overridden = false;
        for (const auto& [key, value] : request.environment) overridden = overridden || key == name;
        // Inherited entries that the request replaces are dropped, so the name does not appear
        // twice: with TZ=UTC requested, an inherited TZ=CET is skipped here and TZ=UTC is appended
        // below.
        if (!overridden) entries.emplace_back(entry);
    }
    for (const auto& [key, value] : request.environment) entries.push_back(key + "=" + value);
    return entries;
}

// Builds the null-terminated pointer array that the spawn calls expect. The pointers lead into the
// given strings, which must stay alive and unchanged while the array is in use.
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
// How often a running child is looked at while its pipes stay quiet.
constexpr std::chrono::milliseconds kExitCheckInterval{50};

// True once the child has ended; it stays unreaped for wait_for().
bool has_exited(pid_t pid) {
    siginfo_t info{};
    // WNOWAIT leaves the exit status to be collected later, and WNOHANG makes this a check instead
    // of a wait. When no child has ended the call still succeeds, with si_pid left at 0, so the
    // comparison below gives false.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

// Reads both pipes until both close, or until the child has ended and the pipes stayed open for the grace
// after that. Returns false when the deadline passes first.
bool drain(int out_fd, int err_fd, pid_t pid, std::string& out, std::string& err,
           std::chrono::steady_clock::time_point deadline) {
    using Clock = std::chrono::steady_clock;
    // Both pipes are watched together: reading one to its end first could leave the child blocked
    // on the other once that pipe is full.
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[65536];
    bool exited = false;
    Clock::time_point grace_end = deadline;
    while (open > 0) {
        const auto now = Clock::now();
        if (!exited && has_exited(pid)) {
            exited = true;
            // The grace runs from the moment the exit is noticed. If that is 200 ms after the
            // start with a time-out of 10 s, reading goes on until about 700 ms at the latest.
            grace_end = now + kPipeGraceAfterExit;
        }
        const auto until = exited ? std::min(grace_end, deadline) : deadline;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        // Running out of time is a failure only while the child still runs. Once it has ended,
        // this is the end of the grace and the output read so far counts as complete.
        if (left.count() <= 0) return exited;
        // Short waits bring the loop back to has_exited() even when the pipes stay silent, since a
        // child's exit does not wake poll() while another process holds the pipes.
        if (!exited) left = std::min(left, kExitCheckInterval);
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return true;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up also sets revents, so the read below gets to see the end of the stream.
            // After a poll() that timed out, revents is 0 for both.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // poll() ignores negative descriptors, so a finished pipe drops out while the
                // other is still read. The descriptor itself is closed by its Pipe.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// Blocks until the child ends and reaps it. A normal exit gives its code and a signal gives the
// negated number: exit(3) becomes 3, SIGKILL becomes -9.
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
        // An empty HOME is treated like an unset one and falls through to the user database.
        if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            return pw->pw_dir;
        return {};
    }

    std::filesystem::path executable_path() const override {
        std::error_code ec;
        // The error_code overload avoids an exception; where the link cannot be read, the result
        // is an empty path.
        auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::path() : path;
    }

    PlatformIdentity platform_identity() const override {
        // The base class fills the identity first, so its values stand if uname() fails.
        PlatformIdentity identity = Host::platform_identity();
        utsname names{};
        if (::uname(&names) == 0) {
            identity.system = names.sysname;
            identity.release = names.release;
            identity.version = names.version;
            identity.node = names.nodename;
        }
        return identity;
    }

#if defined(__linux__)
    // The host keeps ownership; the pointer is good for as long as the host lives.
    Metrics* metrics() override {
        return &metrics_;
    }
#endif

    ProcessResult run(const ProcessRequest& request) override {
        ProcessResult result;
        std::vector<std::string> argv = request.argv;
        // The shell is used only when no argument list is given. With argv set, its elements reach
        // the program as they are, without quoting or expansion.
        if (argv.empty()) argv = {"/bin/sh", "-c", request.command_line};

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
            // The change of directory takes place in the child before the exec, so this process
            // keeps its own working directory.
            posix_spawn_file_actions_addchdir_np(&actions, request.working_directory.c_str());
        }
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Its own process group, so that a time-out can end the whole tree.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        // Group 0 means a new group numbered like the child's pid, which is what kill(-pid) below
        // relies on.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t no_signals;
        sigemptyset(&no_signals);
        // A signal mask survives exec, so signals blocked in the calling thread would otherwise
        // stay blocked in the child.
        posix_spawnattr_setsigmask(&attributes, &no_signals);

        auto environment = child_environment(request);
        auto c_argv = c_strings(argv);
        auto c_env = c_strings(environment);
        pid_t pid = -1;
        const int spawn_error =
            ::posix_spawnp(&pid, c_argv[0], &actions, &attributes, c_argv.data(), c_env.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // posix_spawnp() returns its error number directly, so errno is not consulted.
        if (spawn_error != 0) {
            result.error_text = "cannot start " + argv[0] + ": " + std::strerror(spawn_error);
            return result;
        }
        // The parent has to give up its write ends, or the pipes would never report end of file to
        // drain().
        out_pipe.close_write();
        err_pipe.close_write();

        std::string out_bytes, err_bytes;
        const auto deadline = std::chrono::steady_clock::now() + request.timeout;
        const bool finished =
            drain(out_pipe.read_end(), err_pipe.read_end(), pid, out_bytes, err_bytes, deadline);
        if (!finished) {
            ::kill(-pid, SIGKILL);
            // The kill comes first because wait_for() blocks until the child is gone. Output
            // gathered before the time-out is not returned.
            wait_for(pid);
            result.status = ProcessStatus::TimedOut;
            result.error_text = "timed out after " + std::to_string(request.timeout.count()) + " ms";
            return result;
        }
        result.exit_code = wait_for(pid);

        auto out = decode_portable(out_bytes, request.decoding, request.errors);
        // Error output is decoded with Replace whatever the request says, so only standard output
        // can lead to DecodeFailed. The exit code is already set by then.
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

    // True means that the opener was started, not that it managed to open anything. The target is
    // a single argument with no shell in between, so spaces and quotes in it need no escaping.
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
        // A session of its own detaches the handler from the caller's terminal and process group.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        auto c_argv = c_strings(argv);
        pid_t pid = -1;
        const int error = ::posix_spawnp(&pid, opener, &actions, &attributes, c_argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) return false;
        // Reap the handler in the background; the caller does not wait for it.
        std::thread([pid] { wait_for(pid); }).detach();
        return true;
    }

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
