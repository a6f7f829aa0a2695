// A host that answers from a machine profile: a JSON file of recorded answers of an imagined machine.
// Tests use it to drive the Windows (and other) paths of the logic on any platform.
//
// Profile format (every key but "os" is optional; later kinds of answers are new top-level keys, so an
// existing profile never has to change):
//   {
//     "name": "win11-notebook", "description": "...",
//     "os": "windows" | "linux" | "mac",
//     "env": {"LOCALAPPDATA": "C:\\Users\\ada\\AppData\\Local"},
//     "home": "C:\\Users\\ada", "executable": "C:\\Program Files\\VORQUIL\\pexlo.exe",
//     "commands": [
//       {"argv": ["sc", "query", "WlanSvc"], ...answer},            exact argument vector
//       {"command_line": "netsh advfirewall show allprofiles", ...}, exact shell line
//       {"contains": ["Get-PhysicalDisk", "MediaType"], ...}          all parts occur in the command
//     ]
//   }
//     "wmi": {                                                       WMI is available when present
//       "available": true,
//       "error": "0x80041003",                                       optional: every query fails so
//       "root\\cimv2": {"Win32_BIOS": [{"SerialNumber": "VQ-0001"}], "Win32_Battery": {"error":
//       "0x80041010"}}, "queries": {"SELECT * FROM Win32_PnPEntity WHERE ...": [...]}   exact WQL, checked
//       first; any other query is answered from the class's instances by its WHERE clause and selected
//       properties (see wql.h)
//     },
//     "registry": {                                                  key paths compared without case
//       "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion": {
//         "values": {"CurrentBuildNumber": "22631", "InstallDate": {"type": "REG_DWORD", "data":
//         1700000000}}, "subkeys": ["..."]                                         optional; child keys in
//         the profile count too; "value_names": ["..."] lists the key's values when present
//       }
//     }
//     "directories": {"C:\\Windows\\Minidump": ["a.dmp"] | {"error": "access denied"} | {"error": "..."}},
//                                                                   folder listings; any other folder is
//                                                                   missing ("access denied" as text: no rights)
//     "current_drive": "C:\\",                                       the working directory's drive (default
//                                                                   "C:\\" for Windows, else "/")
//     "time_zone": "W. Europe Standard Time",                       the local time zone's standard name
//     "hung_windows": [{"pid": 7, "title": "...", "process_name": "x.exe"}] | {"error": "..."},
//     "system_root": "/path/to/tree",                                a recorded /proc and /sys, read below it
//     "files", "links": a Linux machine's files, see platform/machine_files.h
//     "include": ["part.json"],                                      parts beside the profile whose answers
//                                                                   join it (the profile's own win)
//     "platform": {"release": "10", "version": "10.0.22631", "node": "ADA-NB-0042"},  the platform's own
//                                                                   report (system follows "os")
//     "metrics": {                                                   the metrics facility exists when present
//       "name": "recorded metrics",
//       "cpu_percent": 12.5 or [3.1, 97.4, 99.0, 5.2],               a list answers successive calls, the
//       last repeats;
//                      or {"1000": [3.1, 5.2], "100": [97.4], "default": 1.0}   per interval in milliseconds
//       "cpu_percent_per_core": [10.0, 15.0],
//       "cpu_count": {"logical": 8, "physical": 4},
//       "cpu_frequency": {"current_mhz": 2400, "min_mhz": 400, "max_mhz": 4800},
//       "virtual_memory": {"total": 17179869184, "available": 8589934592, "used": 8589934592, "free":
//       8589934592,
//                          "percent": 50.0},
//       "swap_memory": {"total": 2147483648, "used": 0, "free": 2147483648, "percent": 0.0},
//       "disk_partitions": [{"device": "C:\\", "mountpoint": "C:\\", "fstype": "NTFS", "options": "rw,fixed",
//                            "physical": true}],                     "physical": false is left out unless all
//       "disk_usage": {"C:\\": {"total": 1, "used": 1, "free": 0, "percent": 100.0}},  paths compared without
//       case
//                                                                    or trailing separator
//       "net_io_counters": {"bytes_sent": 1, "bytes_recv": 2, "packets_sent": 3, "packets_recv": 4,
//                           "errin": 0, "errout": 0, "dropin": 0, "dropout": 0},
//       "net_if_addrs": {"Wi-Fi": [{"family": "IPv4", "address": "192.0.2.7", "netmask": "255.255.255.0"}]},
//       "sensors_battery": {"percent": 76.0, "power_plugged": false, "seconds_left": 5400 | "unlimited" |
//       "unknown"}, "sensors_temperatures": {"coretemp": [{"label": "Package id 0", "current": 45.0, "high":
//       100.0}]}, "boot_time": 1741853700,                                      seconds since the epoch
//       "processes": [{"pid": 4, "name": "System", "cpu_percent": 0.0, "rss": 155648, "status": "running"}]
//     }
//   Every figure is optional: a missing or null one is not present on the machine (NotPresent), and
//   {"error": "GetSystemPowerStatus failed: ..."} records a call that fails (Failed) with that text. The
//   error form also stands for one path of "disk_usage", one interval or one reading of a sequence of
//   "cpu_percent" and one count of "cpu_count". Sampling calls answer at once. A figure (or one path of
//   "disk_usage") recorded as {"successive": [first, second, ...]} answers its calls in turn, the last
//   repeating, as a recorded machine's changing figures do.
// Registry shorthand: a text is REG_SZ, an integer REG_DWORD, a list of texts REG_MULTI_SZ. A WMI class
// that is not in the profile fails with "0x80041010" (invalid class), as WMI does.
//
// An answer holds "stdout" (text, or a list of lines joined with "\r\n"), or "stdout_base64" (raw
// bytes, decoded as the request asks), "stderr", "exit_code" (0), and optionally "timeout": true,
// "start_failure": true, "cancelled": true or "decode_failure": true, with "error" the failure's text. "writes": {"after": "/output", "content": "..."} (or "from": a file beside the
// profile) writes the file that the argument after "/output" names, as powercfg does. The first matching entry answers; a command that no entry matches fails to
// start, as a missing program would.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/machine_files.h"
#include "platform/replay/replay_metrics.h"

