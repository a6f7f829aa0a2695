// The device information as plain text for the clipboard.
#pragma once

#include <ctime>
#include <string>

#include "device/device_info.h"

namespace pexlo::device {

// "VORQUIL Device Information - {YYYY-MM-DD HH:MM}", "{model} ({manufacturer})", an empty line, then each
// section's title and its "  {label}: {value}" lines followed by an empty line; trimmed at both ends.
std::string device_info_text(const DeviceInfo& info, const std::tm& now);

}  // namespace pexlo::device
