// The device's output object read from a Linux machine's own sources (DMI, procfs, sysfs, os-release), in
// the shape the Windows script prints, so that one builder serves both. What needs root and cannot be
// read stays empty. Every file is read through the host's machine files, so a recorded machine answers.
#pragma once

#include <filesystem>

#include "platform/metrics.h"
#include "probe/json.h"

namespace pexlo::device {

struct LinuxSources {
    platform::InterfaceAddresses addresses;  // interface name -> addresses (the metrics facility's)
};

probe::Json linux_device_output(const LinuxSources& sources);

}  // namespace pexlo::device
