/*
 * Hands control to the engine, the recorder or the window, whose return value becomes the exit
 * status.
 */
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/desktop_entry.h"
#include "app/dispatch.h"
#include "app/paths.h"
#include "engine/cli.h"
#include "record/record.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto role = pexlo::app::decide_role(args);
    if (role.engine) return pexlo::engine::cli(role.engine_args);
    if (role.record) return pexlo::record::record_cli(role.record_args);

    // Only the window's start moves to the data folder; the other roles return above, keeping
    // their inherited working directory.
    try {
        pexlo::app::prepare_data_folder();
    } catch (const std::exception& e) {
        pexlo::app::show_startup_error(e.what());
        return 1;
    }
    return pexlo::app::run_desktop_application(argc, argv);
}
