#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_installed_software() { return Json::array(); }

}  // namespace pexlo::engine
