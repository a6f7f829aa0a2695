// The result summaries of the system checks: fan and temperatures, the whole system, display and USB.
#include <algorithm>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "diagnostics/components/summary_text.h"
#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::components::summary {

namespace {

// The status after the last "Temperature[ (zone)]:" of a line; nullopt when the line has none.
std::optional<std::string> temperature_status(std::string_view s) {
    // end keeps the position just past the last colon that matched, so a line naming several zones
    // yields the status of the last one. "[OK] Temperature (CPU): Normal" gives "Normal";
    // "Temperature sensor: OK" matches neither form and gives nullopt.
    std::optional<std::size_t> end;
    for (auto at = s.find("Temperature"); at != std::string_view::npos; at = s.find("Temperature", at + 1)) {
        auto next = at + 11;
        if (next < s.size() && s[next] == ':') {
            end = next + 1;
            continue;
        }
        if (s.substr(next).starts_with(" (")) {
            const auto close = s.find(')', next + 2);
            // A zone that itself contains an opening bracket is refused, so "Temperature (a (b):
            // x" does not count, and a bracket that ends the line has no colon to test. close + 2
            // then skips ")" and ":".
            if (close != std::string_view::npos && close + 1 < s.size() && s[close + 1] == ':' &&
                s.substr(next + 2, close - next - 2).find('(') == std::string_view::npos) {
                end = close + 2;
            }
        }
    }
    if (!end) return std::nullopt;
    return strip(s.substr(*end));
}

}  // namespace

// One pass collects the temperature state, a reading, the cooling state and the number of devices;
// the verdict is worked out afterwards. A later state line replaces an earlier one, while the
// first reading found is kept.
std::string fan_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    bool temperature = false, cooling = false;
    std::optional<std::string> value;
    std::string temperature_state = "Unknown", cooling_state = "Unknown";
    long long devices = 0;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        // Only a marked line can set the temperature state, so a plain detail line that mentions
        // "Temperature:" falls through to the branches below.
        const auto zone_status = line.marked() ? temperature_status(s) : std::nullopt;
        if (zone_status) {
            temperature = true;
            temperature_state = *zone_status;
            if (has(s, "\u00b0C") && !value) {
                if (const auto number = number_before(s, "\u00b0C")) value = *number + "\u00b0C";
            }
        } else if (has(s, "\u00b0C") && temperature && !value) {
            // A reading on a line of its own counts only once a temperature line has been seen and
            // no reading is held yet. Later readings fail this test and go on to the cooling
            // branches.
            if (const auto number = number_before(s, "\u00b0C")) value = *number + "\u00b0C";
        } else if (line.marked() && has(s, "Cooling System:")) {
            cooling = true;
            cooling_state = after_last(s, "Cooling System:");
            // devices changes only when a count is really found, so a status line without one
            // leaves an earlier count alone. "Found 2 cooling devices" gives 2.
            if (const auto n = digits_between(s, "Found ", " cooling device")) devices = *n;
        } else if (has(s, "Found") && has(s, "cooling device")) {
            if (const auto n = digits_between(s, "Found ", " cooling device")) devices = *n;
        }
    }
    if (!temperature && !cooling) {
        return result_heading() + row("\U0001F321\ufe0f Temperature", 5, "Not Available") +
               row("\U0001F300 Cooling System", 2, "Not Available") + row(STATUS, 13, "\u274c Not Available") +
               recommendations("\U0001F527 Temperature and fan sensors not accessible. Try running as Administrator.");
    }
    std::string overall = OK;
    std::vector<std::string> advice;
    if (temperature) {
        // The states are compared in upper case and as a whole: "Hot" matches, "Hot (CPU)" does
        // not. The test for restricted access further down instead accepts its words anywhere in
        // the state.
        const auto upper_state = probe::upper(temperature_state);
        if (upper_state == "HOT" || upper_state == "CRITICAL") {
            overall = CRITICAL;
            advice.push_back("\U0001F6A8 Temperature is critically high! Clean fans and vents immediately.");
        } else if (upper_state == "WARM" || upper_state == "WARNING") {
            if (overall == OK) overall = WARNING;
            advice.push_back("\u26a0\ufe0f Temperature is elevated. Check ventilation and clean dust from fans.");
        } else if (upper_state == "NORMAL") {
            advice.push_back("\u2705 Temperature is within normal range.");
        } else if (upper_state == "NOT PRESENT") {
            overall = "\u2139\ufe0f Not Present";
            advice.push_back("\U0001F321\ufe0f No temperature sensor is reported on this system.");
        } else if (upper_state == "UNKNOWN") {
            overall = "\u2753 Unknown";
            advice.push_back("\U0001F321\ufe0f The temperature sensors report no plausible reading.");
        } else if (has(temperature_state, "Admin Required") || has(temperature_state, "Restricted")) {
            if (overall == OK) overall = "\u26a0\ufe0f Restricted";
            advice.push_back("\U0001F512 Temperature access restricted. Try running as Administrator.");
        }
    }
    if (cooling) {
        const auto upper_state = probe::upper(cooling_state);
        if (upper_state == "OK") {
            // An OK cooling state only adds advice and leaves the overall state as the temperature
            // set it, so a critical temperature stays critical. Without a positive count the
            // sentence leaves the number out.
            advice.push_back(devices > 0 ? fmt::format("\u2705 Cooling system is working properly ({} device{} detected).",
                                                       devices, plural(devices))
                                         : std::string("\u2705 Cooling system is functioning properly."));
        } else if (upper_state == "WARNING") {
            // CRITICAL from the temperature outranks a cooling warning; any other state, including
            // "Not Present" and "Unknown", becomes WARNING.
            if (overall != CRITICAL) overall = WARNING;
            advice.push_back("\u26a0\ufe0f Cooling devices detected but may have issues. Check fan operation.");
        } else if (has(cooling_state, "Not Present")) {
            advice.push_back("\U0001F4BB Modern systems use embedded cooling control.");
        }
    }
    if (advice.empty()) advice.push_back("\U0001F300 Thermal management is functioning normally.");
    const auto temperature_text = temperature && value ? *value : std::string("Not Available");
    const auto cooling_text = cooling && devices > 0 ? fmt::format("OK ({} device{})", devices, plural(devices))
                              : cooling              ? cooling_state
                                                     : std::string("Not Available");
    return result_heading() + row("\U0001F321\ufe0f Temperature", 5, temperature_text) +
           row("\U0001F300 Cooling System", 2, cooling_text) + row(STATUS, 13, overall) + recommendations(joined(advice));
}

