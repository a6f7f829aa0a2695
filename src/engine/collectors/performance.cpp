#include "engine/collectors/collectors.h"

namespace pexlo::engine {

// Not collected yet: the section stays empty.
Json get_performance_metrics() { return Json::object(); }

}  // namespace pexlo::engine
