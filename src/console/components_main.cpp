// pexlo-components: the component diagnostics as a console program with its own menu; with
// "--json CHOICE" it prints the scan data document of that one menu choice instead.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/engine_protocol.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/data_document.h"
#include "diagnostics/components/runtime.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"

namespace {

constexpr std::string_view USAGE = "usage: pexlo-components [--json CHOICE]";

// The document of one choice on standard output: 0, or 2 with the reason for a choice the menu lacks.
int print_document(std::string_view choice) {
    using namespace pexlo;
    const auto document = components::run_component_document(choice);
    if (!document) {
        platform::say_error(std::string(USAGE));
        platform::say_error("pexlo-components: error: argument --json: invalid choice: '" + std::string(choice) +
                            "' (choose a component from 1 to 19, or 15 for all)");
        return 2;
    }
    platform::say_raw(probe::write_scan_document(*document));
    platform::flush_output();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pexlo;
    platform::prepare_console_streams();
    const bool json = argc > 1 && std::string_view(argv[1]) == "--json";
    if (argc > 1 && (!json || argc != 3)) {
        platform::say_error(std::string(USAGE));
        platform::say_error(json ? "pexlo-components: error: argument --json: expected one choice"
                                 : "pexlo-components: error: unrecognized argument: " + std::string(argv[1]));
        return 2;
    }
    try {
        // A recorded machine can be examined instead of this one, as with the scan engine.
        std::optional<platform::ScopedHost> replay;
        if (const auto profile = platform::host().env(app::MACHINE_PROFILE_VARIABLE); profile && !profile->empty()) {
            replay.emplace(platform::ReplayHost::from_file(*profile));
        }
        components::start_component_diagnostics();
        if (json) return print_document(argv[2]);
        const int code = components::components_menu(std::cin);
        platform::flush_output();
        return code;
    } catch (const std::exception& e) {
        platform::say_error(std::string("Error: ") + e.what());
        return 1;
    }
}