namespace pexlo::platform {

class ReplayHost : public Host {
  public:
    explicit ReplayHost(nlohmann::ordered_json profile);
    // Throws std::runtime_error naming the file when it cannot be read or parsed.
    static std::unique_ptr<ReplayHost> from_file(const std::filesystem::path& path);
    // Where "writes" answers find their "from" files; the profile's folder when read from a file.
    void set_profile_folder(std::filesystem::path folder) { profile_folder_ = std::move(folder); }

    OsKind os() const override { return os_; }
    std::optional<std::string> env(std::string_view name) const override;
    std::filesystem::path home_directory() const override;
    std::filesystem::path executable_path() const override;
    PlatformIdentity platform_identity() const override;
    ProcessResult run(const ProcessRequest& request) override;
    bool open_with_default_handler(const std::string& path_or_url) override;
    bool wmi_available() const override;
    WmiResult wmi_query(const std::string& wmi_namespace, const std::string& wql) override;
    std::optional<RegistryValue> registry_value(const std::string& key, const std::string& name) override;
    std::optional<std::vector<std::string>> registry_subkeys(const std::string& key) override;
    std::optional<std::vector<std::string>> registry_value_names(const std::string& key) override;
    Metrics* metrics() override { return metrics_.get(); }
    // The files below "system_root" (a recorded tree: a fake /proc and /sys), else the "files", "links"
    // and "directories" of a Linux profile.
    const MachineFiles* machine_files() const override { return files_.get(); }
    DirectoryListing list_directory(const std::filesystem::path& folder) override;
    std::filesystem::path current_drive_root() const override;
    // "time_zone" of the profile; this process's own zone when the profile has none.
    std::string time_zone_name() const override;
    std::vector<HungWindow> hung_windows() override;
    // "admin": true in the profile: the imagined process runs with administrator rights.
    bool is_user_admin() override { return profile_.value("admin", false); }
    // The recorded metrics, or nullptr when the profile has none.
    ReplayMetrics* replay_metrics() { return metrics_.get(); }

    const nlohmann::ordered_json& profile() const { return profile_; }

    // What the logic asked for, in order, for assertions.
    std::vector<ProcessRequest> runs() const;
    std::vector<std::string> opened() const;
    std::vector<std::string> wmi_queries() const;
    // Changes or adds an environment variable of the imagined machine.
    void set_env(const std::string& name, std::optional<std::string> value);

  private:
    const nlohmann::ordered_json* find_answer(const ProcessRequest& request) const;
    const nlohmann::ordered_json* find_key(const std::string& key) const;
    void write_answer_file(const nlohmann::ordered_json& writes, const ProcessRequest& request) const;

    nlohmann::ordered_json profile_;
    OsKind os_;
    std::filesystem::path profile_folder_;
    std::unique_ptr<ReplayMetrics> metrics_;
    std::unique_ptr<MachineFiles> files_;
    mutable std::mutex mutex_;
    std::vector<ProcessRequest> runs_;
    std::vector<std::string> opened_;
    std::vector<std::string> wmi_queries_;
};

// The command as one text: the shell line, or the arguments joined by single spaces.
std::string describe_command(const ProcessRequest& request);

}  // namespace pexlo::platform
