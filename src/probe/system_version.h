// One line naming the system the program runs on, for the settings page's About card.
#pragma once

#include <string>

namespace pexlo::probe {

// "{edition} {DisplayVersion} (build {build}.{UBR})" from HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion,
// with "Windows 10" read as "Windows 11" from build 22000 on (ProductName was never updated) and runs of
// spaces reduced to one. Without that key (another system, or a key that cannot be read): the
// system's name and release, for example "Linux 6.1.0-18-amd64".
std::string windows_version_string();

}  // namespace pexlo::probe
