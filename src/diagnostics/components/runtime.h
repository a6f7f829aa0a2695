// What every component check shares: start-up, the shared WMI connection and its availability flag,
// the platform tests, and WMI queries with the failure rule of the checks.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/unchecked.h"
#include "platform/metrics.h"
#include "probe/json.h"

namespace pexlo::components {

using probe::Json;

// Start-up, once per process before the first check: colour decision, the metrics facility (required:
// throws std::runtime_error without it), the WMI connection, and the warning on other systems.
// start_component_diagnostics() runs it again (tests install another machine first).
void ensure_started();
void start_component_diagnostics();

// Whether WMI queries may be made; read at the moment a check runs.
bool WMI_AVAILABLE();
// The window opens a fresh shared connection before each component run and closes it afterwards.
void open_wmi_connection();
void close_wmi_connection();

// A WMI query through the shared connection (root\cimv2 unless named). Throws WmiError when the query
// fails or the connection is closed: the checks leave such failures to their catch-all.
class WmiError : public ProbeFailure {
  public:
    using ProbeFailure::ProbeFailure;
};
std::vector<Json> wmi_query(const std::string& wql);
std::vector<Json> wmi_query(const std::string& wmi_namespace, const std::string& wql);

// The metrics facility; throws when the platform has none.
platform::Metrics& metrics_facility();
// A figure of the facility, or ProbeFailure naming the figure when the read fails.
template <typename T>
T metric_value(platform::MetricResult<T> read, std::string_view figure) {
    if (!read) throw ProbeFailure(read.reason(), metrics_failed(figure, read.reason()));
    return std::move(read).value();
}
// The battery record, or nothing on a machine without battery; a failing read throws ProbeFailure.
std::optional<platform::Battery> battery_record();

// A property of a record as text ("" when absent or null).
std::string text_field(const Json& record, std::string_view key);
// ConvertTo-Json's answer as records: a list of objects, or one object on its own; malformed JSON throws.
std::vector<Json> json_records(std::string_view text);

// True when the process runs with administrator rights; false on any failure.
bool is_admin();
// True when the operating system's name, lower-cased, is "windows".
bool is_windows();
// Linux, whose checks read its own sources.
bool is_linux();

}  // namespace pexlo::components
