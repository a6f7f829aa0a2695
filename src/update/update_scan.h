// The update scan: devices with a Device Manager error, applications with a newer version (winget) and
// pending Windows and driver updates (Windows Update, asked cheaply first). On Linux: apt's upgradable
// packages (security updates first), how old apt's package lists are, Flatpak and Snap updates and a
// pending restart. Qt-free; the System Update page runs run_update_scan on a worker thread.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "probe/json.h"

namespace pexlo::update {

using probe::Json;

inline constexpr int STALE_AFTER_DAYS = 3;
inline constexpr int ONLINE_TIMEOUT_SECONDS = 600;
inline constexpr int OFFLINE_TIMEOUT_SECONDS = 120;
inline constexpr int DEVICE_QUERY_TIMEOUT_SECONDS = 60;
inline constexpr int WINGET_TIMEOUT_SECONDS = 120;

struct UpdateItem {
    std::string title;
    std::string size;  // "25 MB", "1.5 MB", "Unknown size"
    std::string kb;    // "KB5034441, KB5034122"; "" when none
    std::string category;
    std::string severity;
    bool operator==(const UpdateItem&) const = default;
};

struct SoftwareItem {
    std::string name;
    std::string id;
    std::string current;  // "" when the source does not say (Flatpak, Snap)
    std::string available;
    std::string source{};   // "apt", "flatpak", "snap"; "" for winget
    std::string origin{};   // apt's suites ("bookworm-security"), the Flatpak remote, the Snap publisher
    bool security = false;  // from a security suite
    bool operator==(const SoftwareItem&) const = default;
};

struct DeviceItem {
    std::string name;
    std::string device_id;
    std::string problem;
    bool operator==(const DeviceItem&) const = default;
};

// How far a Linux source of updates was read.
enum class SourceState {
    NotAsked,
    Checked,
    NotInstalled,  // the tool is not on this system (Flatpak, Snap)
    NotChecked,    // it could not be asked; the reason is in the errors
};

// How old apt's package lists are: the newest file in /var/lib/apt/lists.
struct PackageListsAge {
    std::string not_checked;               // why the age is unknown; "" when it was read
    std::optional<std::time_t> refreshed;  // nullopt (and read) when there are no lists at all
    std::string refreshed_text;            // local "yyyy-MM-dd HH:mm"
    long long age_days = 0;                // whole days before the scan
    bool stale = false;                    // STALE_AFTER_DAYS or more, or no lists
    bool operator==(const PackageListsAge&) const = default;
};

// Debian's and Ubuntu's flag of a restart that installed updates wait for.
struct RebootState {
    std::string not_checked;  // "" when read
    bool required = false;
    std::vector<std::string> packages;  // the packages that asked for it, when named
    bool operator==(const RebootState&) const = default;
};

struct LinuxUpdateState {
    SourceState apt = SourceState::NotAsked;
    SourceState flatpak = SourceState::NotAsked;
    SourceState snap = SourceState::NotAsked;
    bool lists_refreshed_now = false;  // apt-get update ran in this scan
    PackageListsAge lists;
    RebootState reboot;
};

struct UpdateScanResults {
    std::vector<UpdateItem> windows;
    std::vector<UpdateItem> drivers;
    std::vector<SoftwareItem> software;
    std::vector<DeviceItem> problem_devices;
    std::vector<std::string> errors;  // one per failed step, in step order
    bool wu_online = false;
    std::string wu_last_checked;  // local "yyyy-MM-dd HH:mm", "" when unknown
    // Where the lists come from when it is not Windows' own sources (other systems); shown as plain
    // lines above the results.
    std::vector<std::string> notes;
    // Set by the scan on Linux: the page then speaks of packages, lists and restarts.
    std::optional<LinuxUpdateState> linux_state;
    // The security updates among the software.
    std::size_t security_count() const;
};

struct WindowsUpdateResult {
    std::vector<UpdateItem> windows;
    std::vector<UpdateItem> drivers;
    bool online = false;
    std::string last_checked;
};

// A step that failed; what() is the text the user reads.
class ScanError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Device Manager error code -> problem text.
extern const std::map<int, std::string_view> DEVICE_ERRORS;
// The problem text of a code: DEVICE_ERRORS, else "Device error code {code}".
std::string device_problem(long long code);

// One item of the JSON records the PowerShell queries print.
DeviceItem make_device_item(const Json& device);
UpdateItem make_update_item(const Json& update);
// "25 MB", "1.5 MB"; "Unknown size" for 0, a missing or a negative size.
std::string size_text(const Json& size_mb);

// The table of `winget upgrade`. Throws ScanError when the output has no table and says nothing about
// there being no upgrades while the exit code is not 0.
std::vector<SoftwareItem> parse_winget_upgrade(std::string_view output, int exit_code);
// The lines "name/suite[,suite...] new-version arch [upgradable from: old-version]" of
// `apt list --upgradable`: security updates (a suite naming "-security") first, each group in apt's order.
std::vector<SoftwareItem> parse_apt_upgradable(std::string_view output);
// Whether one of apt's comma-separated suites is a security suite ("bookworm-security").
bool is_security_suite(std::string_view suites);
// The tab-separated lines of `flatpak remote-ls --updates --columns=name,application,version,branch,origin`.
std::vector<SoftwareItem> parse_flatpak_updates(std::string_view output);
// The table of `snap refresh --list` ("Name Version Rev Size Publisher Notes"); none for "All snaps up to
// date." or no table.
std::vector<SoftwareItem> parse_snap_refresh_list(std::string_view output);

// Whether Windows' last check (local "yyyy-MM-dd HH:mm") is too old to trust: unreadable, empty, or
// STALE_AFTER_DAYS or more whole days before now.
bool is_stale(const std::string& last_checked, std::time_t now);

// The JSON object a Windows Update search prints, as a result.
WindowsUpdateResult parse_windows_update_output(std::string_view output, bool online);

// The PowerShell script of one search.
std::string windows_update_script(bool online);

// Progress of the scan (percent, message); called on the scanning thread.
using ProgressFn = std::function<void(int, const std::string&)>;

// How the Windows Update search waits; tests make the slices short and the clock fast.
struct SearchPacing {
    std::chrono::milliseconds slice{2000};
    std::function<std::chrono::steady_clock::time_point()> now;  // steady_clock::now when empty
};

struct ScanContext {
    ProgressFn progress;
    std::stop_token stop;  // ends the running child and the remaining steps (the window is closing)
    SearchPacing pacing;
    std::function<std::time_t()> clock;  // time(nullptr) when empty
};

// PowerShell with the UTF-8 prefix; its JSON output as a list of records. Throws ScanError.
std::vector<Json> _run_powershell_json(const std::string& script, std::chrono::seconds timeout,
                                       const ScanContext& context = {});

std::vector<DeviceItem> scan_problem_devices(const ScanContext& context = {});
std::vector<SoftwareItem> scan_software_updates(const ScanContext& context = {});
WindowsUpdateResult _windows_update_search(bool online, const ScanContext& context = {});
WindowsUpdateResult scan_windows_updates(bool online, const ScanContext& context = {});

// --- Linux -------------------------------------------------------------------------------------------

inline constexpr std::string_view APT_LISTS_FOLDER = "/var/lib/apt/lists";
inline constexpr std::string_view REBOOT_REQUIRED_FILE = "/var/run/reboot-required";
inline constexpr std::string_view REBOOT_REQUIRED_PACKAGES_FILE = "/var/run/reboot-required.pkgs";
inline constexpr int APT_UPDATE_TIMEOUT_SECONDS = 600;
inline constexpr int APP_UPDATES_TIMEOUT_SECONDS = 120;  // flatpak, snap

// `apt list --upgradable`, read only. Throws ScanError ("Package updates not checked: ...").
std::vector<SoftwareItem> scan_apt_upgradable(const ScanContext& context = {});
// The newest modification time in /var/lib/apt/lists (the lock and the partial downloads left out).
PackageListsAge read_package_lists_age(std::time_t now);
RebootState read_reboot_required();
// `apt-get update`, only with administrator (root) rights. Throws ScanError with the reason otherwise.
void refresh_package_lists(const ScanContext& context = {});
// The scan on Linux; refresh: the package lists are refreshed first (with root rights only).
UpdateScanResults run_linux_update_scan(bool refresh, const ScanContext& context = {});

// The whole scan; never throws. Each failed step leaves its text in `errors`. online: Windows Update is
// searched online; on Linux the package lists are refreshed first.
UpdateScanResults run_update_scan(bool online, const ScanContext& context = {});

// The results as one HTML document; every text from the results is escaped.
std::string format_update_results(const UpdateScanResults& results);

// The counts of the history entry: updates_found, drivers, software, windows, problem_devices; on
// Linux updates_found, software, security, flatpak, snap and reboot_required.
Json history_counts(const UpdateScanResults& results);

}  // namespace pexlo::update