// Reads the labelled lines in one pass, then judges peak, memory, recovery and idle load in that
// order. The order matters: a later step may replace the overall state only while it is still
// healthy, except for an idle load above 80, which replaces whatever was set.
std::string system_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    std::string os = "Unknown", cpu = "Unknown";
    double idle = 0;
    bool usage_pending = false, stress = false;
    std::optional<double> peak, memory_peak, recovery;
    std::optional<std::string> duration;
    const auto percent_of = [](std::string_view s) -> std::optional<double> {
        const auto number = number_before(s, "%");
        return number ? decimal_number(*number) : std::nullopt;
    };
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (s.starts_with("OS:")) {
            os = strip(std::string_view(s).substr(3));
        } else if (s.starts_with("CPU:") && has(s, "cores")) {
            cpu = strip(std::string_view(s).substr(4));
        } else if (has(s, "CPU Usage:")) {
            if (const auto value = percent_of(s)) {
                idle = *value;
            } else {
                usage_pending = true;
            }
            // Skips the look-ahead at the end of the loop; without it, the flag set here would be
            // cleared on the same line and the next line would never be read for the percentage.
            continue;
        } else if (has(s, "CPU Peak during stress:")) {
            // A peak line without a percentage counts as 0, so peak holds a value whenever stress
            // is true. The 0 then falls into the lowest band below.
            peak = percent_of(s).value_or(0);
            stress = true;
        } else if (has(s, "Memory Peak during stress:")) {
            memory_peak = percent_of(s).value_or(0);
        } else if (has(s, "Test Duration:")) {
            // 14 is the length of "Test Duration:". Blanks before the first digit are skipped,
            // then the digits must be followed directly by "s": "Test Duration: 10s" gives "10",
            // while "10 s", "10.5s" and a bare "10" give no duration.
            const auto at = s.find("Test Duration:") + 14;
            std::string digits;
            for (auto i = at; i < s.size(); ++i) {
                if (probe::is_ascii_digit(s[i])) digits.push_back(s[i]);
                else if (!digits.empty()) {
                    if (s[i] == 's') duration = digits;
                    break;
                } else if (!probe::is_space(s[i])) break;
            }
        } else if (has(s, "CPU Recovery:")) {
            recovery = percent_of(s);
        }
        // Exactly one line is looked at after the usage line. The flag is cleared even if that
        // line has no percentage, and idle then keeps its former value, at first 0.
        if (usage_pending) {
            if (const auto value = percent_of(s)) idle = *value;
            usage_pending = false;
        }
    }

    std::string overall = "\u2705 Healthy";
    const std::string performance = "\u26a0\ufe0f Performance";
    std::vector<std::string> advice;
    if (stress) {
        // The peak line alone does not make a complete stress test. Throwing here also guarantees
        // that memory_peak and duration have values wherever they are dereferenced below.
        if (!memory_peak || !duration) throw Unreadable("stress test lines incomplete");
        // The limits are exclusive: 96 counts as peak performance, 95 falls into the middle band,
        // and 80 already gets the throttling hint.
        if (*peak > 95) {
            advice.push_back("\U0001F4AA CPU handled stress test well, reaching peak performance.");
        } else if (*peak > 80) {
            advice.push_back("\u2705 CPU performance is good under load.");
        } else {
            advice.push_back("\u26a0\ufe0f CPU may not be reaching full performance. Check for thermal throttling.");
            if (overall == "\u2705 Healthy") overall = performance;
        }
        if (*memory_peak > 90) {
            advice.push_back("\u26a0\ufe0f Memory usage reached high levels. Consider adding more RAM.");
            if (overall == "\u2705 Healthy") overall = performance;
        } else if (*memory_peak > 70) {
            advice.push_back("\u2705 Memory handling is adequate under stress.");
        } else {
            advice.push_back("\u2705 Excellent memory headroom available.");
        }
        if (recovery) {
            // The load must have returned to less than 10 points above idle. With idle at 12, a
            // recovery of 21.9 passes and 22 does not.
            if (*recovery < idle + 10) {
                advice.push_back("\u2705 System recovered well after stress test.");
            } else {
                advice.push_back("\u26a0\ufe0f System slow to recover from stress test.");
                if (overall == "\u2705 Healthy") overall = performance;
            }
        }
    } else {
        overall = "\u274c Error";
        advice.push_back("\u274c Stress test failed to complete. System may have stability issues.");
    }
    // Above 80 the baseline load overrides each state set so far, even that of a failed stress
    // test. From just over 60 up to 80 it only turns a healthy state into a warning, so a
    // performance or error state stays.
    if (idle > 80) {
        overall = CRITICAL;
        advice.push_back("\U0001F6A8 High baseline CPU usage detected! Check for runaway processes.");
    } else if (idle > 60) {
        if (overall == "\u2705 Healthy") overall = WARNING;
        advice.push_back("\u26a0\ufe0f Elevated CPU usage. Consider closing unnecessary programs.");
    }
    std::string rows = row("\U0001F5A5\ufe0f Operating System", 2, os) + row("\u2699\ufe0f Processor", 10, cpu);
    if (stress) {
        rows += row("\U0001F4CA CPU Usage (idle)", 3, fmt::format("{:.1f}%", idle)) +
                row("\U0001F525 CPU Peak (stress)", 2, fmt::format("{:.1f}%", *peak)) +
                row("\U0001F9E0 Memory Peak", 7, fmt::format("{:.1f}%", *memory_peak)) +
                row("\u23f1\ufe0f Stress Test", 8, *duration + "s - Completed");
    } else {
        rows += row("\U0001F4CA CPU Usage", 10, fmt::format("{:.1f}%", idle)) + row("\u23f1\ufe0f Stress Test", 8, "Failed");
    }
    return result_heading() + rows + row(STATUS, 14, overall) + recommendations(joined(advice));
}

