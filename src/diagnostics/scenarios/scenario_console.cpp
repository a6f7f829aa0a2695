// The scenario console program's menu and its numbers.
#include <fmt/format.h>

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/check_helpers.h"
#include "diagnostics/scenarios/data_document.h"
#include "diagnostics/scenarios/extended.h"
#include "diagnostics/scenarios/runtime.h"
#include "diagnostics/scenarios/scenarios.h"
#include "platform/console.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::scenarios {
namespace {

using checks::failure_text;
using platform::say;

}  // namespace

namespace {

struct MenuEntry {
    std::string number;
    std::string_view text;
    void (*run)();
    std::string_view key;  // the scenario's key; empty for a further check
};

void full_system() {
    diagnose_full_system();
}

struct FurtherCheck {
    std::string_view text;
    void (*run)();
};

// The console's checks beyond the scenarios, numbered after them.
constexpr FurtherCheck FURTHER_CHECKS[] = {
    {"Full System Scan", &full_system},
    {"Hardware Temperature & Health", &diagnose_temperature_health},
    {"Network Speed Test", &diagnose_network_speed},
    {"Event Log Analysis", &diagnose_event_log},
    {"Update Status & Recommendations", &diagnose_update_status},
    {"Resource Usage History", &diagnose_resource_history},
    {"Startup Impact Analysis", &diagnose_startup_impact},
    {"Generate HTML Report", &diagnose_html_report},
};

// The scenarios in their rows' order, each under its heading title, then the further checks.
const std::vector<MenuEntry>& menu() {
    static const std::vector<MenuEntry> entries = [] {
        std::vector<MenuEntry> out;
        const auto rows = scenario_rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            out.push_back({std::to_string(i + 1), rows[i].scenario->heading_title, row_diagnostic(i), rows[i].scenario->key});
        }
        for (const auto& check : FURTHER_CHECKS) {
            out.push_back({std::to_string(out.size() + 1), check.text, check.run, {}});
        }
        return out;
    }();
    return entries;
}

const MenuEntry* find_entry(std::string_view number) {
    for (const auto& entry : menu()) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

// A check that fails as a whole (the slow system's details file, a missing metrics facility) is told and
// the program goes on.
void run_entry(const MenuEntry& entry) {
    try {
        entry.run();
    } catch (...) {
        say(fmt::format("Error running {}: {}", entry.text, failure_text(std::current_exception())));
    }
    platform::flush_output();
}

}  // namespace

std::optional<probe::ScanDocument> run_scenario_document(std::string_view choice) {
    const auto* entry = find_entry(choice);
    if (entry == nullptr) return std::nullopt;
    SummaryRecording recording;
    std::string printed;
    {
        const platform::OutputCapture capture;
        run_entry(*entry);
        printed = capture.text();
    }
    const auto key = entry->key.empty() ? probe::check_id(entry->text) : std::string(entry->key);
    const auto title = recording.title.empty() ? std::string(entry->text) : recording.title;
    auto document = scenario_document(key, title, recording.results, recording.recommendations, printed);
    // A check that stopped as a whole (run_entry said why) examined nothing: not checked, never a fault.
    if (recording.results.empty()) {
        const auto prefix = fmt::format("Error running {}: ", entry->text);
        for (const auto line : probe::split_lines(printed)) {
            if (!line.starts_with(prefix)) continue;
            const auto reason = probe::trim(line.substr(prefix.size()));
            document.checks.push_back({probe::check_id(entry->text), std::string(entry->text), probe::CheckOutcome::NotChecked,
                                       reason.empty() ? std::string("the check stopped") : reason, {std::string(line)}});
        }
    }
    return document;
}

int run_scenario_check(const std::string& number) {
    const auto* entry = find_entry(number);
    if (entry == nullptr) {
        say("Invalid scenario argument.");
        return 0;
    }
    run_entry(*entry);
    return 0;
}

std::vector<std::pair<std::string, std::string>> further_checks() {
    std::vector<std::pair<std::string, std::string>> checks;
    const auto& entries = menu();
    for (std::size_t i = entries.size() - std::size(FURTHER_CHECKS); i < entries.size(); ++i)
        checks.emplace_back(entries[i].number, entries[i].text);
    return checks;
}

int scenarios_menu(std::istream& in) {
    while (true) {
        say("\n=== PC Diagnostic Tool ===");
        for (const auto& entry : menu()) say(fmt::format("{}. {}", entry.number, entry.text));
        say("0. Exit");
        platform::say_raw("Select an option: ");
        platform::flush_output();
        const auto line = platform::read_menu_line(in);
        // The end of the input (a closed pipe, end of file) ends the program as "0" would, quietly.
        if (line.kind == platform::MenuLine::Kind::End) {
            say("");
            platform::flush_output();
            return 0;
        }
        // An over-long line names no option: it takes the invalid choice's way, as an empty one does.
        const auto choice = line.kind == platform::MenuLine::Kind::TooLong ? std::string() : probe::trim(line.text);
        if (choice == "0") {
            say("Goodbye!");
            platform::flush_output();
            return 0;
        }
        if (const auto* entry = find_entry(choice)) {
            run_entry(*entry);
        } else {
            say("Invalid choice. Try again.");
        }
    }
}

}  // namespace pexlo::scenarios
