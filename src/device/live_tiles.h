// The figures of the device page's live tiles, read from the system-metrics facility only (no child
// process), quick enough for the interface thread.
#pragma once

#include <optional>
#include <string>

#include "device/device_info.h"
#include "platform/host.h"

namespace pexlo::device {

struct TileFigures {
    std::optional<double> percent;  // none for the uptime tile
    std::string value;              // "37%", "2d 3h 15m"
    std::string detail;
};

// One reading of every tile; a tile whose figure could not be read is empty and keeps its last look.
struct LiveFigures {
    std::optional<TileFigures> cpu, memory, disk, battery, uptime;
    std::string failure;  // what could not be read, "" when everything was
};

// summary: the collected device's, for the core counts ("?" without one). now: seconds since the epoch.
LiveFigures read_live_figures(platform::Host& host, const DeviceSummary* summary, double now);

// The system drive: SystemDrive (else "C:") with a backslash on Windows, "/" elsewhere.
std::string system_drive(platform::Host& host);

// The bar colour of a tile at that percent: red from 90, amber from 75, else blue; for the battery
// red at 15 or less, amber at 30 or less, else green.
std::string tile_bar_color(bool battery, int percent);

}  // namespace pexlo::device
