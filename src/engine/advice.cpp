#include "engine/advice.h"

namespace pexlo::engine {

Json generate_advice(const Json&, const Json&, const Json&, const Json&, const Json&, const Json&,
                     const Json&) {
    Json advice = Json::object();
    for (const char* list : {"critical", "recommended", "optional", "informative", "okay"}) {
        advice[list] = Json::array();
    }
    return advice;
}

}  // namespace pexlo::engine
