// Writes the reports of the three component jobs (custom scan of display and USB, scan of all
// components, single diagnostic of the display) into "reports" of the current folder, replaying the
// machine profile named by PEXLO_MACHINE_PROFILE, for the browser test. Prints the reports' paths.
#include <cstdlib>
#include <iostream>

#include "diagnostics/components/runtime.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/replay/replay_host.h"
#include "runs/component_jobs.h"

int main() {
    using namespace pexlo;
    const char* profile = std::getenv("PEXLO_MACHINE_PROFILE");
    if (profile == nullptr) {
        std::cerr << "write_component_reports: PEXLO_MACHINE_PROFILE must name a machine profile\n";
        return 2;
    }
    try {
        const platform::ScopedHost replay(platform::ReplayHost::from_file(profile));
        {
            platform::OutputCapture quiet;
            components::start_component_diagnostics();
        }
        const runs::ProgressFn ignore = [](int, const std::string&) {};
        for (const auto& result : {runs::custom_scan_job({"display", "usb"}, ignore), runs::comprehensive_scan_job(ignore),
                                   runs::individual_diagnostic_job("display", ignore)}) {
            if (!result.report_file) throw std::runtime_error("a job wrote no report");
            std::cout << *result.report_file << "\n";
        }
    } catch (const std::exception& error) {
        std::cerr << "write_component_reports: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
