/*
 * Turns a probe's captured text into a Result and Recommendations fragment by matching words in
 * its lines. format_diagnostic_output drives it: it normalises the text, splits it into lines,
 * sets aside the items that were not checked and hands the rest to the reader in the component's
 * catalogue row. A reader scans the lines into strings that start as "Unknown", derives a number
 * where it needs one, then picks status and advice from the first branch that fits. The readers
 * share no state. Escaping happens once, in normalise, so readers insert pieces of the text as
 * they are.
 */
#include "diagnostics/components/summaries.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <fmt/format.h>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/summary_text.h"
#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::components {
namespace summary {

namespace {

// The run of digits right before the sign: "5" of "76.5".
std::string digit_run(const std::string& number) {
    const auto dot = number.rfind('.');
    return dot == std::string::npos ? number : number.substr(dot + 1);
}

}  // namespace

// A line naming the power adapter is handled first and so never supplies the level, even if it
// holds a percentage. Within it the words are tried before the check and cross marks, which count
// only when no known word is present. Later lines overwrite what earlier ones gave.
std::string hardware_summary(const std::vector<Line>& lines, const std::string& text) {
    std::string adapter = "Unknown", level = "Unknown";
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "Power Adapter")) {
            if (has(s, "Not Detected") || has(s, "Not Present")) adapter = "Not Present";
            else if (has(s, "On Battery")) adapter = "On Battery";
            else if (has(s, "Connected") || has(s, "AC Power") || has(s, "Plugged") || has(s, "Charging"))
                adapter = "Plugged In";
            else if (has(s, "\u2713")) adapter = "Plugged In";
            else if (has(s, "\u2717")) adapter = "On Battery";
        } else if (has(s, "Battery Level") || (has(s, "Battery") && has(s, "%"))) {
            // With a colon, all that follows the last one becomes the level, so "Battery Level:
            // 80%" gives "80%". The number before the percent sign is looked for only in a line
            // without a colon.
            if (has(s, ":")) level = after_last(s, ":");
            else if (const auto percent = number_before(s, "%")) level = digit_run(*percent) + "%";
        }
    }
    if (adapter == "Unknown" || level == "Unknown") {
        const auto lowered = probe::lower(text);
        if (has(lowered, "charging") || has(lowered, "plugged") || has(lowered, "connected")) adapter = "Plugged In";
        else if (has(lowered, "on battery")) adapter = "On Battery";
    }
    // Reached only when no line gave a level. The true argument makes number_before return the
    // last percentage in the whole text instead of the first.
    if (level == "Unknown") {
        if (const auto percent = number_before(text, "%", true)) level = digit_run(*percent) + "%";
    }
    // Cuts the level at its percent sign before parsing, so "80%" gives 80. Without a sign, find
    // returns npos and substr keeps the whole string.
    long long p = 0;
    if (level != "Unknown") p = whole_number(std::string_view(level).substr(0, level.find('%'))).value_or(0);

    std::string status = OK, advice;
    // The charge is judged only while the machine runs on battery: 19 is critical, 20 to 59 is a
    // warning, and 60 or more keeps the OK status. With the adapter plugged in the status stays OK
    // at any level.
    if (adapter == "On Battery" && p < 20) {
        status = CRITICAL;
        advice = "\u26a1 Battery is critically low! Please plug in the power adapter immediately.";
    } else if (adapter == "On Battery" && p < 60) {
        status = WARNING;
        advice = "\u26a1 Consider plugging in the power adapter to avoid battery drain.";
    } else if (adapter == "On Battery") {
        advice = "\U0001F50B Battery level is good. You can continue using on battery power.";
    } else if (adapter == "Plugged In") {
        advice = "\u26a1 Power adapter is connected. Battery is charging/maintaining charge.";
    } else if (adapter == "Not Present") {
        // No battery: a desktop on mains power, with nothing to judge.
        status = "\u2139\ufe0f Not Present";
        advice = "\U0001F5A5\ufe0f No battery reported - this appears to be a desktop system running on mains power.";
    } else {
        // Nothing in the text tells the adapter's state: no verdict.
        status = "\u2753 Unknown";
        advice = "\U0001F527 The power adapter's state could not be determined.";
    }
    return result_heading() + row("\U0001F50C Power Adapter", 2, adapter) + row("\U0001F50B Battery Level", 2, level) +
           row(STATUS, 9, status) + recommendations(advice);
}

