// Must not compile: engine sits above probe, so its headers are out of probe's sight.
#include "engine/scan_data.h"
#include "probe/text.h"

int probe_layering_forbidden() {
    return static_cast<int>(pexlo::engine::make_empty_scan_data().size());
}
