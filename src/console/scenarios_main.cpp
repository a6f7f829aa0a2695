// pexlo-scenarios: the scenario diagnostics and the further checks as a console program; one number on
// the command line runs that check, otherwise the menu runs.
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "app/engine_protocol.h"
#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/runtime.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"
#include "speed_test/speed_test.h"

namespace {

// The speed test runs only against a server the user configured.
void install_speed_test() {
    using namespace pexlo;
    try {
        const auto settings = speed_test::configured();
        if (!settings) return;
        scenarios::set_speed_test_client({
            [s = *settings] { return speed_test::download_bits_per_second(s); },
            [s = *settings] { return speed_test::upload_bits_per_second(s); },
            [s = *settings] { return speed_test::ping_milliseconds(s); },
        });
    } catch (const std::exception& e) {
        platform::say_error(std::string("Warning: speed test not available: ") + e.what());
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace pexlo;
    platform::prepare_console_streams();
    try {
        // The speed test always measures this machine's network, so its server comes from this machine's
        // settings even when a recorded machine is examined.
        install_speed_test();
        // A recorded machine can be examined instead of this one, as with the scan engine.
        std::optional<platform::ScopedHost> replay;
        if (const auto profile = platform::host().env(app::MACHINE_PROFILE_VARIABLE); profile && !profile->empty()) {
            replay.emplace(platform::ReplayHost::from_file(*profile));
        }
        scenarios::metrics_facility();  // the scenario diagnostics do not start without it
        const int code = argc > 1 ? scenarios::run_scenario_check(argv[1]) : scenarios::scenarios_menu(std::cin);
        platform::flush_output();
        return code;
    } catch (const std::exception& e) {
        platform::say_error(std::string("Error: ") + e.what());
        return 1;
    }
}