// Reads two kinds of line: the one with "Memory:" for the status word and the one with "Used:" for
// the figures. The "Memory:" test comes first, so a line holding both gives only the word.
std::string performance_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    std::string total = "Unknown", available = "Unknown", usage = "Unknown", word = "Unknown";
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "Memory:")) {
            word = after_last(s, ":");
        } else if (has(s, "Used:") && has(s, "GB") && has(s, "/") && has(s, "(") && has(s, "%")) {
            // For "Used: 8.0GB / 16.0GB (50%)", removing the label leaves "8.0GB / 16.0GB (50%)".
            // The part after the slash then gives "16.0GB" as total and "50%" as usage.
            std::string rest = s;
            for (auto at = rest.find("Used:"); at != std::string::npos; at = rest.find("Used:")) rest.erase(at, 5);
            rest = strip(rest);
            const auto slash = rest.find('/');
            const std::string right = rest.substr(slash + 1);
            // The bracket is searched only to the right of the slash. If it stands before the
            // slash, open is npos: total takes everything after the slash and usage keeps its
            // earlier value.
            const auto open = right.find('(');
            total = strip(right.substr(0, open));
            if (open != std::string::npos) {
                const auto inside = right.substr(open + 1);
                usage = strip(inside.substr(0, inside.find(')')));
            }
        }
    }
    long long u = 0;
    if (total != "Unknown" && usage != "Unknown") {
        auto gb = total;
        for (auto at = gb.find("GB"); at != std::string::npos; at = gb.find("GB")) gb.erase(at, 2);
        auto percent = usage;
        percent.erase(std::remove(percent.begin(), percent.end(), '%'), percent.end());
        const auto t = decimal_number(gb);
        const auto used = decimal_number(percent);
        // Available memory is worked out from the total and the percentage, not from the used
        // figure: 16.0 GB at 50% gives 16 * (100 - 50) / 100, shown as "8.0GB". It stays "Unknown"
        // unless both numbers parse.
        if (t && used) available = fmt::format("{:.1f}GB", *t * (100 - *used) / 100);
    }
    if (usage != "Unknown") {
        auto percent = usage;
        percent.erase(std::remove(percent.begin(), percent.end(), '%'), percent.end());
        // Truncation, not rounding, decides the borderline cases: 90.9% becomes 90, which is not
        // above 90 and so counts as high rather than critical.
        if (const auto value = decimal_number(percent)) u = static_cast<long long>(std::trunc(*value));
    }
    std::string status = OK, advice = "\U0001F4BE Memory diagnostic completed successfully.";
    const auto upper_word = probe::upper(word);
    // A measured percentage outranks the status word. The word is consulted only when u is 0, that
    // is when no usage was read or it truncates to zero, as 0.4% does.
    if (u > 90) {
        status = CRITICAL;
        advice = "\u26a0\ufe0f Memory usage is critically high! Close unnecessary applications or consider adding more RAM.";
    } else if (u > 75) {
        status = WARNING;
        advice = "\U0001F4BE Memory usage is high. Consider closing some applications to free up memory.";
    } else if (u > 0) {
        advice = "\U0001F4BE Memory usage is within normal range. System performance should be good.";
    } else if (upper_word == "WARNING" || upper_word == "CRITICAL" || upper_word == "HIGH") {
        status = WARNING;
        advice = "\U0001F4BE Memory diagnostic detected potential issues. Consider checking for memory problems.";
    }
    return result_heading() + row("\U0001F4BE Total Memory", 4, total) + row("\U0001F193 Available Memory", 1, available) +
           row("\U0001F4CA Memory Usage", 4, usage) + row(STATUS, 11, status) + recommendations(advice);
}

