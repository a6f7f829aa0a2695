#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_processes_info() { return Json::array(); }

}  // namespace pexlo::engine
