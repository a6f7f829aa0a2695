#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_drivers_info() { return Json::array(); }

}  // namespace pexlo::engine
