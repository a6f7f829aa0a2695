#include <gtest/gtest.h>

#include "diagnostics/scenarios/scenarios.h"
#include "scenario_run.h"

namespace pexlo::scenarios {
namespace {
}  // namespace
}  // namespace pexlo::scenarios
