// The single entry point of the component diagnostics: option numbers "1" to "19".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pexlo::components {

// Runs the check of an option's catalogue row ("15" scans all components) and prints its findings.
// Never throws: a probe that could not run and escapes a check is printed as "{scan label}: Not checked:
// {reason}", any other failure as "Diagnostic" / "Error" / "Unexpected error: ...", after what the check
// printed already.
void run_diagnostic(std::string_view option);

// Temperature zones of the thermal-zone performance counter: (zone name, degrees Celsius) for the zones
// with a plausible reading, in query order. Throws when the WMI query fails.
std::vector<std::pair<std::string, double>> perf_thermal_zones();
// The hottest of the zones; nullptr for none.
const std::pair<std::string, double>* hottest_zone(const std::vector<std::pair<std::string, double>>& zones);

// The temperature probe shared by option "8" and the console's quick check: the ACPI thermal zones
// through PowerShell, in degrees Celsius with two decimals.
inline constexpr std::string_view ACPI_TEMPERATURE_SCRIPT =
    "Get-CimInstance -Namespace root/WMI -ClassName MSAcpi_ThermalZoneTemperature | Select-Object InstanceName, "
    "@{Name=\"TemperatureC\";Expression={[math]::Round((($_.CurrentTemperature / 10) - 273.15), 2)}} | "
    "ConvertTo-Json -Depth 3";

// A number as the metrics facility gives it: whole numbers without decimals ("85"), others in their
// shortest form ("45.2").
std::string figure_text(double value);

}  // namespace pexlo::components
