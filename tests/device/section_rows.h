// The rows of one section of a device record, for assertions.
#pragma once

#include <string>
#include <vector>

#include "device/device_info.h"

namespace pexlo::testing_support {

inline std::vector<device::DeviceRow> rows(const device::DeviceInfo& info, const std::string& title) {
    const auto* section = info.section(title);
    return section ? section->rows : std::vector<device::DeviceRow>{{"missing section", title}};
}

}  // namespace pexlo::testing_support
