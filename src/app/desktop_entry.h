// The window role, provided by the desktop interface (or by a stand-in in builds without it).
#pragma once

#include <string>

namespace pexlo::app {

// Starts the desktop application in the prepared data folder; returns the event loop's exit code.
int run_desktop_application(int argc, char** argv);

// The application's name, window icon and font, once the QApplication exists (the start-up benchmark
// sets its window up the same way).
void configure_application();

// Tells the user that the application cannot start, before any window exists.
void show_startup_error(const std::string& message);

}  // namespace pexlo::app