// The state is taken after the last colon, but network and signal after the first, so that a
// network name with a colon in it stays whole: "Network: cafe:5G" gives "cafe:5G".
std::string wifi_summary(const std::vector<Line>& lines, const std::string& text) {
    std::string state = "Unknown", network = "Unknown", signal = "Unknown";
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "WiFi:")) state = after_last(s, ":");
        else if (has(s, "Network:")) network = after_first(s, ":");
        else if (has(s, "Signal:")) signal = after_first(s, ":");
    }
    auto quality_text = signal;
    quality_text.erase(std::remove(quality_text.begin(), quality_text.end(), '%'), quality_text.end());
    // Only a signal given in percent is graded. Any other form, or a number that does not parse,
    // becomes 0, and a connected adapter then gets the plain "connected and working" advice
    // instead of a quality grade.
    const long long q = has(signal, "%") ? whole_number(quality_text).value_or(0) : 0;
    const auto upper_state = probe::upper(state);
    std::string status, advice;
    if (upper_state == "CONNECTED") {
        // The thresholds run downwards, so each branch needs only its lower bound: 70 is
        // excellent, 69 is good, 49 is fair and 29 is poor. Reordering them would let a lower
        // bound catch the stronger signals.
        if (q >= 70) {
            status = "\u2705 Excellent";
            advice = "\U0001F4F6 Wi-Fi connection is strong. Excellent signal quality.";
        } else if (q >= 50) {
            status = "\u2705 Good";
            advice = "\U0001F4F6 Wi-Fi connection is good. Signal quality is adequate.";
        } else if (q >= 30) {
            status = "\u26a0\ufe0f Fair";
            advice = "\U0001F4F6 Wi-Fi signal is weak. Consider moving closer to the router.";
        } else if (q > 0) {
            status = "\u26a0\ufe0f Poor";
            advice = "\U0001F4F6 Wi-Fi signal is very weak. Move closer to router or check for interference.";
        } else {
            status = OK;
            advice = "\U0001F4F6 Wi-Fi is connected and working.";
        }
    } else if (upper_state == "DISCONNECTED") {
        status = "\u26a0\ufe0f Disconnected";
        advice = "\U0001F4F6 Connect to a wireless network to access the internet.";
    } else if (upper_state == "NOT AVAILABLE") {
        status = "\U0001F534 Not Available";
        advice = "\U0001F527 Wi-Fi adapter not found. Check device drivers and hardware.";
    } else if (upper_state == "NOT FOUND") {
        // The probe looked for Wi-Fi hardware and found none: a machine on a cable may simply lack it.
        status = "\u26a0\ufe0f Not Found";
        // The advice follows the probe's own text: lspci, lsusb and dmesg are Linux commands, so
        // they are suggested only when the text mentions the sysfs network directory.
        advice = has(text, "/sys/class/net")
                     ? "\U0001F527 No Wi-Fi adapter found. Connect by cable, or look for an adapter without a driver "
                       "with lspci, lsusb and dmesg."
                     : "\U0001F527 No Wi-Fi adapter found. Check device drivers and hardware.";
    } else if (upper_state == "ERROR") {
        status = "\U0001F534 Error";
        advice = "\U0001F527 Unable to check Wi-Fi status. Check Wi-Fi adapter and drivers.";
    } else {
        status = "\u2753 Unknown";
        advice = "\U0001F527 Wi-Fi status could not be determined.";
    }
    return result_heading() + row("\U0001F4F6 Wi-Fi Status", 4, state) + row("\U0001F310 Network Name", 4, network) +
           row("\U0001F4E1 Signal Strength", 1, signal) + row(STATUS, 10, status) + recommendations(advice);
}

