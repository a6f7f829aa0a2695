// The engine's command line: the arguments after --scan-engine.
#pragma once

#include <string>
#include <vector>

namespace pexlo::engine {

// Parses the options, runs the pipeline or the scenario mode, and returns the exit code:
// 0 when the run reached its end, 1 on an unhandled failure, 2 on a usage error.
int cli(const std::vector<std::string>& args);

}  // namespace pexlo::engine
