// The boundary between the portable logic and the machine. Everything that starts a process, asks the
// operating system's management interfaces or reads machine state goes through host(); only the
// backends behind it (linux/, windows/, replay/) contain OS calls.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/metrics.h"

namespace pexlo::platform {

class MachineFiles;

enum class OsKind { Windows, Linux, Mac, Other };

std::string_view os_kind_name(OsKind kind);

// How a child's output bytes become UTF-8 text.
enum class Decoding {
    SystemDefault,  // the system's default (ANSI) code page; UTF-8 on Linux and macOS
    ConsoleOem,     // the console's OEM code page; UTF-8 on Linux and macOS
    Utf8,           // UTF-8
    Utf8ElseAnsi,  // UTF-8 when the bytes are valid UTF-8, else the ANSI code page (Windows-1252 off Windows)
    Utf8ElseOem,   // UTF-8 when the bytes are valid UTF-8, else the console's OEM code page (Latin-1 off Windows)
};

enum class DecodeErrors {
    Replace,  // undecodable bytes become U+FFFD
    Strict,   // undecodable bytes make the run fail with ProcessStatus::DecodeFailed
};

// What the platform reports about itself.
struct PlatformIdentity {
    std::string system;   // "Windows", "Linux", "Darwin"
    std::string release;  // "10", "6.1.0-18-amd64"
    std::string version;  // "10.0.22631", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1 (2024-02-01)"
    std::string node;     // the computer's network name
    std::string processor;  // the processor as the platform names it ("Intel64 Family 6 Model 154 ...")
    std::string machine;    // the machine type: "AMD64" on x64 Windows, "x86_64" on Linux
};

struct ProcessRequest {
    // Exactly one of the two is used: a non-empty argument vector is started directly; otherwise the
    // command line runs through the system shell (/bin/sh -c, cmd.exe /c).
    std::vector<std::string> argv;
    std::string command_line;

    std::chrono::milliseconds timeout{60'000};
    // Another thread may end the run early through this token (e.g. the user quits mid-scan); the whole
    // process tree is then killed and the run reports ProcessStatus::Cancelled.
    std::stop_token stop;
    Decoding decoding = Decoding::SystemDefault;
    DecodeErrors errors = DecodeErrors::Replace;
    // Extra environment for the child, on top of the inherited one.
    std::vector<std::pair<std::string, std::string>> environment;
    // Working directory of the child; empty means the current one.
    std::filesystem::path working_directory;

    static ProcessRequest args(std::vector<std::string> argv);
    static ProcessRequest shell(std::string command_line);
};

enum class ProcessStatus {
    Exited,        // the child ran and exited; see exit_code. What it left running in the background
                   // lives on, and output written after the child ended may be missing.
    TimedOut,      // the time-out passed and the whole process tree was killed; out and err hold what
                   // came before
    Cancelled,     // the request's stop token asked for the end and the whole process tree was killed
                   // (or nothing was started); out and err hold what came before
    StartFailed,   // the program could not be started (not found, not executable, ...)
    DecodeFailed,  // strict decoding met bytes it could not decode
};

struct ProcessResult {
    ProcessStatus status = ProcessStatus::StartFailed;
    int exit_code = -1;      // meaningful when status is Exited
    std::string out;         // decoded standard output, not trimmed
    std::string err;         // decoded standard error, not trimmed
    std::string error_text;  // why the run failed, for StartFailed / TimedOut / Cancelled / DecodeFailed

    bool succeeded() const { return status == ProcessStatus::Exited && exit_code == 0; }

    // A run that ended before its child did, by the time-out or by the request's stop token; out and err
    // are what the child wrote up to then.
    static ProcessResult ended_early(bool timed_out, const ProcessRequest& request, std::string out,
                                     std::string err);
};

// One WMI instance: property name -> value. Texts, integers, booleans, null and arrays as WMI delivers
// them; 64-bit integers that WMI delivers as texts stay texts; CIM date-times stay raw text.
using WmiInstance = nlohmann::ordered_json;

struct WmiResult {
    std::vector<WmiInstance> instances;
    std::optional<std::string> error;  // e.g. "0x80041010" or "WMI is not available"
    bool ok() const { return !error.has_value(); }
};

enum class RegistryKind { String, ExpandString, MultiString, Dword, Qword, Binary, None };

struct RegistryValue {
    RegistryKind kind = RegistryKind::None;
    // Texts for String/ExpandString, a list of texts for MultiString, an integer for Dword/Qword, a
    // list of byte values for Binary.
    nlohmann::ordered_json data;
};

// The names in a folder, or why they could not be listed.
struct DirectoryListing {
    enum class Status { Listed, NotFound, AccessDenied, Failed };
    Status status = Status::NotFound;
    std::vector<std::string> names;  // file and folder names (not paths), in the system's order
    std::string error_text;          // for AccessDenied and Failed
};

// A top-level window that the system marks as not responding.
struct HungWindow {
    int pid = 0;
    std::string title;         // at most 255 characters
    std::string process_name;  // executable file name; empty when the process cannot be read
};

class Host {
  public:
    virtual ~Host() = default;

