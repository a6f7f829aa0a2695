#include "platform/windows/desktop.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <thread>

#include "platform/windows/com.h"
#include "platform/windows/win_handle.h"
#include "platform/windows/win_text.h"

namespace pexlo::platform::windows {
namespace {

// The executable's file name ("notepad.exe"); empty when the process cannot be read.
std::string process_name(DWORD pid) {
    Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) return {};
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    if (!::QueryFullProcessImageNameW(process.get(), 0, path, &length)) return {};
    std::wstring_view full(path, length);
    const auto slash = full.find_last_of(L"\\/");
    return narrow(slash == std::wstring_view::npos ? full : full.substr(slash + 1));
}

BOOL CALLBACK collect_hung_window(HWND window, LPARAM context) {
    auto& found = *reinterpret_cast<std::vector<HungWindow>*>(context);
    if (!::IsWindowVisible(window) || !::IsHungAppWindow(window)) return TRUE;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // A hung window's text is read from the window manager's copy; no message reaches the hung thread.
    wchar_t title[256] = {};
    const int length = ::GetWindowTextW(window, title, 256);
    found.push_back({static_cast<int>(pid), narrow(std::wstring_view(title, length > 0 ? length : 0)),
                     process_name(pid)});
    return TRUE;
}

}  // namespace

bool open_with_default_handler(const std::string& path_or_url) {
    // Shell handlers may be COM objects that need a single-threaded apartment, which the calling thread
    // may not offer (WMI's callers join the multithreaded one): the shell is asked from a thread of its
    // own. ShellExecute returns once the handler has started.
    const std::wstring target = widen(path_or_url);
    bool opened = false;
    std::thread([&] {
        const ComApartment apartment(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const auto instance =
            ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        opened = reinterpret_cast<INT_PTR>(instance) > 32;
    }).join();
    return opened;
}

bool is_user_admin() {
    return ::IsUserAnAdmin() != FALSE;
}

bool set_app_user_model_id(const std::string& id) {
    return SUCCEEDED(::SetCurrentProcessExplicitAppUserModelID(widen(id).c_str()));
}

std::vector<HungWindow> hung_windows() {
    std::vector<HungWindow> found;
    if (!::EnumWindows(collect_hung_window, reinterpret_cast<LPARAM>(&found))) {
        throw std::runtime_error("EnumWindows failed: " + win32_error_text(::GetLastError()));
    }
    return found;
}

}  // namespace pexlo::platform::windows