// The state word selects the verdict. The device count is only displayed and has no effect on the
// status.
std::string bluetooth_summary(const std::vector<Line>& lines, const std::string& text) {
    std::string state = "Unknown", count = "Unknown";
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "Bluetooth:")) {
            state = after_last(s, ":");
        } else if (has(s, "Found") && has(s, "device")) {
            // The digits must stand directly between "Found " and " device": "Found 3 devices"
            // gives "3 device(s)", while "Found 3 paired devices" does not match and leaves the
            // count as it was.
            if (const auto n = digits_between(s, "Found ", " device")) count = fmt::format("{} device(s)", *n);
        }
    }
    const auto upper_state = probe::upper(state);
    // These defaults remain for a state word that none of the branches below knows, so a new word
    // from the probe shows up as unknown rather than as healthy.
    std::string status = "\u2753 Unknown", advice = "\U0001F527 Bluetooth status could not be determined.";
    if (upper_state == "OK") {
        status = OK;
        advice = "\U0001F535 Bluetooth is working properly. You can connect Bluetooth devices.";
    } else if (upper_state == "ERROR") {
        status = "\U0001F534 Error";
        advice = "\U0001F527 Bluetooth devices found but not working. Check device drivers and restart Bluetooth service.";
    } else if (upper_state == "WARNING") {
        // The adapter is there, its radio switched off.
        status = "\u26a0\ufe0f Switched off";
        advice = has(text, "rfkill")
                     ? "\U0001F535 Bluetooth is switched off. Turn it on in the system settings, or run 'rfkill unblock "
                       "bluetooth'."
                     : "\U0001F535 Bluetooth is switched off. Turn it on in the system settings.";
    } else if (upper_state == "NOT FOUND") {
        status = "\U0001F534 Not Found";
        advice = "\U0001F527 No Bluetooth hardware detected. Check if your device has Bluetooth capability or if drivers "
                 "are installed.";
    } else if (upper_state == "UNKNOWN") {
        // Also reached when the text has no Bluetooth line at all, because state starts as
        // "Unknown". Only the advice changes here; the status keeps its default.
        advice = "\U0001F527 Unable to determine Bluetooth status. WMI service may be unavailable.";
    }
    return result_heading() + row("\U0001F535 Bluetooth Status", 1, state) + row("\U0001F4F1 Devices Found", 4, count) +
           row(STATUS, 11, status) + recommendations(advice);
}

// Gathers the charge and, where reported, the battery's health from separate lines, then lets the
// health adjust the verdict that the charge gave. Without a battery it returns early with a
// shorter result.
std::string battery_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    bool found = false, charging = false;
    std::string level = "Unknown", state = "Unknown";
    // The capacity against design, where the check reports it (Linux).
    std::string health, capacity;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        // The mark is required so that only a status line can set the state or prove that a
        // battery exists; other lines mentioning "Battery:" are ignored. "Battery Health:" does
        // not contain "Battery:", so it reaches its own branch.
        if (has(s, "Battery:") && line.marked()) {
            found = true;
            state = after_last(s, "Battery:");
        } else if (has(s, "Battery Health:") && line.marked()) {
            health = after_last(s, "Battery Health:");
        } else if (line.indented() && has(s, "% of design capacity")) {
            if (const auto n = number_before(s, "% of design capacity")) capacity = *n + "%";
        } else if (line.indented() && has(s, "Level:") && has(s, "%")) {
            // For "Level: 80% (Charging)" the value is "80% (Charging)". Cutting at the percent
            // sign gives the level "80%", and the bracketed word sets the charging flag.
            const auto value = after_last(s, "Level:");
            level = strip(value.substr(0, value.find('%'))) + "%";
            if (has(value, "(Charging)")) charging = true;
        }
    }
    if (!found || state == "Not Detected" || state == "Not Present") {
        return result_heading() + row("\U0001F50B Battery Status", 3, "Not Present") +
               row(STATUS, 12, "\u2139\ufe0f Not Present") +
               recommendations("\U0001F4BB This appears to be a desktop system with no battery.");
    }
    const long long n = whole_number(std::string_view(level).substr(0, level.find('%'))).value_or(0);
    const auto upper_state = probe::upper(state);
    std::string status, advice;
    // The probe's word and the number each suffice, and the worse verdict is tested first: a state
    // of "Critical" at 80% is still critical. By number alone, 19 is critical, 49 is low and 50 is
    // healthy.
    if (upper_state == "CRITICAL" || n < 20) {
        status = CRITICAL;
        advice = "\u26a1 Battery level is critically low! Charge immediately to prevent data loss.";
    } else if (upper_state == "LOW" || n < 50) {
        status = "\u26a0\ufe0f Low";
        advice = "\U0001F50B Battery level is low. Consider charging soon.";
    } else {
        status = "\u2705 Healthy";
        advice = "\u2705 Battery level is good. You can continue using on battery power.";
    }
    // Stays empty when the text reports no health, so the row drops out of the result and the
    // charge alone decides the status.
    std::string health_row;
    if (!health.empty()) {
        const auto upper_health = probe::upper(health);
        const auto of_design = capacity.empty() ? std::string("less than its design capacity")
                                                : capacity + " of its design capacity";
        health_row = row("\U0001FA7A Battery Health", 3,
                         capacity.empty() ? health : health + " (" + capacity + " of design)");
        // A worn-out battery replaces whatever status the charge gave, while a degraded one
        // replaces only "Healthy", so that a low or critical charge stays visible. The health text
        // is appended to the charge advice in each case and never replaces it.
        if (upper_health == "WORN OUT") {
            status = "\U0001F534 Worn Out";
            advice += "<br>\U0001F50B The battery holds only " + of_design + ". Replace the battery.";
        } else if (upper_health == "DEGRADED") {
            if (status == "\u2705 Healthy") status = "\u26a0\ufe0f Degraded";
            advice += "<br>\U0001F50B The battery holds " + of_design +
                      ". Plan a replacement when its running time no longer suffices.";
        } else if (upper_health == "GOOD") {
            advice += "<br>\u2705 Battery capacity is good (" +
                      (capacity.empty() ? health : capacity + " of design") + ").";
        }
    }
    return result_heading() + row("\U0001F50B Battery Level", 3, level + (charging ? " (Charging)" : "")) +
           row("\U0001F50B Battery Status", 3, state) + health_row + row(STATUS, 12, status) +
           row("\u26a1 Charging", 9, charging ? "Yes" : "No") + recommendations(advice);
}

