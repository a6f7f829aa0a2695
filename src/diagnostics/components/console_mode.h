// The component diagnostics as a console program: the menu, the scan of all components and the quick
// checks it runs (one verdict per component).
#pragma once

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <utility>

namespace pexlo::components {

struct ScanItem {
    std::string_view option;
    std::string_view label;
};

inline constexpr std::array<ScanItem, 18> SCAN_ITEMS = {{
    {"1", "Power Adapter"}, {"2", "Memory (RAM)"}, {"3", "WiFi"},      {"4", "Bluetooth"},
    {"5", "HDD"},           {"6", "SSD"},          {"7", "Battery"},   {"8", "Temperature & Cooling"},
    {"9", "System Info"},   {"10", "Keyboard"},    {"11", "Touchpad"}, {"12", "Mouse"},
    {"13", "Display"},      {"14", "USB"},         {"16", "Network Adapter"}, {"17", "Audio System"},
    {"18", "Webcam/Camera"}, {"19", "GPU (Graphics)"},
}};

inline constexpr std::array<std::string_view, 20> MENU_ENTRIES = {
    "1. Power Adapter",     "2. Memory (RAM)",  "3. WiFi",
    "4. Bluetooth",         "5. HDD",           "6. SSD",
    "7. Battery",           "8. Temperature & Cooling", "9. System Info",
    "10. Keyboard",         "11. Touchpad",     "12. Mouse",
    "13. Display",          "14. USB",          "15. Scan All Components",
    "16. Network Adapter (Ethernet)", "17. Audio System", "18. Webcam/Camera",
    "19. GPU (Graphics)",   "0. Exit"};

// (status word, details) of one component. Never throws.
std::pair<std::string, std::string> run_diagnostic_silent(std::string_view option, std::string_view component_name);

// Prints the scan of all components: progress bar, timing, one verdict per component, recommendations.
void run_scan_all();

// The interactive menu over the given input; returns the exit code (0 on "0", at the end of the input,
// and on other systems after saying the tool is for Windows).
int components_menu(std::istream& in);

}  // namespace pexlo::components
