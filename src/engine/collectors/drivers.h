// Pieces of the driver collector that tests reach directly.
#pragma once

#include <string>

#include "engine/scan_data.h"

namespace pexlo::engine {

// A driver date as "yyyy-mm-dd" from a text that begins with yyyymmdd (the WMI date-time form does);
// "N/A" for an empty or absent date and for one that is not a real calendar date.
std::string driver_date(const Json& value);

// One entry of the drivers section from a Win32_PnPSignedDriver record.
Json driver_entry(const Json& record);

}  // namespace pexlo::engine
