/*
 * Looks up a component by its key, lets that component's function fill a fresh Details and returns
 * the text. A missing row or function gives NOT_IMPLEMENTED; an exception replaces everything
 * collected so far with one error message.
 */
#include "diagnostics/technical/technical.h"

#include <exception>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/technical/sections.h"
#include "probe/runners.h"

namespace pexlo::technical {

std::string get_raw_technical_details(const std::string& key) {
    const auto* row = components::find_component_by_key(key);
    const auto technical = row != nullptr ? components::technical_of(*row) : nullptr;
    if (technical == nullptr) return NOT_IMPLEMENTED;
    try {
        Details details;
        technical(details);
        return details.text();
    } catch (...) {
        return "Error gathering technical details: " +
               probe::describe_failure(std::current_exception(), {"unknown failure", true});
    }
}

}  // namespace pexlo::technical
