// pexlo-scenarios: the scenario diagnostics and the further checks as a console program; one number on
// the command line runs that check, "--json NUMBER" prints that check's scan data document instead of
// its output, otherwise the menu runs.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/engine_protocol.h"
#include "diagnostics/scenarios/data_document.h"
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

constexpr std::string_view USAGE = "usage: pexlo-scenarios [NUMBER | --json NUMBER]";

// The document of one choice on standard output: 0, or 2 with the reason for a number the menu lacks.
int print_document(std::string_view choice) {
    using namespace pexlo;
    const auto document = scenarios::run_scenario_document(choice);
    if (!document) {
        platform::say_error(std::string(USAGE));
        platform::say_error("pexlo-scenarios: error: argument --json: invalid choice: '" + std::string(choice) +
                            "' (choose a number of the menu)");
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
    if (json && argc != 3) {
        platform::say_error(std::string(USAGE));
        platform::say_error("pexlo-scenarios: error: argument --json: expected one number");
        return 2;
    }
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
        if (json) return print_document(argv[2]);
        const int code = argc > 1 ? scenarios::run_scenario_check(argv[1]) : scenarios::scenarios_menu(std::cin);
        platform::flush_output();
        return code;
    } catch (const std::exception& e) {
        platform::say_error(std::string("Error: ") + e.what());
        return 1;
    }
}
