// Compiles: probe may include its own headers and those of platform.
#include "platform/host.h"
#include "probe/text.h"

int probe_layering_allowed() {
    return static_cast<int>(pexlo::probe::trim(" x ").size());
}
