#include "engine/cli.h"

namespace pexlo::engine {

int cli(const std::vector<std::string>&) { return 0; }

}  // namespace pexlo::engine
