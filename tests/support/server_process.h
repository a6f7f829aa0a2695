// A test server started as a child process on 127.0.0.1: it prints "PORT <n>" once it listens and is
// stopped when the guard goes. POSIX only; used by integration tests.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to the spawn call so that the server
// inherits the test's environment.
extern char** environ;

namespace pexlo::testing_support {

// Owns the child process and the read end of its output pipe. The constructor returns only once
// the port is known, so a finished object can be connected to at once.
class ServerProcess {
  public:
    // Starts argv[0] with the arguments; its error output goes to stderr_file. Throws when it does not
    // announce its port within the time given.
    ServerProcess(const std::vector<std::string>& argv, const std::filesystem::path& stderr_file,
                  std::chrono::seconds startup = std::chrono::seconds(20)) {
        int out[2];
        if (::pipe(out) != 0) throw std::runtime_error("cannot create a pipe for the test server");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in the order added. Input comes from /dev/null, so the
        // server cannot wait for or take input from the test's terminal.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        // The pipe's write end becomes the child's standard output, over which the port line
        // arrives.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        std::vector<char*> args;
        // The spawn interface wants non-const pointers but does not change the text. They point
        // into argv, which outlives the call.
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        // The argument list must end with a null pointer.
        args.push_back(nullptr);
        // Looks the program up in PATH when its name has no slash, and returns the error number
        // directly instead of setting errno.
        const int error = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The destructor does not run when a constructor throws, so the read end is closed by hand
        // here, and stop() is called by hand further down.
        if (error != 0) {
            ::close(out[0]);
            throw std::runtime_error("cannot start " + argv[0]);
        }
        output_ = out[0];
        port_ = read_port(startup);
        if (port_ == 0) {
            stop();
            throw std::runtime_error("the test server " + argv.at(1) + " did not start; see " +
                                     stderr_file.string());
        }
    }
    ~ServerProcess() { stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port() const { return port_; }

  private:
    // Returns 0 for every failure: time over, output closed, or a first line that is not the port
    // line.
    int read_port(std::chrono::seconds startup) {
        const auto deadline = std::chrono::steady_clock::now() + startup;
        std::string text;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{output_, POLLIN, 0};
            // Waits in slices of 100 ms so that the deadline is checked again even while the
            // server stays silent.
            if (::poll(&fd, 1, 100) <= 0) continue;
            char buffer[256];
            const auto got = ::read(output_, buffer, sizeof buffer);
            // A result of 0 means that the child ended or closed its output. This is noticed only
            // because the constructor closed its own copy of the write end.
            if (got <= 0) return 0;
            text.append(buffer, static_cast<std::size_t>(got));
            // The line may arrive in pieces, so text grows until it holds a newline. For "PORT
            // 8123\n" the newline is at 9, and the 4 characters from position 5 give 8123.
            if (const auto end = text.find('\n'); end != std::string::npos) {
                return text.rfind("PORT ", 0) == 0 ? std::stoi(text.substr(5, end - 5)) : 0;
            }
        }
        return 0;
    }

    // Can be called repeatedly, as both members are reset to -1. The check of pid_ matters: kill
    // with -1 would signal every process the user may signal. waitpid blocks until the server has
    // ended and leaves no zombie.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (output_ >= 0) {
            ::close(output_);
            output_ = -1;
        }
    }

    pid_t pid_ = -1;
    int output_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound and released at once).
inline int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    // Zeroing leaves the port at 0, which asks the system to choose a free one; getsockname then
    // tells which. The socket never listens, and 0 is returned when a step fails.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

}  // namespace pexlo::testing_support
