// The Windows side of the shared platform helpers: console streams, local time, replacing files and
// private folders.
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <ctime>
#include <mutex>
#include <system_error>

#include "platform/backend_files.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/local_time.h"

namespace pexlo::platform {
namespace {
// _tzset() and the _tzname table are process-wide state of the C runtime.
std::mutex tz_mutex;
}  // namespace

void prepare_console_streams() {
    // A program built without a console has no standard handles; its streams are not associated with
    // any file (_fileno gives a negative value) and writes to them would fail.
    if (_fileno(stdout) < 0 || GetStdHandle(STD_OUTPUT_HANDLE) == nullptr) std::freopen("NUL", "w", stdout);
    if (_fileno(stderr) < 0 || GetStdHandle(STD_ERROR_HANDLE) == nullptr) std::freopen("NUL", "w", stderr);
    // Our text is UTF-8 throughout; a console shows it as such only with the UTF-8 output code page.
    // Redirected streams receive the UTF-8 bytes unchanged.
    SetConsoleOutputCP(CP_UTF8);
}

ConsoleColors enable_console_colors() {
    if (_fileno(stdout) < 0 || !_isatty(_fileno(stdout))) return ConsoleColors::NotAConsole;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &mode)) return ConsoleColors::Unavailable;
    if (!SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return ConsoleColors::Unavailable;
    return ConsoleColors::Enabled;
}

std::tm local_time(std::time_t moment) {
    std::tm out{};
    localtime_s(&out, &moment);
    return out;
}

std::string standard_timezone_name() {
    std::lock_guard lock(tz_mutex);
    _tzset();
    const char* name = _tzname[0];
    return name != nullptr ? std::string(name) : std::string();
}

namespace backend {

void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (!MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                                "cannot replace " + to.string());
    }
}

bool create_new_file(const std::filesystem::path& path) {
    HANDLE file = CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return false;
    // A folder of that name answers "access denied"; it is taken all the same.
    std::error_code ignored;
    if (std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) return false;
    throw std::system_error(static_cast<int>(error), std::system_category(), "cannot create " + path_to_utf8(path));
}

std::filesystem::path create_private_folder(const std::filesystem::path& parent, const std::string& stem) {
    // The per-user temporary folder is already private to the user; CreateDirectory fails on an existing
    // name, so a name somebody else took first is never reused.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto candidate = parent / (stem + "-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) return candidate;
        if (error)
            throw std::system_error(error, "cannot create a temporary folder in " + path_to_utf8(parent));
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "cannot create a temporary folder in " + path_to_utf8(parent));
}

}  // namespace backend
}  // namespace pexlo::platform
