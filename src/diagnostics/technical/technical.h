// Technical details: the raw facts behind a component's verdict, as a plain-text dump of what WMI,
// PowerShell, netsh, the registry and the metrics facility report. Runs on a job thread; every source
// is bounded by its time-out and no failure of a source makes the collection fail.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::technical {

inline constexpr const char* NOT_IMPLEMENTED = "Technical details not implemented for this component yet.";

// The details of a component key of the catalogue; a key without technical details gives NOT_IMPLEMENTED.
std::string get_raw_technical_details(const std::string& key);

// The system-wide dump of the scan of all components.
std::string get_comprehensive_technical_details();

// A readable reason for the common WMI failures (administrator rights, driver support, missing class);
// any other failure text unchanged.
std::string wmi_error_text(std::string_view error);

}  // namespace pexlo::technical
