// The scenario console program's further checks: a full system scan that rates everything in one
// report, security, hardware and software checks, temperatures and disk health, a network speed test,
// the event logs, the update status, a short resource history, the startup programs and an HTML
// rendering of the last full scan. Everything is printed through say(); files go to the working
// directory.
#pragma once

#include <chrono>
#include <functional>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace pexlo::scenarios {

struct ReportItem {
    std::string name;
    // "OK", "Needs Attention", "Unknown", or "Not checked: {reason}" when the probe could not run (its
    // message then says what lets it run).
    std::string status;
    std::string message;
};
// The item's probe could not run: neither healthy nor a problem.
bool is_not_checked(const ReportItem& item);

std::vector<ReportItem> diagnose_security();
std::vector<ReportItem> diagnose_hardware();
std::vector<ReportItem> diagnose_software();
// (name, version) of the installed programs, sorted by name; one entry per name (a later key wins).
std::vector<std::pair<std::string, std::string>> installed_programs();

void diagnose_temperature_health();
void diagnose_network_speed();
void diagnose_event_log();
void diagnose_update_status();
void diagnose_resource_history();
void diagnose_startup_impact();
void diagnose_html_report();

// The full scan's pace; tests shorten the wait after each progress line.
struct FullScanPace {
    std::chrono::milliseconds step_wait{300};
};
void diagnose_full_system(const FullScanPace& pace = {});

// What a speed test measured: bits per second and the round trip in milliseconds.
struct SpeedFigures {
    double download_bps = 0;
    double upload_bps = 0;
    double ping_ms = 0;
};
// The speed-test client, measuring in two halves so that the check can print between them; throws
// with the reason when a measurement fails.
struct SpeedTestClient {
    std::function<double()> download_bps;
    std::function<double()> upload_bps;
    std::function<double()> ping_ms;
};
// Installs the client; without one (or with an empty one) the speed test is "not installed".
void set_speed_test_client(SpeedTestClient client);

// The console program: one check by its number ("1".."15"), or the menu until "0" or the end of input.
// Both return the exit code.
int run_scenario_check(const std::string& number);
// The console's checks beyond the scenarios in menu order: (number, menu text).
std::vector<std::pair<std::string, std::string>> further_checks();
int scenarios_menu(std::istream& in);

}  // namespace pexlo::scenarios
