// Which role this start of the executable plays.
#pragma once

#include <string>
#include <vector>

namespace pexlo::app {

struct Role {
    bool engine = false;                   // --scan-engine as the first argument
    std::vector<std::string> engine_args;  // the arguments after it
    bool record = false;                   // --record-profile [FILE] as the first argument
    std::vector<std::string> record_args;  // every argument, for the recording's own parser
};

Role decide_role(const std::vector<std::string>& args);

}  // namespace pexlo::app
