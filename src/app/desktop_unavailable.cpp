// Stand-in for builds without the desktop interface (the console build of the engine).
#include <cstdio>

#include "app/desktop_entry.h"

namespace pexlo::app {

int run_desktop_application(int, char**) {
    std::fputs("This build of VORQUIL PEXLO has no window. Start it with --scan-engine to run a scan.\n",
               stderr);
    return 1;
}

void show_startup_error(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace pexlo::app
