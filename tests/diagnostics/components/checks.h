// Running component checks against recorded machines and reading what they print.
#pragma once

#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/output.h"
#include "support/replay.h"

namespace pexlo::components::testing {

// A machine profile as JSON, to change a detail before replaying it.
inline nlohmann::ordered_json profile(const std::string& name) {
    std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/machines/" + name + ".json");
    return nlohmann::ordered_json::parse(in);
}

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

inline std::string without_colors(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b') {
            while (i < text.size() && text[i] != 'm') ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

// A recorded machine installed for the test's lifetime, with the component diagnostics started on it.
class Machine {
  public:
    explicit Machine(nlohmann::ordered_json recorded) : guard_(std::move(recorded)) { start(); }
    explicit Machine(const std::string& name) : guard_(testing_support::machine(name)) { start(); }
    explicit Machine(const char* name) : Machine(std::string(name)) {}

    // What the option prints, colour sequences removed.
    std::string run(const std::string& option) const {
        platform::OutputCapture capture;
        run_diagnostic(option);
        return without_colors(capture.text());
    }
    // What the action prints, as it is.
    static std::string printed(const std::function<void()>& action) {
        platform::OutputCapture capture;
        action();
        return capture.text();
    }
    platform::ReplayHost& host() const { return *guard_; }

  private:
    void start() {
        platform::OutputCapture quiet;  // start-up warnings are not part of the checks' output
        start_component_diagnostics();
        set_colors_enabled(true);
    }
    testing_support::ReplayGuard guard_;
};

}  // namespace pexlo::components::testing