namespace {

// The status lines of probes that could not run, each with its recommendation ("→ ..." under it).
struct UncheckedLine {
    // The item is the text before ": Not checked" without its leading mark. The reason is empty
    // when the line gives none, and the advice stays empty unless an arrow line follows in the
    // same block.
    std::string item, reason, advice;
};

// Accepts the bracketed words as well as the symbols, since normalise leaves the symbols in place
// for components that keep their marks. An indented line never counts, whatever it starts with.
bool is_status_line(const Line& line) {
    const auto& s = line.stripped;
    return !line.indented() && (line.marked() || s.starts_with("\u2713") || s.starts_with("\u26a0") ||
                                s.starts_with("\u2717") || s.starts_with("\u2298"));
}

// Splits off the not-checked blocks (status line and its indented lines); the rest is returned as text.
std::string split_unchecked(const std::vector<Line>& lines, std::vector<UncheckedLine>& unchecked, int& checked) {
    // Walks the lines with one flag, skipping, which is true while inside a not-checked block. The
    // count in checked covers only the other status lines; plain text does not raise it.
    std::string rest;
    bool skipping = false;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (is_status_line(line)) {
            // For "[NOT CHECKED] Battery: Not checked: no access", the item becomes "Battery" and
            // the reason "no access". The reason is searched from this position on, so earlier
            // text in the line cannot affect it.
            const auto at = s.find(": Not checked");
            skipping = at != std::string::npos;
            if (skipping) {
                auto item = s.substr(0, at);
                for (const auto marker : {"[NOT CHECKED]", "\u2298"}) {
                    if (item.starts_with(marker)) item = strip(std::string_view(item).substr(std::string_view(marker).size()));
                }
                unchecked.push_back({item, after_first(std::string_view(s).substr(at), "Not checked:"), ""});
                continue;
            }
            ++checked;
        } else if (skipping && (line.indented() || s.empty())) {
            // The arrow takes three bytes in UTF-8, hence the offset of 3. The flag is set only
            // just before an entry is pushed, so back() has an element here. If a block has
            // several arrow lines, the last one wins.
            if (s.starts_with("\u2192")) unchecked.back().advice = strip(std::string_view(s).substr(3));
            continue;
        } else {
            // An unindented line with text ends the block and is kept. Blank lines do not end it,
            // so indented lines after a blank one are still dropped.
            skipping = false;
        }
        if (!rest.empty()) rest.push_back('\n');
        rest += line.raw;
    }
    return rest;
}

std::string unchecked_section(const std::vector<UncheckedLine>& unchecked) {
    std::vector<std::string> items;
    for (const auto& u : unchecked) {
        items.push_back(fmt::format("{}: {}", u.item, not_checked_text(u.reason.empty() ? "Not checked" : "Not checked: " + u.reason)));
    }
    return joined(items) + "<br>\n";
}

