// Builds the DeviceInfo record from the collection's output object (the PowerShell script's on Windows,
// the Linux sources' elsewhere) and a few figures of the machine for what the output lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/device_info.h"
#include "probe/json.h"

namespace pexlo::device {

// One mounted drive as the Storage section lists it.
struct DriveFigures {
    std::string device;  // "C:\\", "/dev/nvme0n1p2"
    std::string mountpoint;  // "C:\\", "/home"
    std::string fstype;
    std::uint64_t total = 0;
    std::uint64_t free = 0;
};

// What the system-metrics facility and the platform tell, used where the output object is silent.
struct DeviceFacts {
    std::optional<int> physical_cores;
    std::optional<int> logical_cores;
    std::optional<std::uint64_t> usable_memory;
    std::vector<DriveFigures> drives;   // readable, non-optical drives with a file system
    std::string processor_description;  // the operating system's processor description
    std::string os_name;                // "Windows", "Linux"
    std::string os_release;             // "11", "6.1.0-18-amd64"
    std::string os_version;             // "10.0.22631"
    std::string host_name;
    int program_bits = static_cast<int>(sizeof(void*) * 8);
};

// partial: the output was empty or not JSON, so only the facts fill the sections.
DeviceInfo build_device_info(const probe::Json& output, bool partial, const DeviceFacts& facts);

}  // namespace pexlo::device
