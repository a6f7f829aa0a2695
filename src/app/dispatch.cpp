#include "app/dispatch.h"

namespace pexlo::app {

Role decide_role(const std::vector<std::string>& args) {
    Role role;
    if (!args.empty() && args.front() == "--scan-engine") {
        role.engine = true;
        role.engine_args.assign(args.begin() + 1, args.end());
    }
    return role;
}

}  // namespace pexlo::app
