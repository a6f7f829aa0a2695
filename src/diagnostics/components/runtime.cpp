#include "diagnostics/components/runtime.h"

#include <atomic>
#include <mutex>

#include "diagnostics/components/status.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::components {
namespace {

std::atomic<bool> wmi_flag{false};
// Gates the queries, while wmi_flag answers WMI_AVAILABLE. Closing the connection clears only this
// one.
std::atomic<bool> wmi_connected{false};
std::atomic<bool> started{false};
std::mutex start_mutex;

}  // namespace

void start_component_diagnostics() {
    set_colors_enabled(true);
    // Only a Windows console may need switching; output that is not a console keeps its sequences,
    // which is always the case inside the window.
    if (is_windows() && platform::enable_console_colors() == platform::ConsoleColors::Unavailable) {
        set_colors_enabled(false);
    }

    if (platform::host().metrics() == nullptr) {
        throw std::runtime_error("The system-metrics facility is required for hardware diagnostics.");
    }

    auto& host = platform::host();
    if (host.os() != platform::OsKind::Windows) {
        // Linux has its own sources for every check; other systems have none of them.
        if (!is_linux()) {
            platform::say("Warning: WMI is not available on this system. Some hardware details will be unavailable.");
        }
        wmi_flag = false;
        wmi_connected = false;
    } else {
        open_wmi_connection();
    }

    if (!is_windows() && !is_linux()) platform::say("Warning: This diagnostic tool is designed for Windows systems.");
    started = true;
}

void ensure_started() {
    // An explicit start (the console program, a test) counts: start-up runs once.
    if (started) return;
    std::lock_guard lock(start_mutex);
    // A thread that waited for the lock must look again, or it would repeat a start-up just
    // finished. The mutex is not recursive, so start-up code must not call ensure_started.
    if (!started) start_component_diagnostics();
}

bool WMI_AVAILABLE() {
    return wmi_flag;
}

void open_wmi_connection() {
    const bool available = platform::host().wmi_available();
    wmi_connected = available;
    wmi_flag = available;
}

void close_wmi_connection() {
    wmi_connected = false;
}

std::vector<Json> wmi_query(const std::string& wql) {
    return wmi_query("root\\cimv2", wql);
}

std::vector<Json> wmi_query(const std::string& wmi_namespace, const std::string& wql) {
    if (!wmi_connected) throw WmiError("WMI connection is not open", wmi_unavailable());
    auto result = platform::host().wmi_query(wmi_namespace, wql);
    if (!result.ok()) throw WmiError("WMI query failed (" + *result.error + "): " + wql, wmi_refused(*result.error));
    return std::move(result.instances);
}

platform::Metrics& metrics_facility() {
    auto* facility = platform::host().metrics();
    if (facility == nullptr) throw std::runtime_error("the system-metrics facility is not available");
    return *facility;
}

std::optional<platform::Battery> battery_record() {
    auto read = metrics_facility().sensors_battery();
    if (read.failed()) throw ProbeFailure(read.error_text, metrics_failed("battery", read.error_text));
    if (!read) return std::nullopt;
    return std::move(read).value();
}

std::string text_field(const Json& record, std::string_view key) {
    return probe::record_text(record, key);
}

std::vector<Json> json_records(std::string_view text) {
    // Parsed with exceptions: callers read the parse error's text (an "access denied" answer, for one).
    return probe::json_records(Json::parse(text));
}

bool is_admin() {
    try {
        return platform::host().is_user_admin();
    } catch (...) {
        // Rights that cannot be determined count as missing.
        return false;
    }
}

bool is_windows() {
    return probe::lower(platform::host().platform_identity().system) == "windows";
}

bool is_linux() {
    return platform::host().os() == platform::OsKind::Linux;
}

}  // namespace pexlo::components
