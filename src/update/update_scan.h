// The update scan: devices with a Device Manager error, applications with a newer version (winget, or
// the system's package manager elsewhere) and pending Windows and driver updates (Windows Update, asked
// cheaply first). Qt-free; the System Update page runs run_update_scan on a worker thread.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <map>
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
    std::string current;
    std::string available;
    bool operator==(const SoftwareItem&) const = default;
};

struct DeviceItem {
    std::string name;
    std::string device_id;
    std::string problem;
    bool operator==(const DeviceItem&) const = default;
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
    // lines under the results.
    std::vector<std::string> notes;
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
// The lines "name/suite new-version arch [upgradable from: old-version]" of `apt list --upgradable`.
std::vector<SoftwareItem> parse_apt_upgradable(std::string_view output);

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

// The whole scan; never throws. Each failed step leaves its text in `errors`.
UpdateScanResults run_update_scan(bool online, const ScanContext& context = {});

// The results as one HTML document; every text from the results is escaped.
std::string format_update_results(const UpdateScanResults& results);

// The counts of the history entry: updates_found, drivers, software, windows, problem_devices.
Json history_counts(const UpdateScanResults& results);

}  // namespace pexlo::update
