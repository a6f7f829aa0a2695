// The component catalogue: one row per component check, in option order. Every other table of the
// components is read from it: the console's menu, its scan of all components and quick checks, the
// summaries, the technical details, and the window's pills and scan of all components.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pexlo::technical {
class Details;
}

namespace pexlo::components {

namespace summary {
struct Line;
}

// (status word, details).
using Verdict = std::pair<std::string, std::string>;

// A summary reads the normalised lines and the normalised text of a component's captured output and
// gives the Result / Recommendations fragment; it throws summary::Unreadable on a text it cannot read.
using SummaryFn = std::string (*)(const std::vector<summary::Line>& lines, const std::string& text);
using TechnicalFn = void (*)(technical::Details& details);

struct Component {
    std::string_view option;        // "1".."19": the console's number and run_diagnostic's argument
    std::string_view key;           // summary, technical details, pill; the options of one pill share it
    std::string_view menu_label;    // the console's menu, after "16. ": "Network Adapter (Ethernet)"
    std::string_view scan_label;    // the console's scan of all components: "Network Adapter"
    std::string_view window_name;   // the window's scan of all components: "Wi-Fi"
    std::string_view icon;          // before window_name, and before the pill's name
    std::string_view pill{};        // the pill's name on the window's panel; empty: no pill
    void (*check)();                // prints the findings
    Verdict (*quick_check)();       // one (status, details) verdict
    bool quick_check_needs_wmi = false;  // without WMI the verdict is "Not checked: WMI is not available..."
    SummaryFn summary = nullptr;         // null only without a pill
    bool summary_keeps_marks = false;    // the summary reads the symbols, not "[OK]" / "[WARN]" / "[ERROR]"
    TechnicalFn technical = nullptr;     // null only without a pill
    // The same component on Linux (linux/linux_checks.h); a row has all three or none.
    void (*linux_check)() = nullptr;
    Verdict (*linux_quick_check)() = nullptr;
    TechnicalFn linux_technical = nullptr;
};

// What a row runs on the host's system: its Linux side on Linux, else the Windows one (which says
// what it could not check elsewhere).
void run_check(const Component& row);
Verdict run_quick_check(const Component& row);
TechnicalFn technical_of(const Component& row);

// The menu entry that scans all components; it is no component of its own.
inline constexpr std::string_view SCAN_ALL_OPTION = "15";
inline constexpr std::string_view SCAN_ALL_LABEL = "Scan All Components";

// Every row, in option order (the order of both scans of all components).
std::span<const Component> catalogue();
// The row of an option ("3"); nullptr for any other text, "15" included.
const Component* find_component(std::string_view option);
// The first row of a key ("disk": option "5"); nullptr for a key no row has.
const Component* find_component_by_key(std::string_view key);

// The console's menu: "1. Power Adapter" ... "15. Scan All Components" ... "0. Exit".
const std::vector<std::string>& menu_entries();

// A pill of the window's panel: "{icon} {pill}", its key and the options it runs, in option order.
struct Pill {
    std::string label;
    std::string_view key;
    std::vector<std::string> options;
};
// In panel order: the order of each key's first option.
const std::vector<Pill>& pills();
// The options of a pill's key; empty for any other key.
const std::vector<std::string>& pill_options(std::string_view key);

// What is wrong with a set of rows, one text per fault; empty when every row resolves (the real
// catalogue's rows are checked by a test, and partly at compile time).
std::vector<std::string> catalogue_problems(std::span<const Component> rows);

}  // namespace pexlo::components
