// The device's output object read from a Linux machine's own sources (DMI, procfs, sysfs, os-release), in
// the shape the Windows script prints, so that one builder serves both. What needs root and cannot be
// read stays empty.
#pragma once

#include <filesystem>

#include "platform/metrics.h"
#include "probe/json.h"

namespace pexlo::device {

struct LinuxSources {
    std::filesystem::path root = "/";       // tests point it at a recorded tree
    platform::InterfaceAddresses addresses;  // interface name -> addresses (the metrics facility's)
};

probe::Json linux_device_output(const LinuxSources& sources);

}  // namespace pexlo::device
