/*
 * Picks the role from the first argument alone; the engine flag in a later position leaves the
 * default role.
 */
#include "app/dispatch.h"

#include "app/engine_protocol.h"

namespace pexlo::app {

Role decide_role(const std::vector<std::string>& args) {
    Role role;
    if (!args.empty() && args.front() == ENGINE_ROLE_ARGUMENT) {
        role.engine = true;
        role.engine_args.assign(args.begin() + 1, args.end());
    }
    return role;
}

}  // namespace pexlo::app
