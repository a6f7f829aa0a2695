#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_system_info() { return Json::object(); }

}  // namespace pexlo::engine