// A marked line opens a display, and the first indented line after it supplies the name and
// resolution. displays and count grow together, one entry for each accepted marked line.
std::string display_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    struct Display {
        std::string name = "Unknown Display", resolution;
        std::string_view mark;
    };
    std::vector<Display> displays;
    std::string overall = "\u2705 Working";
    int count = 0, switched_off = 0;
    Display* current = nullptr;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (s.starts_with("[") && has(s, "Display") && has(s, ":")) {
            // Cleared before push_back, which may move the elements and leave an old pointer
            // dangling. It also keeps lines below a "Not Found" entry from being taken for a name.
            current = nullptr;
            // "Display: Not Found" says that there is none: it is no display of its own.
            const auto state = probe::upper(after_last(s, ":"));
            if (state == "NOT FOUND" || state == "NOT PRESENT" || state == "NOT DETECTED") continue;
            ++count;
            if (s.starts_with("[OK]")) {
                displays.push_back({"Unknown Display", "Unknown", "\u2705"});
            } else if (s.starts_with("[ERROR]")) {
                overall = "\U0001F534 Error";
                displays.push_back({"Unknown Display", "Error", "\u274c"});
            } else {
                // Whatever is neither [OK] nor [ERROR] is counted as switched off. It is part of
                // count too, so count - switched_off gives the rest.
                ++switched_off;
                displays.push_back({"Unknown Display", "Unknown", "\u26a0\ufe0f"});
            }
            current = &displays.back();
        } else if (line.indented() && !s.empty() && current != nullptr && !s.starts_with("\u2192")) {
            // The first line under a display names it: "{name} - {resolution}[ - {more}]".
            const auto first = s.find(" - ");
            // "Panel A - 1920x1080 - 60 Hz" gives the name "Panel A" and the resolution
            // "1920x1080"; the rest is dropped. Without a second separator find returns npos and
            // the whole remainder is the resolution.
            if (first != std::string::npos) {
                current->name = strip(std::string_view(s).substr(0, first));
                const auto rest = std::string_view(s).substr(first + 3);
                current->resolution = strip(rest.substr(0, rest.find(" - ")));
            } else {
                // Without a separator the whole line is the name, and the resolution keeps the
                // placeholder set with the marker.
                current->name = s;
            }
            current = nullptr;
        }
    }
    if (count == 0) {
        return result_heading() + row("\U0001F5A5\ufe0f Display Status", 6, "Not Detected") +
               row(STATUS, 15, "\u274c Not Available") +
               recommendations("\U0001F4BB No display detected. Check graphics drivers or display connections.");
    }
    std::vector<std::string> advice;
    // count is above 0 here, so equality means that no display is in use. An error on any display
    // has changed overall already and leads to the last branch.
    if (overall == "\u2705 Working" && switched_off == count) {
        overall = "\u26a0\ufe0f Not In Use";
        advice.push_back(
            "\u26a0\ufe0f The connected display is switched off. Switch it on in the display settings.");
    } else if (overall == "\u2705 Working") {
        advice.push_back(switched_off > 0
                             ? std::string("\u2705 The displays in use are functioning properly.")
                             : std::string("\u2705 All displays are functioning properly."));
        if (switched_off > 0) {
            advice.push_back(
                fmt::format("\u26a0\ufe0f {} connected display{} switched off - switch on in the display "
                            "settings if needed.",
                            switched_off, switched_off == 1 ? " is" : "s are"));
        }
        // Only displays in use count for the multi-monitor note: of 3 with 1 switched off it
        // reports 2, and of 2 with 1 switched off it is left out.
        if (count - switched_off > 1) {
            advice.push_back(fmt::format("\u2139\ufe0f {} displays detected - multi-monitor setup working.",
                                         count - switched_off));
        }
    } else {
        advice.push_back("\u274c Some displays have issues. Check graphics drivers and display connections.");
        advice.push_back("\U0001F527 Try updating graphics drivers or reconnecting display cables.");
    }
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < displays.size(); ++i) {
        listed.push_back(fmt::format("{} Display {}: {} ({})", displays[i].mark, i + 1, displays[i].name,
                                     displays[i].resolution));
    }
    return result_heading() + row("\U0001F5A5\ufe0f Displays Found", 6, std::to_string(count)) + row(STATUS, 15, overall) +
           list_section("Detected Displays", 23, joined(listed)) + recommendations(joined(advice));
}

