// Machine profiles for the collector tests, as files or changed in place.
#pragma once

#include <fstream>
#include <string>

#include "support/replay.h"

namespace pexlo::engine::test {

inline nlohmann::ordered_json profile(const std::string& name) {
    std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/machines/" + name + ".json");
    return nlohmann::ordered_json::parse(in);
}

// Output of a command of the profile: the first entry whose "contains" includes fragment.
inline nlohmann::ordered_json& command_with(nlohmann::ordered_json& machine, const std::string& fragment) {
    for (auto& entry : machine["commands"]) {
        const auto& parts = entry["contains"];
        if (parts == fragment ||
            (parts.is_array() && std::find(parts.begin(), parts.end(), fragment) != parts.end())) {
            return entry;
        }
    }
    throw std::runtime_error("no command with " + fragment);
}

}  // namespace pexlo::engine::test
