/*
 * Keeps the component table as one constant array and derives the rest from it: look-ups by option
 * or key, the choice between a row's Windows and Linux functions, the console's menu and the
 * panel's pills. Array order is the order of the menu, the pills and the scan, so a row's place
 * matters as much as its content. The menu and the pills are built on first use and kept in
 * function-local statics, so the references handed out stay valid until the program ends. The rule
 * check takes its rows as an argument, so it can judge sets of rows other than the built-in one.
 */
#include "diagnostics/components/catalogue.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>

#include <fmt/format.h>

#include "diagnostics/components/component_checks.h"
#include "diagnostics/components/linux/linux_checks.h"
#include "platform/host.h"
#include "diagnostics/components/summary_text.h"
#include "diagnostics/technical/sections.h"

namespace pexlo::components {
namespace {

using namespace summary;
using namespace technical;

// To add a component: its row here (option order); a pill needs a summary and technical details.
constexpr Component ROWS[] = {
    {.option = "1", .key = "hardware", .menu_label = "Power Adapter", .scan_label = "Power Adapter",
     .window_name = "Power Adapter", .icon = "\U0001F50C", .pill = "Adapter",
     .check = check_power_adapter, .quick_check = quick_power_adapter,
     .summary = hardware_summary, .summary_keeps_marks = true, .technical = hardware_details,
     .linux_check = linux_check_power_adapter, .linux_quick_check = linux_quick_power_adapter, .linux_technical = linux_hardware_details},
    {.option = "2", .key = "performance", .menu_label = "Memory (RAM)", .scan_label = "Memory (RAM)",
     .window_name = "Memory (RAM)", .icon = "\U0001F9E0", .pill = "Memory",
     .check = check_memory, .quick_check = quick_memory,
     .summary = performance_summary, .technical = performance_details,
     .linux_check = linux_check_memory, .linux_quick_check = linux_quick_memory, .linux_technical = linux_performance_details},
    {.option = "3", .key = "wifi", .menu_label = "WiFi", .scan_label = "WiFi",
     .window_name = "Wi-Fi", .icon = "\U0001F4F6", .pill = "Wi-Fi",
     .check = check_wifi, .quick_check = quick_wifi,
     .summary = wifi_summary, .technical = wifi_details,
     .linux_check = linux_check_wifi, .linux_quick_check = linux_quick_wifi, .linux_technical = linux_wifi_details},
    {.option = "4", .key = "bluetooth", .menu_label = "Bluetooth", .scan_label = "Bluetooth",
     .window_name = "Bluetooth", .icon = "\U0001F7E6", .pill = "Bluetooth",
     .check = check_bluetooth, .quick_check = quick_bluetooth, .quick_check_needs_wmi = true,
     .summary = bluetooth_summary, .technical = bluetooth_details,
     .linux_check = linux_check_bluetooth, .linux_quick_check = linux_quick_bluetooth, .linux_technical = linux_bluetooth_details},
    {.option = "5", .key = "disk", .menu_label = "HDD", .scan_label = "HDD",
     .window_name = "HDD", .icon = "\U0001F4BE", .pill = "HDD/SSD disk",
     .check = [] { diagnose_disk("HDD"); }, .quick_check = [] { return quick_disk("HDD"); },
     .summary = disk_summary, .technical = disk_details,
     .linux_check = [] { linux_check_disk("HDD"); }, .linux_quick_check = [] { return linux_quick_disk("HDD"); }, .linux_technical = linux_disk_details},
    {.option = "6", .key = "disk", .menu_label = "SSD", .scan_label = "SSD",
     .window_name = "SSD", .icon = "\U0001F4BE", .pill = "HDD/SSD disk",
     .check = [] { diagnose_disk("SSD"); }, .quick_check = [] { return quick_disk("SSD"); },
     .summary = disk_summary, .technical = disk_details,
     .linux_check = [] { linux_check_disk("SSD"); }, .linux_quick_check = [] { return linux_quick_disk("SSD"); }, .linux_technical = linux_disk_details},
    {.option = "7", .key = "battery", .menu_label = "Battery", .scan_label = "Battery",
     .window_name = "Battery", .icon = "\U0001F50B", .pill = "Battery",
     .check = check_battery, .quick_check = quick_battery,
     .summary = battery_summary, .technical = battery_details,
     .linux_check = linux_check_battery, .linux_quick_check = linux_quick_battery, .linux_technical = linux_battery_details},
    {.option = "8", .key = "fan", .menu_label = "Temperature & Cooling",
     .scan_label = "Temperature & Cooling", .window_name = "Temperature & Cooling", .icon = "\U0001F300", .pill = "Fan",
     .check = check_temperature_and_cooling, .quick_check = quick_temperature,
     .summary = fan_summary, .technical = fan_details,
     .linux_check = linux_check_temperature_and_cooling, .linux_quick_check = linux_quick_temperature, .linux_technical = linux_fan_details},
    {.option = "9", .key = "system", .menu_label = "System Info", .scan_label = "System Info",
     .window_name = "System Info", .icon = "\U0001F5A5\uFE0F", .pill = "System check",
     .check = check_system_information, .quick_check = quick_cpu_usage,
     .summary = system_summary, .technical = system_details,
     .linux_check = linux_check_system_information, .linux_quick_check = linux_quick_cpu_usage, .linux_technical = linux_system_details},
    {.option = "10", .key = "keyboard", .menu_label = "Keyboard", .scan_label = "Keyboard",
     .window_name = "Keyboard", .icon = "\u2328\uFE0F", .pill = "Keyboard",
     .check = [] { diagnose_input("Keyboard"); },
     .quick_check = [] { return quick_input("keyboard", {"Keyboard", "HIDClass"}); },
     .quick_check_needs_wmi = true,
     .summary = keyboard_summary, .technical = keyboard_details,
     .linux_check = [] { linux_check_input("Keyboard"); }, .linux_quick_check = [] { return linux_quick_input("Keyboard"); }, .linux_technical = linux_keyboard_details},
    {.option = "11", .key = "touchpad", .menu_label = "Touchpad", .scan_label = "Touchpad",
     .window_name = "Touchpad", .icon = "\U0001F5B1\uFE0F", .pill = "Mouse/Touchpad",
     .check = [] { diagnose_input("Touchpad"); },
     .quick_check = [] { return quick_input("touchpad", {"HIDClass", "Mouse"}); },
     .quick_check_needs_wmi = true,
     .summary = touchpad_summary, .technical = touchpad_details,
     .linux_check = [] { linux_check_input("Touchpad"); }, .linux_quick_check = [] { return linux_quick_input("Touchpad"); }, .linux_technical = linux_touchpad_details},
    {.option = "12", .key = "touchpad", .menu_label = "Mouse", .scan_label = "Mouse",
     .window_name = "Mouse", .icon = "\U0001F5B1\uFE0F", .pill = "Mouse/Touchpad",
     .check = [] { diagnose_input("Mouse"); },
     .quick_check = [] { return quick_input("mouse", {"Mouse", "HIDClass"}); },
     .quick_check_needs_wmi = true,
     .summary = touchpad_summary, .technical = touchpad_details,
     .linux_check = [] { linux_check_input("Mouse"); }, .linux_quick_check = [] { return linux_quick_input("Mouse"); }, .linux_technical = linux_touchpad_details},
    {.option = "13", .key = "display", .menu_label = "Display", .scan_label = "Display",
     .window_name = "Display", .icon = "\U0001F5A5\uFE0F", .pill = "Display",
     .check = check_display, .quick_check = quick_display, .quick_check_needs_wmi = true,
     .summary = display_summary, .technical = display_details,
     .linux_check = linux_check_display, .linux_quick_check = linux_quick_display, .linux_technical = linux_display_details},
    {.option = "14", .key = "usb", .menu_label = "USB", .scan_label = "USB",
     .window_name = "USB", .icon = "\U0001F50C", .pill = "USB",
     .check = check_usb, .quick_check = quick_usb, .quick_check_needs_wmi = true,
     .summary = usb_summary, .technical = usb_details,
     .linux_check = linux_check_usb, .linux_quick_check = linux_quick_usb, .linux_technical = linux_usb_details},
    {.option = "16", .key = "network", .menu_label = "Network Adapter (Ethernet)",
     .scan_label = "Network Adapter", .window_name = "Network Adapter", .icon = "\U0001F310", .pill = "Network Adapter",
     .check = diagnose_network_adapter, .quick_check = quick_network,
     .summary = network_summary, .technical = network_details,
     .linux_check = linux_check_network_adapter, .linux_quick_check = linux_quick_network, .linux_technical = linux_network_details},
    {.option = "17", .key = "audio", .menu_label = "Audio System", .scan_label = "Audio System",
     .window_name = "Audio System", .icon = "\U0001F50A", .pill = "Audio Device",
     .check = diagnose_audio_system, .quick_check = quick_audio, .quick_check_needs_wmi = true,
     .summary = audio_summary, .technical = audio_details,
     .linux_check = linux_check_audio, .linux_quick_check = linux_quick_audio, .linux_technical = linux_audio_details},
    {.option = "18", .key = "webcam", .menu_label = "Webcam/Camera", .scan_label = "Webcam/Camera",
     .window_name = "Webcam/Camera", .icon = "\U0001F4F9", .pill = "Webcam",
     .check = diagnose_webcam, .quick_check = quick_camera, .quick_check_needs_wmi = true,
     .summary = webcam_summary, .technical = webcam_details,
     .linux_check = linux_check_webcam, .linux_quick_check = linux_quick_camera, .linux_technical = linux_webcam_details},
    // Scanned, but the panel has no pill for it.
    {.option = "19", .key = "gpu", .menu_label = "GPU (Graphics)", .scan_label = "GPU (Graphics)",
     .window_name = "GPU (Graphics)", .icon = "\U0001F3AE",
     .check = diagnose_gpu, .quick_check = quick_gpu, .quick_check_needs_wmi = true,
     .linux_check = linux_check_gpu, .linux_quick_check = linux_quick_gpu},
};

// 0 for a text that is no whole number.
int number_of(std::string_view option) {
    int n = 0;
    // from_chars skips no blanks and takes no plus sign, so " 3" and "+3" fail. It also reports an
    // empty text or a number too large for int as an error, and both give 0.
    const auto [end, error] = std::from_chars(option.data(), option.data() + option.size(), n);
    // The end test rejects trailing characters: "16" gives 16, while "16a" stops after the 6 and
    // gives 0. A minus sign is accepted, so "-3" gives -3; callers that need a positive number
    // must test for it.
    return error == std::errc() && end == option.data() + option.size() ? n : 0;
}

}  // namespace

// The span views the static array itself, so it and pointers to its rows stay valid for the whole
// run.
std::span<const Component> catalogue() {
    return ROWS;
}

// Options are compared as text, not as numbers: "03" or "3 " finds nothing, so typed input has to
// be trimmed first. The result points into the static array and is not to be freed.
const Component* find_component(std::string_view option) {
    for (const auto& row : ROWS) {
        if (row.option == option) return &row;
    }
    return nullptr;
}

namespace {

// Every system other than Linux counts as the Windows side in the three functions below. The host
// is asked on each call; nothing is cached here.
bool on_linux() {
    return platform::host().os() == platform::OsKind::Linux;
}

}  // namespace

// The chosen pointer is called without a null test, so the row must have a check for the current
// system; catalogue_problems reports rows that lack one. Checks that serve several rows, such as
// the disk check for "HDD" and "SSD", get their argument from a captureless lambda in the row,
// because the field is a plain function pointer.
void run_check(const Component& row) {
    (on_linux() ? row.linux_check : row.check)();
}

// Neither tests quick_check_needs_wmi nor catches anything: run_diagnostic_silent does both around
// this call. Calling it directly means handling ProbeFailure and the missing WMI there.
Verdict run_quick_check(const Component& row) {
    return (on_linux() ? row.linux_quick_check : row.quick_check)();
}

// Can return nullptr: the "gpu" row has no technical details on either system, so test the result
// before calling it.
TechnicalFn technical_of(const Component& row) {
    return on_linux() ? row.linux_technical : row.technical;
}

// Where rows share a key, the first one stands for them all. That is sound for the pill, icon,
// summary and technical details, which catalogue_problems requires to agree, but not for the
// option, labels or checks: "disk" gives the "HDD" row, whose check does not cover "SSD".
const Component* find_component_by_key(std::string_view key) {
    for (const auto& row : ROWS) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// Merges the scan entry, which has no row, into the rows by number. The list is made once, by a
// lambda that initialises the static.
const std::vector<std::string>& menu_entries() {
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> out;
        // Compared as a number because text order would mislead: "2" sorts after "15", which would
        // put the scan entry ahead of option 2.
        const int scan_all = number_of(SCAN_ALL_OPTION);
        bool scan_all_listed = false;
        const auto list_scan_all = [&] {
            out.push_back(fmt::format("{}. {}", SCAN_ALL_OPTION, SCAN_ALL_LABEL));
            scan_all_listed = true;
        };
        for (const auto& row : ROWS) {
            // The scan entry goes in just before the first row with a higher number. With the
            // present rows, 14 is not above 15, then 16 is, so the order becomes 14, 15, 16. The
            // flag keeps 17 to 19 from adding it again.
            if (!scan_all_listed && number_of(row.option) > scan_all) list_scan_all();
            out.push_back(fmt::format("{}. {}", row.option, row.menu_label));
        }
        // Needed when no row is numbered above the scan entry; it then follows the last row.
        if (!scan_all_listed) list_scan_all();
        // Added after the rows whatever their numbers; components_menu handles the "0" itself.
        out.emplace_back("0. Exit");
        return out;
    }();
    return entries;
}

// Groups the rows by key into one pill each. The present 18 rows give 15 pills: "gpu" has none,
// options 5 and 6 share "disk", and 11 and 12 share "touchpad".
const std::vector<Pill>& pills() {
    static const std::vector<Pill> all = [] {
        std::vector<Pill> out;
        for (const auto& row : ROWS) {
            if (row.pill.empty()) continue;
            // A linear search over the pills made so far, rather than a map, keeps them in the
            // order in which their keys first appear. Rows of one key need not be neighbours.
            auto same =
                std::find_if(out.begin(), out.end(), [&](const Pill& pill) { return pill.key == row.key; });
            if (same == out.end()) {
                // The label comes from the key's first row alone; a different icon or pill name on
                // a later row would be lost, which is why catalogue_problems demands that they
                // agree.
                out.push_back({fmt::format("{} {}", row.icon, row.pill), row.key, {}});
                // push_back may reallocate and invalidate the iterator, so it is taken again from
                // the new end before the option is added below.
                same = std::prev(out.end());
            }
            same->options.emplace_back(row.option);
        }
        return out;
    }();
    return all;
}

const std::vector<std::string>& pill_options(std::string_view key) {
    // The function returns a reference, so the empty answer needs storage that outlives the call.
    // A key whose rows have no pill, such as "gpu", gets it too.
    static const std::vector<std::string> none;
    for (const auto& pill : pills()) {
        if (pill.key == key) return pill.options;
    }
    return none;
}

// Collects every fault instead of stopping at the first, and one row may add several. An option
// "x", for instance, reads as 0 and is reported both as no positive number and as out of order.
std::vector<std::string> catalogue_problems(std::span<const Component> rows) {
    std::vector<std::string> problems;
    const auto fault = [&](const Component& row, std::string_view what) {
        problems.push_back(fmt::format("option \"{}\" ({}): {}", row.option, row.key, what));
    };
    // The first row seen for each key, against which later rows of that key are compared.
    std::map<std::string_view, const Component*, std::less<>> first_of_key;
    int previous = 0;
    for (const auto& row : rows) {
        const int number = number_of(row.option);
        if (number <= 0) fault(row, "the option is no positive whole number");
        if (row.option == SCAN_ALL_OPTION) fault(row, "the option is the menu's scan of all components");
        // "Not greater" rather than "less", so a repeated option is reported as well.
        if (number <= previous) fault(row, "the options are not in ascending order");
        // Keeps the highest number so far, so that one low option does not hide the next: for 5,
        // 3, 4 both 3 and 4 are reported, while comparing neighbours alone would pass the 4.
        previous = std::max(previous, number);
        if (row.key.empty()) fault(row, "no key");
        if (row.menu_label.empty() || row.scan_label.empty() || row.window_name.empty() || row.icon.empty()) {
            fault(row, "a label or the icon is empty");
        }
        // run_check and run_quick_check call these pointers untested, so a null one must be found
        // here.
        if (row.check == nullptr) fault(row, "no check");
        if (row.quick_check == nullptr) fault(row, "no quick check");
        // Only a row with a pill needs a summary and technical details; "gpu" passes without them.
        if (!row.pill.empty() && row.summary == nullptr) fault(row, "a pill without a summary");
        if (!row.pill.empty() && row.technical == nullptr) fault(row, "a pill without technical details");
        if (row.linux_check == nullptr || row.linux_quick_check == nullptr) fault(row, "no Linux check or quick check");
        // Compares whether each side is null, so both present or both absent passes and just one
        // of them is a fault.
        if ((row.technical == nullptr) != (row.linux_technical == nullptr)) {
            fault(row, "technical details on one system only");
        }

        // emplace leaves an existing entry alone, so for a repeated key this yields the earlier
        // row; for a new key it yields the row itself.
        const auto [first, inserted] = first_of_key.emplace(row.key, &row);
        const auto& other = *first->second;
        // These are the fields that belong to the key and not to the option. Names compare by
        // content, functions by address. Labels, window names and checks are left out because they
        // rightly differ, as between "HDD" and "SSD".
        const bool agree = other.pill == row.pill && other.icon == row.icon && other.summary == row.summary &&
                           other.summary_keeps_marks == row.summary_keeps_marks && other.technical == row.technical &&
                           other.linux_technical == row.linux_technical;
        if (!inserted && !agree) {
            fault(row, fmt::format("its pill, icon, summary or technical details differ from option \"{}\" of "
                                   "the same key",
                                   other.option));
        }
    }
    return problems;
}

}  // namespace pexlo::components