// Several items often need the same remedy, so equal texts appear once, in order of first
// appearance. A full stop is added to the probe's advice, which is expected to come without one.
std::string unchecked_advice(const std::vector<UncheckedLine>& unchecked) {
    std::vector<std::string> advice;
    for (const auto& u : unchecked) {
        const auto text = "\U0001F527 " + (u.advice.empty() ? std::string("Run as Administrator and scan again.") : u.advice + ".");
        if (std::find(advice.begin(), advice.end(), text) == advice.end()) advice.push_back(text);
    }
    return joined(advice);
}

// A summary of what was checked, while other items were not: a healthy overall status would claim more
// than was seen, so it becomes "Partly checked"; warnings and faults stay.
std::string partly_checked(std::string fragment) {
    // Depends on the exact layout that row() writes: label, padding entities, ": ", value, line
    // break tag. If that layout changes, the checks below fail and the fragment comes back
    // unaltered, healthy status included.
    const auto at = fragment.find(STATUS);
    if (at == std::string::npos) return fragment;
    auto begin = at + STATUS.size();
    while (fragment.compare(begin, 6, "&nbsp;") == 0) begin += 6;
    if (fragment.compare(begin, 2, ": ") != 0) return fragment;
    begin += 2;
    const auto end = fragment.find("<br>", begin);
    // A healthy status is recognised by its leading check mark, so a new healthy status must start
    // with the same symbol to be downgraded.
    if (end == std::string::npos || fragment.compare(begin, 3, "\u2705") != 0) return fragment;
    return fragment.replace(begin, end - begin, not_checked_text("Partly checked"));
}

// Shows the text itself with line breaks turned into tags. It must receive normalised text,
// because it does no escaping of its own.
std::string fallback(const std::string& normalised, std::string_view advice) {
    auto text = strip(normalised);
    std::string broken;
    for (const char c : text) {
        if (c == '\n') broken += "<br>";
        else broken.push_back(c);
    }
    return result_heading() + broken + "<br>\n" + recommendations(advice);
}

}  // namespace
}  // namespace summary

std::string format_diagnostic_output(std::string_view component_type, std::string_view raw_output) {
    using namespace summary;
    const auto* row = find_component_by_key(component_type);
    const auto read = row != nullptr ? row->summary : nullptr;
    // An unknown key leaves both row and read null, and testing read first keeps row from being
    // dereferenced. The text is built before the try block because the handler needs it too.
    const auto text = normalise(raw_output, read != nullptr && row->summary_keeps_marks);
    try {
        const auto lines = lines_of(text);
        // A probe that could not run gives no verdict: those items are listed as not checked, and the
        // component's own summary reads only what was checked.
        std::vector<UncheckedLine> unchecked;
        int checked = 0;
        const auto rest = split_unchecked(lines, unchecked, checked);
        // With no checked status line there is nothing to judge, so the component's reader is not
        // called and the not-checked items make up the whole result. The call to summary::row is
        // qualified because the local variable row hides the function.
        if (!unchecked.empty() && checked == 0) {
            return result_heading() + unchecked_section(unchecked) + summary::row(STATUS, 1, not_checked_text("Not checked")) +
                   recommendations(unchecked_advice(unchecked));
        }
        // The reader gets only the remaining lines, so words in a skipped block cannot sway its
        // verdict. Its fragment ends in advice without a line break, hence the breaks before the
        // added section. A component without a reader goes on to the fallback with its full text.
        if (!unchecked.empty() && read != nullptr) {
            return partly_checked(read(lines_of(rest), rest)) + "<br>\n<br>\n<b>\u2298 Not checked</b><br>\n" +
                   unchecked_section(unchecked) + unchecked_advice(unchecked);
        }
        if (read != nullptr) return read(lines, text);
        return fallback(text, "\u2705 Diagnostic completed. Review the results above.");
    } catch (...) {
        return fallback(text, "\u26a0\ufe0f Unable to parse diagnostic output. Raw output displayed above.");
    }
}

}  // namespace pexlo::components
