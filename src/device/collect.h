// Collecting the device information of this machine.
#pragma once

#include "device/builder.h"
#include "device/device_info.h"
#include "platform/host.h"

namespace pexlo::device {

// The facts the builder falls back on, from the host's metrics facility and platform report.
DeviceFacts gather_device_facts(platform::Host& host);

// Windows: the one PowerShell run; Linux: the machine's own sources. Throws std::runtime_error when
// PowerShell cannot be started or does not finish in 90 s, or when building fails.
DeviceInfo collect_device_info();

}  // namespace pexlo::device
