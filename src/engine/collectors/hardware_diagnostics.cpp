#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_hardware_diagnostics() { return Json::object(); }

}  // namespace pexlo::engine