    virtual OsKind os() const = 0;

    // Environment of this process; nullopt when the variable is unset.
    virtual std::optional<std::string> env(std::string_view name) const = 0;
    // The user's home directory (HOME, USERPROFILE, ...); empty when unknown.
    virtual std::filesystem::path home_directory() const = 0;
    // Absolute path of the running executable.
    virtual std::filesystem::path executable_path() const = 0;
    // Name, release, version and network name of the system; the default knows only the name.
    virtual PlatformIdentity platform_identity() const;
    // The computer's network name: the platform's node name, else COMPUTERNAME; empty when unknown.
    virtual std::string network_name() const;
    // The processor as the platform names it, else PROCESSOR_IDENTIFIER; empty when unknown.
    virtual std::string processor_name() const;

    // Starts a child and waits for it (bounded by the request's time-out and its stop token). Never
    // throws for failures of the child; they are told apart by ProcessResult::status.
    virtual ProcessResult run(const ProcessRequest& request) = 0;

    // Opens a file or URL with the platform's default handler without waiting for the handler to end.
    // Returns false when the handler could not be started or said that it failed (xdg-open's exit
    // status on Linux, ShellExecute's answer on Windows).
    virtual bool open_with_default_handler(const std::string& path_or_url) = 0;

    // WMI, only on Windows. Keys look like "root\\cimv2"; queries are WQL ("SELECT * FROM Win32_BIOS").
    virtual bool wmi_available() const { return false; }
    virtual WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql);

    // The registry, read only, only on Windows. Key paths start with the hive: "HKLM\\SOFTWARE\\...",
    // "HKCU\\...". nullopt when the key or value does not exist or cannot be read.
    virtual std::optional<RegistryValue> registry_value(const std::string& key, const std::string& name);
    virtual std::optional<std::vector<std::string>> registry_subkeys(const std::string& key);
    virtual std::optional<std::vector<std::string>> registry_value_names(const std::string& key);
    virtual bool registry_key_exists(const std::string& key) { return registry_subkeys(key).has_value(); }

    // The system-metrics facility, or nullptr when this platform has none.
    virtual Metrics* metrics() { return nullptr; }
    // The files through which Linux describes itself (/proc, /sys, /etc); nullptr where there are none.
    virtual const MachineFiles* machine_files() const { return nullptr; }
    // The names in a folder of the machine (C:\\Windows\\Minidump); never throws.
    virtual DirectoryListing list_directory(const std::filesystem::path& folder);
    // The root of the drive that holds the working directory ("C:\\", "/").
    virtual std::filesystem::path current_drive_root() const;
    // The name of the local time zone's standard time ("W. Europe Standard Time", "CET"); empty when
    // unknown.
    virtual std::string time_zone_name() const;

    // COM for WMI on the calling worker thread (apartment-threaded). Returns true when it was
    // initialised, and only then must uninitialize_thread_com() follow on the same thread. A no-op
    // returning false where there is no COM.
    virtual bool initialize_thread_com() { return false; }
    virtual void uninitialize_thread_com() {}

    // Groups the program's windows under one taskbar identity (Windows); false when not supported or
    // refused.
    virtual bool set_app_user_model_id(const std::string& /*id*/) { return false; }

    // Whether this process runs with administrator rights (on Linux: effective user id 0); false
    // where the host cannot tell.
    virtual bool is_user_admin() { return false; }
    // A desktop function of Windows; elsewhere no windows.
    // Visible top-level windows marked as hung, in enumeration order, one entry per window. Throws
    // std::runtime_error when the windows cannot be listed.
    virtual std::vector<HungWindow> hung_windows() { return {}; }
};

// The host every part of the program uses. Defaults to the backend of the platform it was built for.
Host& host();

// Replaces the host (tests install a replay host); returns the previous one.
std::unique_ptr<Host> set_host(std::unique_ptr<Host> next);

// Installs a host for the lifetime of the guard and restores the previous one afterwards.
class ScopedHost {
  public:
    explicit ScopedHost(std::unique_ptr<Host> next) : previous_(set_host(std::move(next))) {}
    ~ScopedHost() { set_host(std::move(previous_)); }
    ScopedHost(const ScopedHost&) = delete;
    ScopedHost& operator=(const ScopedHost&) = delete;

  private:
    std::unique_ptr<Host> previous_;
};

// The backend of the platform this binary was built for.
std::unique_ptr<Host> make_native_host();

}  // namespace pexlo::platform
