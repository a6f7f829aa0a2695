/*
 * Chooses the role from the first argument alone; with neither option there, both flags stay
 * false.
 */
#include "app/dispatch.h"

#include "app/engine_protocol.h"

namespace pexlo::app {

Role decide_role(const std::vector<std::string>& args) {
    Role role;
    if (!args.empty() && args.front() == ENGINE_ROLE_ARGUMENT) {
        role.engine = true;
        role.engine_args.assign(args.begin() + 1, args.end());
    } else if (!args.empty() && (args.front() == RECORD_PROFILE_OPTION ||
                                 args.front().starts_with(std::string(RECORD_PROFILE_OPTION) + "="))) {
        // Reached by --record-profile and --record-profile=FILE, but not by a longer option name.
        role.record = true;
        role.record_args = args;
    }
    return role;
}

}  // namespace pexlo::app