// Keeps the last hub count and the state that the marked USB lines give, a later line replacing an
// earlier one. Two cases return early, no USB line at all and no controller found, so the advice
// further down need not deal with them.
std::string usb_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    bool found = false;
    std::string state = "Unknown", overall = "\u2705 Working";
    long long hubs = 0;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (s.starts_with("[") && has(s, "USB:")) {
            found = true;
            if (s.starts_with("[OK]")) {
                state = "OK";
                overall = "\u2705 Working";
            } else if (s.starts_with("[ERROR]")) {
                state = "Error";
                overall = "\U0001F534 Error";
            } else if (s.starts_with("[WARN]") && probe::upper(after_last(s, "USB:")) == "NOT FOUND") {
                // overall is left alone since this state returns early with its own status row.
                // The text must be exactly "Not Found", in any letter case; a longer warning goes
                // to the next branch.
                state = "Not Found";
            } else if (s.starts_with("[WARN]")) {
                state = "Warning";
                overall = WARNING;
            }
        } else if (line.indented() && !s.empty() && has(s, "Found") && has(s, "USB hub")) {
            // The test above also lets through lines that lack "working"; they yield no number and
            // hubs stays as it was. "Found 3 working USB hubs" gives 3.
            if (const auto n = digits_between(s, "Found ", " working USB hub")) hubs = *n;
        }
    }
    if (!found) {
        return result_heading() + row("\U0001F50C USB Status", 10, "Not Detected") + row(STATUS, 15, "\u274c Not Available") +
               recommendations("\U0001F4BB No USB status detected. Check USB controllers and drivers.");
    }
    if (state == "Not Found") {
        // a machine without a USB controller (a virtual one, say): nothing to repair
        return result_heading() + row("\U0001F50C USB Status", 10, "Not Found") +
               row(STATUS, 15, "\u2139\ufe0f Not Present") +
               recommendations(
                   "\u2139\ufe0f No USB controller found on this machine.<br>\U0001F527 If it has USB ports, "
                   "check that the USB controller is enabled in the firmware settings.");
    }
    std::vector<std::string> advice;
    const auto upper_state = probe::upper(state);
    if (upper_state == "OK" && hubs > 0) {
        advice.push_back(fmt::format("\u2705 USB system is functioning properly with {} working hub{}.", hubs, plural(hubs)));
        advice.push_back(hubs >= 4 ? "\u2139\ufe0f Good USB hub availability for multiple devices."
                                   : "\u2139\ufe0f Basic USB functionality available.");
    } else if (upper_state == "OK") {
        advice.push_back("\u2705 USB system is functioning properly.");
    } else if (upper_state == "WARNING") {
        advice.push_back("\u26a0\ufe0f USB hubs detected but may have issues. Check device connections.");
        advice.push_back("\U0001F527 Try reconnecting USB devices or updating USB drivers.");
    } else if (upper_state == "ERROR") {
        advice.push_back("\u274c USB system has issues. Check USB controllers and drivers.");
        advice.push_back(
            platform::host().os() == platform::OsKind::Linux
                ? "\U0001F527 Look for USB controller errors with `dmesg | grep -i usb` and list the devices "
                  "with `lsusb -t`."
                : "\U0001F527 Update USB drivers or check Device Manager for USB controller errors.");
    }
    // A count of 0 is shown as "Unknown" because hubs also stays 0 when no count line was read.
    return result_heading() + row("\U0001F50C USB Status", 10, state) +
           row("\U0001F522 USB Hubs Found", 6, hubs > 0 ? std::to_string(hubs) : std::string("Unknown")) +
           row(STATUS, 15, overall) + recommendations(joined(advice));
}

}  // namespace pexlo::components::summary
