// The three steps of the update scan and the scan itself.
#include <algorithm>
#include <future>

#include <fmt/format.h>

#include "platform/host.h"
#include "probe/json.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "update/update_scan.h"

namespace pexlo::update {

namespace {

using platform::OsKind;
using platform::ProcessRequest;
using platform::ProcessResult;
using platform::ProcessStatus;

// Put in front of a script so that PowerShell writes its output in the encoding the request
// decodes. Without it, names outside ASCII could arrive garbled. The closing "; " separates it
// from the script that follows.
constexpr std::string_view UTF8_PREFIX = "[Console]::OutputEncoding = [Text.Encoding]::UTF8; ";

// Only devices with a non-zero error code are selected. ConvertTo-Json prints a bare object for a
// single device and nothing at all for none, so the output is not always an array.
constexpr std::string_view DEVICE_QUERY =
    "Get-CimInstance Win32_PnPEntity | Where-Object { $_.ConfigManagerErrorCode -ne 0 } | "
    "Select-Object Name, PNPDeviceID, ConfigManagerErrorCode | ConvertTo-Json -Compress";

// The script travels as a single argument and -NonInteractive keeps PowerShell from waiting for
// input. The decoding is set here as well as in _run, because _windows_update_search passes its
// request straight to the host.
ProcessRequest powershell_request(std::string script, std::chrono::seconds timeout) {
    auto request = ProcessRequest::args({"powershell", "-NoProfile", "-NonInteractive", "-Command", std::move(script)});
    request.timeout = timeout;
    request.decoding = platform::Decoding::Utf8;
    request.errors = platform::DecodeErrors::Replace;
    return request;
}

// Runs a command with UTF-8 output (undecodable bytes replaced) and the given time-out.
ProcessResult _run(ProcessRequest request, const ScanContext& context) {
    request.decoding = platform::Decoding::Utf8;
    request.errors = platform::DecodeErrors::Replace;
    // Ties the child process to the scan's stop token; this replaces any token the caller had set
    // on the request.
    request.stop = context.stop;
    return platform::host().run(request);
}

std::string first_line(std::string_view text) {
    for (std::string_view line : probe::split_lines(text)) {
        auto trimmed = probe::trim(line);
        if (!trimmed.empty()) return trimmed;
    }
    return "";
}

bool is_windows() {
    return platform::host().os() == OsKind::Windows;
}

std::vector<SoftwareItem> scan_winget(const ScanContext& context) {
    auto request = ProcessRequest::args({"winget", "upgrade", "--accept-source-agreements", "--disable-interactivity"});
    request.timeout = std::chrono::seconds(WINGET_TIMEOUT_SECONDS);
    const auto result = _run(std::move(request), context);
    // These three outcomes leave no complete table to parse, so each becomes its own message. The
    // minutes in the time-out text are fixed and must be kept in step with WINGET_TIMEOUT_SECONDS.
    switch (result.status) {
        case ProcessStatus::StartFailed:
            throw ScanError("Software check skipped: winget (App Installer) is not available on this PC");
        case ProcessStatus::TimedOut:
            throw ScanError("Software check timed out (winget did not respond within 2 minutes)");
        case ProcessStatus::Cancelled:
            throw ScanError("Software check stopped before winget finished");
        default:
            break;
    }
    // A non-zero exit code is not rejected here: the parser weighs it together with the text,
    // since winget may report in that way that there is nothing to upgrade.
    return parse_winget_upgrade(result.out, result.exit_code);
}

// Whole minutes by integer division: 600 gives 10 and 120 gives 2. A bound of 90 seconds would
// read as 1 minute, so bounds should stay multiples of 60.
std::string timeout_text(int seconds) {
    return fmt::format(
        "Windows Update did not respond within {} minutes - try again later or open Settings → Windows Update",
        seconds / 60);
}

}  // namespace

std::vector<Json> _run_powershell_json(const std::string& script, std::chrono::seconds timeout,
                                       const ScanContext& context) {
    const auto result = _run(powershell_request(std::string(UTF8_PREFIX) + script, timeout), context);
    // The checks run from the outside in: first whether the process ran to its end, then its exit
    // code, then its output. The exit code and output mean nothing until the earlier checks have
    // passed.
    switch (result.status) {
        case ProcessStatus::StartFailed:
            throw ScanError("PowerShell could not be started: " + result.error_text);
        case ProcessStatus::TimedOut:
            throw ScanError(fmt::format("PowerShell did not respond within {} seconds", timeout.count()));
        case ProcessStatus::Cancelled:
            throw ScanError("Stopped before PowerShell finished");
        default:
            break;
    }
    if (result.exit_code != 0) {
        auto line = first_line(result.err);
        throw ScanError(line.empty() ? fmt::format("PowerShell command failed (exit code {})", result.exit_code)
                                     : line);
    }
    auto records = probe::parse_json_records(result.out);
    if (!records) throw ScanError("PowerShell output could not be read as JSON");
    // The explicit move is needed because the vector sits inside the optional; returning *records
    // alone would copy it.
    return std::move(*records);
}

std::vector<DeviceItem> scan_problem_devices(const ScanContext& context) {
    if (!is_windows()) return {};  // Device Manager exists only on Windows
    std::vector<DeviceItem> devices;
    for (const Json& device :
         _run_powershell_json(std::string(DEVICE_QUERY), std::chrono::seconds(DEVICE_QUERY_TIMEOUT_SECONDS), context))
        devices.push_back(make_device_item(device));
    return devices;
}

std::vector<SoftwareItem> scan_software_updates(const ScanContext& context) {
    switch (platform::host().os()) {
        case OsKind::Windows:
            return scan_winget(context);
        case OsKind::Linux:
            return scan_apt_upgradable(context);
        default:
            // Becomes an entry in the errors when called through run_update_scan, which catches it
            // and goes on to the next step.
            throw ScanError("Software check skipped: no supported package manager on this system");
    }
}

// Runs the search on a second thread while this one wakes after each slice to enforce the bound
// and report progress. It leaves by returning parsed results or by throwing, and in both cases the
// child run has ended first.
WindowsUpdateResult _windows_update_search(bool online, const ScanContext& context) {
    const int bound = online ? ONLINE_TIMEOUT_SECONDS : OFFLINE_TIMEOUT_SECONDS;
    // The host's own time-out is only a backstop; the search is ended at its bound below.
    auto request = powershell_request(windows_update_script(online), std::chrono::seconds(bound + 30));
    std::stop_source end_search;
    // Two things can end the search, the caller's stop and the bound, so both are funnelled into
    // end_search. If the caller has already stopped, the callback runs at once, before the search
    // starts.
    std::stop_callback forward(context.stop, [&end_search] { end_search.request_stop(); });
    request.stop = end_search.get_token();

    auto& host = platform::host();
    // The request is copied into the task, and the host is only referenced. A future from
    // std::async waits in its destructor, so the thread cannot outlive this function even if an
    // exception leaves the loop.
    auto search = std::async(std::launch::async, [&host, request] { return host.run(request); });
    const auto now = [&context] {
        return context.pacing.now ? context.pacing.now() : std::chrono::steady_clock::now();
    };
    const auto started = now();
    // Returns early when the search finishes, so a fast search does not wait out the slice. The
    // bound is tested only between slices and may be passed by up to one slice, well within the
    // host's extra 30 seconds at the default of 2.
    while (search.wait_for(context.pacing.slice) != std::future_status::ready) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now() - started).count();
        if (elapsed >= bound) {
            // The order matters: the stop request ends the child, and the wait lets the host
            // return before the exception is thrown. The result is dropped, even if the search
            // finished at that very moment.
            end_search.request_stop();
            search.wait();
            throw ScanError(timeout_text(bound));
        }
        if (online && context.progress && !context.stop.stop_requested()) {
            // The scan gives this step the range from 50 up, and the value rises by one every 8
            // seconds: after 125 seconds it shows 65% and "2:05". From 360 seconds it stays at 95,
            // leaving 100 for the finished scan.
            context.progress(static_cast<int>(std::min<long long>(95, 50 + elapsed / 8)),
                             fmt::format("Searching Windows Update online... {}:{:02} (this can take a few minutes)",
                                         elapsed / 60, elapsed % 60));
        }
    }
    const auto result = search.get();
    switch (result.status) {
        case ProcessStatus::TimedOut:
            throw ScanError(timeout_text(bound));
        case ProcessStatus::Cancelled:
            throw ScanError("Windows Update search stopped");
        case ProcessStatus::StartFailed:
            throw ScanError("Windows Update search failed: PowerShell could not be started");
        default:
            break;
    }
    // Empty output counts as a failure even with exit code 0: a search that finds nothing still
    // has to print its JSON object.
    if (result.exit_code != 0 || probe::trim_view(result.out).empty()) {
        const auto line = first_line(result.err);
        throw ScanError(line.empty() ? "Windows Update search failed" : "Windows Update search failed: " + line);
    }
    return parse_windows_update_output(result.out, online);
}

