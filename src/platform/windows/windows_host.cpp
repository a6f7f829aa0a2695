// The Windows backend: real processes, WMI, the registry, Win32 metrics and the shell. Every concern
// lives in a file of its own beside this one; this file only ties them to the host boundary.
#include <windows.h>

#include <shlobj.h>

#include <optional>
#include <string>

#include "platform/host.h"
#include "platform/windows/desktop.h"
#include "platform/windows/process_runner.h"
#include "platform/windows/registry.h"
#include "platform/windows/system_metrics.h"
#include "platform/windows/win_text.h"
#include "platform/windows/wmi.h"

namespace pexlo::platform {
namespace {

// The value is read in two steps, size first and then text, and the loop repeats the second step
// if another thread changes the variable in between. A variable that is set but empty gives an
// empty string, not nullopt.
std::optional<std::wstring> environment_variable(const std::wstring& name) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;  // unset (a set but empty variable needs one character)
    for (;;) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(name.c_str(), value.data(), size);
        // A length of zero can also mean an empty value, so the last error decides whether the
        // variable was removed after it was measured.
        if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        // On success the length leaves out the terminator, so it is below size: "abc" measures 4
        // and then returns 3. When the buffer is too small, the call returns the size it needs,
        // terminator included.
        if (length < size) {
            value.resize(length);
            return value;
        }
        size = length;  // it grew between the two calls
    }
}

// The name the platform gives a Windows version ("7", "10", "11", "2019Server", ...).
std::string release_name(const OSVERSIONINFOEXW& info) {
    const auto major = info.dwMajorVersion, minor = info.dwMinorVersion, build = info.dwBuildNumber;
    // A product type of zero, meaning the field was not filled in, counts as a client.
    const bool server = info.wProductType != VER_NT_WORKSTATION && info.wProductType != 0;
    if (major == 10 && minor == 0) {
        // Windows 11 still reports version 10.0, so only the build number separates the two: 19045
        // gives "10" and 22631 gives "11".
        if (!server) return build >= 22000 ? "11" : "10";
        return build >= 20348 ? "2022Server" : build >= 17763 ? "2019Server" : "2016Server";
    }
    if (major == 6) {
        // Both tables are indexed by the minor version and must keep the same order and length:
        // 6.1 is "7" on a client and "2008ServerR2" on a server.
        static const char* const client[] = {"Vista", "7", "8", "8.1"};
        static const char* const servers[] = {"2008Server", "2008ServerR2", "2012Server", "2012ServerR2"};
        if (minor <= 3) return server ? servers[minor] : client[minor];
    }
    // Versions outside the tables keep their numbers, so 5.1 becomes "5.1".
    return std::to_string(major) + "." + std::to_string(minor);
}

// The real version: GetVersionEx answers with what the program's manifest declares it supports.
std::optional<OSVERSIONINFOEXW> windows_version() {
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // ntdll is mapped into every Win32 process, so its handle is looked up without loading the
    // library, and there is nothing to free.
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return std::nullopt;
    const auto get_version = reinterpret_cast<RtlGetVersion>(
        reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOEXW info{};
    // The size must be set before the call: it tells RtlGetVersion that this is the extended
    // structure, whose product type release_name needs.
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version == nullptr || get_version(&info) != 0) return std::nullopt;
    return info;
}

std::string computer_name() {
    // The DNS host name is preferred because a NetBIOS name is cut to 15 characters; the second is
    // tried only when the first cannot be read.
    for (const auto format : {ComputerNameDnsHostname, ComputerNameNetBIOS}) {
        DWORD size = 0;
        ::GetComputerNameExW(format, nullptr, &size);
        if (size == 0) continue;
        std::wstring name(size, L'\0');
        // On input, size counts the terminator; on success it comes back without it, so the resize
        // drops the trailing null.
        if (::GetComputerNameExW(format, name.data(), &size) && size > 0) {
            name.resize(size);
            return windows::narrow(name);
        }
    }
    return {};
}

// Ties the host interface to the Windows modules and owns only the metrics object. WMI connections
// are kept per thread, not here, so calls from different threads do not share them.
class WindowsHost final : public Host {
  public:
    WindowsHost() : metrics_(windows::make_system_metrics()) {}

