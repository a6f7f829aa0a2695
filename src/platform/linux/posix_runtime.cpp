// The POSIX side of the shared platform helpers: console streams, local time, replacing files and
// private folders.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/backend_files.h"
#include "platform/console.h"
#include "platform/local_time.h"

namespace pexlo::platform {
namespace {
// tzset() and the tzname table are process-wide state of the C runtime.
std::mutex tz_mutex;
}  // namespace

void prepare_console_streams() {
    // Text is UTF-8 already; only a closed descriptor needs care, so that a later open() cannot take
    // its number and receive our output by accident.
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int sink = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (sink >= 0 && sink != fd) {
            ::dup2(sink, fd);
            ::close(sink);
        }
    }
}

ConsoleColors enable_console_colors() {
    // Terminals here interpret the sequences themselves.
    return ::isatty(STDOUT_FILENO) ? ConsoleColors::Enabled : ConsoleColors::NotAConsole;
}

std::tm local_time(std::time_t moment) {
    std::tm out{};
    localtime_r(&moment, &out);
    return out;
}

std::string standard_timezone_name() {
    std::lock_guard lock(tz_mutex);
    tzset();
    const char* name = tzname[0];
    return name != nullptr ? std::string(name) : std::string();
}

namespace backend {

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::rename(from, to);
}

bool create_new_file(const std::filesystem::path& path) {
    // O_EXCL also refuses a link of that name, dangling or not.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
}

std::filesystem::path create_private_folder(const std::filesystem::path& parent, const std::string& stem) {
    // mkdtemp creates the folder exclusively with mode 0700.
    auto pattern = (parent / (stem + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a temporary folder in " + parent.string());
    }
    return buffer.data();
}

}  // namespace backend
}  // namespace pexlo::platform
