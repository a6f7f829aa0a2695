/*
 * Drives the console: a menu loop that reads one choice at a time, and a scan that runs every
 * catalogue row's quick check and prints a summary. Each quick check goes through a wrapper that
 * turns its outcome, exceptions included, into a status and details. The scan gathers these first
 * and prints them afterwards, deriving symbol, colour and totals from the status text.
 */
#include "diagnostics/components/console_mode.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "probe/display.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::components {
namespace {

using namespace std::chrono_literals;

// An empty colour gives bold text only, as the status summary's heading uses it.
std::string heading(std::string_view color, std::string_view text) {
    if (!COLORS_ENABLED()) return std::string(text);
    return fmt::format("{}{}{}{}", colors().bold, color, text, colors().end);
}

std::string now_text() {
    return platform::local_time_text(std::time(nullptr), "%Y-%m-%d %H:%M:%S");
}

}  // namespace

// The order of the handlers matters: ProbeFailure, and with it CommandError, comes first so that a
// timed-out or refused command reads as "not checked"; behind the catch-all it would count as an
// error.
std::pair<std::string, std::string> run_diagnostic_silent(std::string_view option, std::string_view /*component_name*/) {
    try {
        const auto* row = find_component(option);
        if (row == nullptr) return {"Error", "Invalid option"};
        // Tested before the check runs, and only on Windows, because the flag describes the
        // Windows quick check and Linux runs a different function.
        if (row->quick_check_needs_wmi && is_windows() && !WMI_AVAILABLE()) {
            const auto unchecked = wmi_unavailable();
            return {not_checked(unchecked.reason), unchecked.advice};
        }
        return run_quick_check(*row);
    } catch (const ProbeFailure& e) {
        return {not_checked(e.unchecked().reason), e.unchecked().advice};
    } catch (...) {
        // describe_failure works on the exception in flight, so it has to be called inside the
        // handler.
        return {"Error", "Unexpected error: " + probe::describe_failure(std::current_exception(), {"unknown error", true})};
    }
}

void run_scan_all() {
    const auto& c = colors();
    // A steady clock keeps a change of the system time out of the duration. The pauses below are
    // included: with 18 rows they add 0.3 s + 18 × 0.1 s = 2.1 s.
    const auto start = std::chrono::steady_clock::now();
    const auto items = catalogue();
    const int n = static_cast<int>(items.size());
    platform::say(heading(c.blue, "\n=== COMPREHENSIVE HARDWARE SCAN ==="));
    platform::say(fmt::format("Scanning {} hardware components...\n", n));

    print_progress_bar(0, n, "Initializing scan");
    std::this_thread::sleep_for(300ms);
    struct Record {
        // A view is enough: the label lives in the static catalogue.
        std::string_view label;
        std::string status, details;
    };
    std::vector<Record> records;
    // Counts from 1 so that the bar reaches n of n on the last row; the index is therefore i - 1.
    for (int i = 1; i <= n; ++i) {
        const auto& item = items[static_cast<std::size_t>(i - 1)];
        print_progress_bar(i, n, fmt::format("Scanning {}", item.scan_label));
        std::this_thread::sleep_for(100ms);
        try {
            auto [status, details] = run_diagnostic_silent(item.option, item.scan_label);
            records.push_back({item.scan_label, std::move(status), std::move(details)});
        } catch (const std::exception& e) {
            // Covers an exception that escapes the wrapper, so one row cannot end the scan and
            // still gets its line in the summary.
            records.push_back({item.scan_label, "Error", std::string("Scan failed: ") + e.what()});
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    platform::say("");
    platform::say(heading(c.green, "\n=== SCAN COMPLETE ==="));
    platform::say(fmt::format("Scanned {} components in {:.1f} seconds", n, seconds));
    platform::say("Scan completed at: " + now_text());

    platform::say(heading("", "\n=== HARDWARE STATUS SUMMARY ==="));
    // Indexed by the value of StatusLevel, so a further level needs a larger array and a place in
    // the totals line.
    int counts[4] = {0, 0, 0, 0};
    for (const auto& record : records) {
        const auto level = status_level(record.status);
        ++counts[static_cast<int>(level)];
        // Output is UTF-8 throughout, so the symbol markers can always be written.
        platform::say(fmt::format("{} {}: {}", level_marker(level), colored(c.bold, fmt::format("{:<20}", record.label)),
                                  colored(level_color(level), record.status)));
        if (!record.details.empty()) platform::say("   " + record.details);
    }

    platform::say(fmt::format("\nTotals: {} OK, {} warning, {} error, {} not checked",
                              counts[static_cast<int>(StatusLevel::Ok)], counts[static_cast<int>(StatusLevel::Warn)],
                              counts[static_cast<int>(StatusLevel::Error)],
                              counts[static_cast<int>(StatusLevel::NotChecked)]));

    platform::say("\nRecommendations:");
    platform::say("\u2022 Review any components marked with \u26a0 (Warning) or \u2717 (Error)");
    // Linux lets a check run with root rights and the sensor modules, Windows with administrator rights.
    const bool on_linux = is_linux();
    // Shown only when something was left unchecked; the other advice is printed after every scan.
    if (counts[static_cast<int>(StatusLevel::NotChecked)] > 0) {
        platform::say(fmt::format("\u2022 Components marked with \u2298 (Not checked) could not be examined: see the "
                                  "reason under each, {} or install what is missing, and scan again",
                                  on_linux ? "run as root (with sudo)" : "run as Administrator"));
    }
    platform::say(on_linux ? "\u2022 For temperature issues, check that the sensors are readable (sensors, from lm-sensors)"
                        : "\u2022 For temperature issues, try running as Administrator");
    platform::say("\u2022 Keep system drivers updated for optimal performance");
    platform::say("\u2022 Regular maintenance helps prevent hardware issues");
}

// The entries are printed once, and only the prompt repeats. Each way out returns 0, an
// unsupported system included.
int components_menu(std::istream& in) {
    const auto& c = colors();
    if (!is_windows() && !is_linux()) {
        platform::say("This diagnostic tool is designed for Windows systems.");
        return 0;
    }
    platform::say(heading(c.blue, "\n=== PEXLO ==="));
    platform::say("Select component to diagnose:\n");
    for (const auto& entry : menu_entries()) platform::say(entry);
    while (true) {
        platform::say_raw(colored(c.bold, "\nEnter choice: "));
        // Brings the prompt out before the read blocks.
        platform::flush_output();
        const auto line = platform::read_menu_line(in);
        // The end of the input (a closed pipe, end of file) ends the program as "0" would, quietly.
        if (line.kind == platform::MenuLine::Kind::End) {
            platform::say("");
            platform::flush_output();
            return 0;
        }
        // An over-long line names no option: it takes the invalid choice's way, as an empty one does.
        const auto choice = line.kind == platform::MenuLine::Kind::TooLong ? std::string() : probe::trim(line.text);
        // Only "0" is handled here. Any other text, "15" and the empty string included, goes to
        // run_diagnostic, and the loop then asks again.
        if (choice == "0") {
            platform::say(colored(c.green, "Diagnostic complete."));
            platform::flush_output();
            return 0;
        }
        platform::say("");
        run_diagnostic(choice);
        platform::say("");
        platform::flush_output();
    }
}

}  // namespace pexlo::components