    OsKind os() const override { return OsKind::Windows; }

    std::optional<std::string> env(std::string_view name) const override {
        auto value = environment_variable(windows::widen(name));
        if (!value) return std::nullopt;
        return windows::narrow(*value);
    }

    PlatformIdentity platform_identity() const override {
        PlatformIdentity identity;
        identity.system = "Windows";
        // If the version cannot be read, release and version keep their defaults while the other
        // fields are still filled in.
        if (const auto version = windows_version()) {
            identity.release = release_name(*version);
            identity.version = std::to_string(version->dwMajorVersion) + "." +
                               std::to_string(version->dwMinorVersion) + "." +
                               std::to_string(version->dwBuildNumber);
        }
        identity.node = computer_name();
        // The native architecture, also for a 32-bit process on 64-bit Windows.
        auto machine = environment_variable(L"PROCESSOR_ARCHITEW6432");
        // The first variable exists only in a 32-bit process on 64-bit Windows. There it may hold
        // AMD64 while PROCESSOR_ARCHITECTURE says x86, so the order of the two lookups matters.
        if (!machine) machine = environment_variable(L"PROCESSOR_ARCHITECTURE");
        if (machine) identity.machine = windows::narrow(*machine);
        return identity;
    }

    std::filesystem::path home_directory() const override {
        if (auto profile = environment_variable(L"USERPROFILE"); profile && !profile->empty())
            return *profile;
        wchar_t* folder = nullptr;
        std::filesystem::path home;
        // The path is copied into home before the shell's buffer is freed. The buffer has to be
        // released even when the call fails, and freeing a null pointer does nothing.
        if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder))) home = folder;
        ::CoTaskMemFree(folder);
        return home;
    }

    std::filesystem::path executable_path() const override {
        std::wstring path(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
            if (length == 0) return {};
            // A truncated path returns the full buffer size, so only a smaller length proves that
            // the path is complete. Otherwise the buffer doubles, from 260 to 520 characters and
            // so on.
            if (length < path.size()) {
                path.resize(length);
                return path;
            }
            path.resize(path.size() * 2);
        }
    }

    ProcessResult run(const ProcessRequest& request) override { return windows::run_process(request); }

    bool open_with_default_handler(const std::string& path_or_url) override {
        return windows::open_with_default_handler(path_or_url);
    }

    // The first call on a thread makes the connection to root\cimv2 and later calls reuse its
    // outcome. A failure is remembered too, until the thread's connections are released.
    bool wmi_available() const override { return windows::wmi_connectable(); }

    WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql) override {
        return windows::wmi_query(wmi_namespace, wql);
    }

    std::optional<RegistryValue> registry_value(const std::string& key, const std::string& name) override {
        return windows::registry_value(key, name);
    }
    std::optional<std::vector<std::string>> registry_subkeys(const std::string& key) override {
        return windows::registry_subkeys(key);
    }
    std::optional<std::vector<std::string>> registry_value_names(const std::string& key) override {
        return windows::registry_value_names(key);
    }
    bool registry_key_exists(const std::string& key) override { return windows::registry_key_exists(key); }

    // The pointer stays owned by the host and is valid only as long as the host lives.
    Metrics* metrics() override { return metrics_.get(); }

    bool initialize_thread_com() override {
        // S_FALSE, for a thread that had already joined such an apartment, counts as success and
        // also needs its own uninitialize call. False means that no COM reference was taken, as
        // when the thread already uses another threading model.
        return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
    }
    void uninitialize_thread_com() override {
        // The interface pointers have to be released while COM is still initialised on this
        // thread, so this comes before CoUninitialize.
        windows::release_thread_connections();
        ::CoUninitialize();
    }

    bool is_user_admin() override { return windows::is_user_admin(); }
    bool set_app_user_model_id(const std::string& id) override { return windows::set_app_user_model_id(id); }
    std::vector<HungWindow> hung_windows() override { return windows::hung_windows(); }

  private:
    std::unique_ptr<Metrics> metrics_;
};

}  // namespace

std::unique_ptr<Host> make_native_host() {
    return std::make_unique<WindowsHost>();
}

}  // namespace pexlo::platform
