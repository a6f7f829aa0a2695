#include "platform/console.h"

#include <cstdio>
#include <initializer_list>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace pexlo::platform {

#ifdef _WIN32

void prepare_console_streams() {
    // A program built without a console has no standard handles; its streams are not associated with
    // any file (_fileno gives a negative value) and writes to them would fail.
    if (_fileno(stdout) < 0 || GetStdHandle(STD_OUTPUT_HANDLE) == nullptr) std::freopen("NUL", "w", stdout);
    if (_fileno(stderr) < 0 || GetStdHandle(STD_ERROR_HANDLE) == nullptr) std::freopen("NUL", "w", stderr);
    // Our text is UTF-8 throughout; a console shows it as such only with the UTF-8 output code page.
    // Redirected streams receive the UTF-8 bytes unchanged.
    SetConsoleOutputCP(CP_UTF8);
}

#else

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

#endif

}  // namespace pexlo::platform