WindowsUpdateResult scan_windows_updates(bool online, const ScanContext& context) {
    if (!is_windows()) return {};  // Windows Update exists only on Windows
    // The offline search runs in both modes and supplies the time of Windows' last check. If it
    // throws, the online search is not attempted.
    auto cached = _windows_update_search(false, context);
    const std::time_t today = context.clock ? context.clock() : std::time(nullptr);
    // The offline answer is kept only if an online search was not requested and the last check is
    // recent enough. A check 3 or more whole days old, or an unreadable time, leads to an online
    // search even when online is false.
    if (!online && !is_stale(cached.last_checked, today)) return cached;
    return _windows_update_search(true, context);
}

UpdateScanResults run_update_scan(bool online, const ScanContext& context) {
    // Linux has its own scan, where the same flag means refreshing the package lists first; none
    // of the steps below run there.
    if (platform::host().os() == OsKind::Linux) return run_linux_update_scan(online, context);
    UpdateScanResults results;
    const bool windows = is_windows();
    // Wraps one step so that its failure does not end the scan: the exception becomes a line in
    // errors and the next step still runs. After a stop request the remaining steps are skipped
    // silently, while a step interrupted midway leaves its own "stopped" message.
    const auto step = [&](int percent, const std::string& message, const auto& body) {
        if (context.stop.stop_requested()) return;
        if (context.progress) context.progress(percent, message);
        try {
            body();
        } catch (...) {
            results.errors.push_back(probe::describe_failure(std::current_exception(), {.name_silent_type = true}));
        }
    };
    step(5, "Checking devices for driver problems...",
         [&] { results.problem_devices = scan_problem_devices(context); });
    step(20, "Checking installed software for updates (winget)...",
         [&] { results.software = scan_software_updates(context); });
    step(50, "Checking Windows Update...", [&] {
        // Results are moved over only after the search has returned. If it throws, the lists stay
        // empty and wu_online stays false, so no half-filled state is shown.
        auto found = scan_windows_updates(online, context);
        results.windows = std::move(found.windows);
        results.drivers = std::move(found.drivers);
        results.wu_online = found.online;
        results.wu_last_checked = std::move(found.last_checked);
    });
    if (!windows) {
        results.notes.push_back("Software updates: no package manager is checked on this system.");
        results.notes.push_back(
            "Windows Update and Device Manager exist only on Windows: no Windows or driver updates and no "
            "devices with driver problems are listed here.");
    }
    // A stopped scan never reports 100%, but what it had gathered by then is still returned.
    if (context.progress && !context.stop.stop_requested()) context.progress(100, "Scan completed!");
    return results;
}

}  // namespace pexlo::update
