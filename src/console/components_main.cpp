// pexlo-components: the component diagnostics as a console program with its own menu.
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/engine_protocol.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/runtime.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"

int main() {
    using namespace pexlo;
    platform::prepare_console_streams();
    try {
        // A recorded machine can be examined instead of this one, as with the scan engine.
        std::optional<platform::ScopedHost> replay;
        if (const auto profile = platform::host().env(app::MACHINE_PROFILE_VARIABLE); profile && !profile->empty()) {
            replay.emplace(platform::ReplayHost::from_file(*profile));
        }
        components::start_component_diagnostics();
        const int code = components::components_menu(std::cin);
        platform::flush_output();
        return code;
    } catch (const std::exception& e) {
        platform::say_error(std::string("Error: ") + e.what());
        return 1;
    }
}
