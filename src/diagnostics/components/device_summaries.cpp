// The result summaries of the device checks: disks, keyboard, touchpad and mouse, wired adapters,
// audio and webcam.
#include <algorithm>

#include <fmt/format.h>

#include "diagnostics/components/summary_text.h"
#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::components::summary {
namespace {


// Accepts the bracketed tags only at the very start of the line; callers test the symbol markers
// separately.
bool starts_marked(std::string_view s) {
    return s.starts_with("[OK]") || s.starts_with("[WARN]") || s.starts_with("[ERROR]");
}

}  // namespace

// Reads the report as a small state machine: a drive line opens a drive, and the first fitting
// detail line below it supplies name and size and closes it again. The worst status among the
// listed drives then decides the overall result and the advice.
std::string disk_summary(const std::vector<Line>& lines, const std::string& text) {
    struct Drive {
        bool ssd;
        std::string status, name = "Unknown", size = "Unknown";
    };
    // Drives are addressed by index because push_back may move the elements, which would leave a
    // pointer dangling.
    std::vector<Drive> drives;
    std::optional<std::size_t> current;  // index into drives, or a drive that was not listed
    Drive unlisted{};
    // At most one of current and current_unlisted is set at a time; with neither set, detail lines
    // are ignored.
    bool current_unlisted = false;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if ((has(s, "HDD Drive:") || has(s, "SSD Drive:")) &&
            (starts_marked(s) || has(s, "\u2713") || has(s, "\u26a0") || has(s, "\u2717"))) {
            // A line that does not say HDD Drive: must have matched SSD Drive:, so the one test
            // settles the kind.
            Drive drive{!has(s, "HDD Drive:"), after_last(s, "Drive:")};
            const auto upper_status = probe::upper(drive.status);
            // An absent drive is not counted, but it still becomes the open one. Its detail line
            // then lands in unlisted, which is not reported, instead of overwriting the name of
            // the drive before it.
            if (upper_status.starts_with("NOT FOUND") || upper_status.starts_with("NOT PRESENT")) {
                unlisted = drive;
                current_unlisted = true;
                current.reset();
            } else {
                drives.push_back(drive);
                current = drives.size() - 1;
                current_unlisted = false;
            }
        } else if ((current || current_unlisted) && line.indented() && has(line.raw, " - ") && has(line.raw, "GB")) {
            // These lines may also contain a dash and a size. Skipping them leaves the drive open
            // for the line that really names it.
            if (has(s, "Serial:") || has(s, "Firmware:") || has(s, "Interface:") || has(s, "Partition")) continue;
            std::vector<std::string> parts;
            std::size_t begin = 0;
            // Splits at each " - " and steps over its three characters: "Model X - 500 GB - NVMe"
            // gives "Model X", "500 GB" and "NVMe", of which the first two are used.
            for (auto at = s.find(" - "); at != std::string::npos; at = s.find(" - ", begin)) {
                parts.push_back(s.substr(begin, at - begin));
                begin = at + 3;
            }
            parts.push_back(s.substr(begin));
            // The dash was looked for in the raw line but the split works on the stripped one, so
            // a separator that relied on leading blanks can vanish and leave a single part. The
            // drive then stays open.
            if (parts.size() >= 2) {
                auto& drive = current ? drives[*current] : unlisted;
                drive.name = strip(parts[0]);
                drive.size = strip(parts[1]);
                // Closing the drive makes the first fitting line win; later lines with a dash and
                // a size cannot rename it.
                current.reset();
                current_unlisted = false;
            }
        }
    }
    // With no drive listed, the words "Not Found" anywhere in the report separate a confirmed
    // absence from a check that could not tell.
    if (drives.empty()) {
        if (has(text, "Not Found")) {
            return result_heading() + row("\U0001F4BE Storage Status", 2, "Not Found") + row(STATUS, 10, "\U0001F534 Not Found") +
                   recommendations("\U0001F527 No storage devices detected. Check hardware connections and drivers.");
        }
        return result_heading() + row("\U0001F4BE Storage Status", 2, "Unknown") + row(STATUS, 10, "\u2753 Unknown") +
               recommendations("\U0001F527 Unable to detect storage devices. Check system permissions.");
    }
    const auto any = [&](auto predicate) { return std::any_of(drives.begin(), drives.end(), predicate); };
    std::string status, advice;
    // The wanted status must be given in upper case, since the drive's own status is upper-cased
    // before the comparison.
    const auto names_of = [&](std::string_view wanted) {
        std::vector<std::string> names;
        for (const auto& d : drives) {
            if (probe::upper(d.status) == wanted) names.push_back(d.name);
        }
        return joined(names, ", ");
    };
    // The branches run from worst to best and the first match wins, so one critical drive next to
    // a warning one gives Critical.
    if (any([](const Drive& d) { return probe::upper(d.status) == "CRITICAL"; })) {
        status = "\U0001F534 Critical";
        advice = "\U0001F6A8 Critical disk issues detected! Backup data immediately and replace drive.";
        // With a single drive there is nothing to tell apart, so the names are added only from two
        // drives on.
        if (drives.size() > 1) advice += " Affected: " + names_of("CRITICAL") + ".";
    } else if (any([](const Drive& d) {
                   const auto u = probe::upper(d.status);
                   return u == "WARNING" || u == "DEGRADED";
               })) {
        status = "\u26a0\ufe0f Warning";
        advice = "\u26a0\ufe0f Some storage devices show warnings. Monitor disk health and consider backup.";
    } else if (any([](const Drive& d) { return probe::upper(d.status) == "UNKNOWN"; })) {
        // A drive that does not report its health is neither healthy nor failing.
        status = "\u2753 Unknown";
        // Critical, warning and degraded drives are already ruled out here; what remains to decide
        // is whether all drives or only some are silent about their health.
        advice = std::all_of(drives.begin(), drives.end(), [](const Drive& d) { return probe::upper(d.status) == "UNKNOWN"; })
                     ? "\U0001F4BE The system does not report the health of these storage devices."
                     : "\U0001F4BE The system does not report the health of some storage devices; the others are "
                       "functioning normally.";
    } else if (!any([](const Drive& d) {
                   // The negated search means that no drive has a status other than HEALTHY or OK;
                   // a single unlisted status word moves the result to the last branch.
                   const auto u = probe::upper(d.status);
                   return u != "HEALTHY" && u != "OK";
               })) {
        status = "\u2705 Healthy";
        advice = "\u2705 All storage devices are healthy and functioning properly.";
    } else {
        status = "\u2705 OK";
        advice = "\U0001F4BE Storage devices are functioning normally.";
    }
    std::vector<std::string> drive_lines;
    long long ssds = 0, hdds = 0;
    for (const auto& d : drives) {
        (d.ssd ? ssds : hdds) += 1;
        // A drive whose detail line never came keeps the name Unknown and is shown by its kind, as
        // "SSD Drive"; a known one appears as "Model X (500 GB)".
        auto shown = d.name == "Unknown" ? std::string(d.ssd ? "SSD" : "HDD") + " Drive" : d.name;
        if (d.size != "Unknown") shown += " (" + d.size + ")";
        drive_lines.push_back(fmt::format("{} {}&nbsp;: {}", d.ssd ? "\U0001F4BD" : "\U0001F4BF", shown, d.status));
    }
    // A kind with no drives is left out: two SSDs and one HDD give "3 (2 SSD, 1 HDD)", two SSDs
    // alone "2 (2 SSD)". The list cannot be empty, because the case without drives has already
    // returned.
    std::vector<std::string> types;
    if (ssds > 0) types.push_back(fmt::format("{} SSD", ssds));
    if (hdds > 0) types.push_back(fmt::format("{} HDD", hdds));
    return result_heading() +
           row("\U0001F4BE Total Drives", 4, fmt::format("{} ({})", drives.size(), joined(types, ", "))) +
           joined(drive_lines) + "<br>\n" + row(STATUS, 10, status) + recommendations(advice);
}

// Takes the state from the marked keyboard line, the count from the "Found ... working device"
// line and the names from the indented lines after the keyboard line. The state alone decides the
// status; the count only refines the wording.
std::string keyboard_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    bool found = false;
    std::string state = "Unknown";
    long long count = 0;
    std::vector<std::string> devices;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "Keyboard:") && line.marked()) {
            found = true;
            state = after_last(s, "Keyboard:");
        } else if (const auto n = has(s, "Found") && has(s, "working device")
                                       ? digits_between(s, "Found ", " working device")
                                       : std::nullopt) {
            // A line without both phrases, or without a number between them, yields nullopt and
            // falls through to the device branch. The number replaces an earlier one rather than
            // adding to it.
            count = *n;
        } else if (found && line.indented() && !s.empty()) {
            // Requiring found first keeps indented lines printed before the keyboard line out of
            // the device list.
            devices.push_back(s);
        }
    }
    if (!found || state == "Not Found") {
        return result_heading() + row("\u2328\ufe0f Keyboard Status", 3, "Not Detected") +
               row(STATUS, 14, "\u274c Not Available") +
               recommendations("\U0001F527 No keyboard devices found. Check connections and drivers.");
    }
    // From here on a keyboard line was seen. States other than OK and ERROR, including the initial
    // Unknown, end in the unclear case.
    const auto upper_state = probe::upper(state);
    std::string status, advice;
    if (upper_state == "OK") {
        status = "\u2705 Working";
        // A count of 0 means that no number was read, so the sentence leaves it out instead of
        // claiming zero devices.
        advice = count > 0 ? fmt::format("\u2705 Keyboard is functioning properly ({} device{} detected).", count, plural(count))
                           : std::string("\u2705 Keyboard is functioning properly.");
    } else if (upper_state == "ERROR") {
        status = "\U0001F534 Error";
        advice = "\u274c Keyboard devices found but not working properly. Check device drivers or connections.";
    } else {
        status = "\u26a0\ufe0f Unknown";
        // The hint depends on the running system, because the kernel's device list exists on Linux
        // while Device Manager belongs to Windows.
        advice = platform::host().os() == platform::OsKind::Linux
                     ? "\U0001F527 Keyboard status unclear. `cat /proc/bus/input/devices` lists the "
                       "keyboards the kernel sees."
                     : "\U0001F527 Keyboard status unclear. Check device manager for issues.";
    }
    return result_heading() + row("\u2328\ufe0f Keyboard Status", 3, state) +
           row("\U0001F522 Devices Found", 6, count > 0 ? std::to_string(count) : std::string("Unknown")) +
           row(STATUS, 14, status) + list_section("Detected Devices", 22, bullet_list(devices, 3)) +
           recommendations(advice);
}

// Handles touchpad and mouse in one pass. Both headings feed a shared total and a shared device
// list, while their states stay separate and are judged one after the other at the end.
std::string touchpad_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    bool touchpad = false, mouse = false;
    std::string touchpad_state = "Unknown", mouse_state = "Unknown";
    long long total = 0;
    std::vector<std::string> devices;
    // The lines under a "Not Found" block say so; they name no device.
    bool absent = false;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (line.marked() && has(s, "Touchpad:")) {
            touchpad = true;
            touchpad_state = after_last(s, "Touchpad:");
            // Set anew by each heading, so it covers only the lines up to the next one: names
            // under a working mouse are still listed after a missing touchpad.
            absent = probe::upper(touchpad_state) == "NOT FOUND";
            // The count may stand on the heading line itself. This branch consumes that line, so
            // the count has to be read here; without one, nothing is added.
            total += digits_between(s, "Found ", " working device").value_or(0);
        } else if (line.marked() && has(s, "Mouse:")) {
            mouse = true;
            mouse_state = after_last(s, "Mouse:");
            absent = probe::upper(mouse_state) == "NOT FOUND";
            total += digits_between(s, "Found ", " working device").value_or(0);
        } else if (const auto n = has(s, "Found") && has(s, "working device")
                                       ? digits_between(s, "Found ", " working device")
                                       : std::nullopt) {
            // Adds up over both kinds: 1 touchpad and 2 mice give a total of 3.
            total += *n;
        } else if ((touchpad || mouse) && !absent && line.indented() && !s.empty()) {
            devices.push_back(s);
        }
    }
    // Applies only when neither heading was printed. A heading that says "Not Found" counts as
    // seen and is dealt with below.
    if (!touchpad && !mouse) {
        return result_heading() + row("\U0001F5B1\ufe0f Mouse Status", 8, "Not Detected") +
               row("\U0001F5B1\ufe0f Touchpad Status", 3, "Not Detected") + row(STATUS, 14, "\u274c Not Available") +
               recommendations("\U0001F4BB No mouse or touchpad detected. Check USB connections or device drivers.");
    }
    std::string overall = "\u2705 Working";
    std::vector<std::string> advice;
    // Both texts serve two cases, a heading that reports "Not Found" and a heading that never
    // appeared.
    const std::string no_touchpad = "\u2139\ufe0f No touchpad detected (normal for desktop systems).";
    const std::string no_mouse = "\u2139\ufe0f No external mouse detected.";
    if (touchpad) {
        const auto u = probe::upper(touchpad_state);
        if (u == "OK") {
            advice.push_back("\u2705 Touchpad is functioning properly.");
        } else if (u == "ERROR") {
            // Nothing below sets the value back to Working, so an error on the touchpad survives a
            // mouse that is fine.
            overall = "\U0001F534 Partial Error";
            advice.push_back("\u274c Touchpad devices found but not working properly. Check device drivers.");
        } else if (u == "NOT FOUND") {
            advice.push_back(no_touchpad);
        }
    } else {
        advice.push_back(no_touchpad);
    }
    if (mouse) {
        const auto u = probe::upper(mouse_state);
        if (u == "OK") {
            advice.push_back("\u2705 Mouse is functioning properly.");
        } else if (u == "ERROR") {
            overall = "\U0001F534 Partial Error";
            advice.push_back("\u274c Mouse devices found but not working properly. Check USB connections or drivers.");
        } else if (u == "NOT FOUND") {
            advice.push_back(no_mouse);
        }
    } else {
        advice.push_back(no_mouse);
    }
    // A missing heading is shown as "Not Found", so the rows read the same whether the report
    // stated the absence or left it out. A total of 0 is shown as Unknown because no count was
    // read.
    return result_heading() + row("\U0001F5B1\ufe0f Mouse Status", 8, mouse ? mouse_state : "Not Found") +
           row("\U0001F5B1\ufe0f Touchpad Status", 3, touchpad ? touchpad_state : "Not Found") +
           row("\U0001F522 Total Devices", 7, total > 0 ? std::to_string(total) : std::string("Unknown")) +
           row(STATUS, 14, overall) + list_section("Detected Devices", 22, bullet_list(devices, 5)) +
           recommendations(joined(advice));
}

// Counts the marked adapter lines by state and derives one overall verdict from the counters. The
// order of the branches matters: a missing port comes first, then any working adapter, then ports
// that are merely idle, then disabled ones, and what is left is an error.
std::string network_summary(const std::vector<Line>& lines, const std::string& text) {
    // The Linux check names its tool in the advice of every adapter that is not working.
    const bool on_linux = has(text, "ip link");
    long long adapters = 0, working = 0, disabled = 0, unused = 0;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        // An adapter reported as "Not Present" is skipped before the counting, so it does not turn
        // an empty machine into one with a faulty adapter.
        if (!line.marked() || !has(s, "Network Adapter:") || has(s, "Not Present")) continue;
        // The total also takes in adapters that fit none of the three counters below, such as an
        // [ERROR] line without "Disabled". The difference shows later that a real fault exists.
        ++adapters;
        if (has(s, "[OK]")) ++working;
        if (has(s, "[ERROR]") && has(s, "Disabled")) ++disabled;
        if (has(s, "[WARN]") && has(s, "Not In Use")) ++unused;
    }
    std::string overall;
    std::vector<std::string> advice;
    // The explicit statement that there is no wired port has to be tested before the plain zero
    // count, which would otherwise report missing hardware or drivers.
    if (adapters == 0 && has(text, "No wired Ethernet adapter present")) {
        overall = "\u2139\ufe0f No wired Ethernet port";
        advice = {"\u2139\ufe0f This PC has no wired Ethernet adapter - it connects over Wi-Fi.",
                  "\U0001F50C For a wired connection, use a USB or Thunderbolt Ethernet adapter."};
    } else if (adapters == 0) {
        overall = "\u274c Not Available";
        advice = {"\U0001F4BB No network adapters detected. Check hardware and drivers."};
    } else if (working > 0) {
        overall = "\u2705 Working";
        advice = {fmt::format("\u2705 {} network adapter{} working properly.", working, plural(working))};
        if (disabled > 0) {
            // The angle brackets around the name are written as entities because the summary is
            // HTML; raw ones would be taken for a tag and disappear from the shown command.
            advice.push_back(fmt::format("\u26a0\ufe0f {} adapter{} disabled - {} if needed.", disabled, plural(disabled),
                                         on_linux ? "bring it up with 'sudo ip link set &lt;name&gt; up'"
                                                  : "enable in Device Manager"));
        }
    } else if (unused > 0 && unused + disabled == adapters) {
        // Reached only if idle and disabled adapters together account for all of them: 1 idle and
        // 1 disabled out of 2 qualify, but with a third, faulty adapter the sum is 2 against 3 and
        // the next branch decides.
        overall = "\u2139\ufe0f Not in use";
        advice = {"\u2139\ufe0f The wired Ethernet port is not in use - this PC is connected over Wi-Fi.",
                  "\U0001F50C Plug in a network cable for a wired connection."};
    } else if (disabled > 0) {
        overall = "\u26a0\ufe0f Disabled";
        advice = {fmt::format("\u26a0\ufe0f All {} network adapter{} are disabled.", disabled, plural(disabled)),
                  on_linux ? "\U0001F527 Bring the adapters up with 'sudo ip link set &lt;name&gt; up' (or 'nmcli device "
                             "connect &lt;name&gt;') to restore connectivity."
                           : "\U0001F527 Enable network adapters in Device Manager to restore connectivity."};
    } else {
        // No adapter works and none is disabled, and at least one is neither idle nor disabled, so
        // driver and hardware are the remaining suspects.
        overall = "\U0001F534 Error";
        advice = {"\u274c Network adapters have errors. Check drivers and hardware.",
                  on_linux ? "\U0001F527 Check the driver's messages with 'dmesg' and the link with 'ip link'."
                           : "\U0001F527 Update network drivers or check Device Manager for issues."};
    }
    return result_heading() + row("\U0001F310 Network Adapters", 5, fmt::format("{} found", adapters)) +
           row("\u2705 Working Adapters", 5, std::to_string(working)) +
           row("\u26a0\ufe0f Disabled Adapters", 4, std::to_string(disabled)) + row(STATUS, 15, overall) +
           recommendations(joined(advice));
}

namespace {

// The Linux report: every sound card an "Audio Device" line, then "Audio System" with the outputs
// counted ("outputs: 4"), or the absence of any output or of any card.
std::string linux_audio_summary(const std::vector<Line>& lines, long long working) {
    // Only the faulty cards are counted here; the working ones come from the caller, which has
    // already counted the [OK] lines.
    long long faulty = 0, outputs = 0;
    bool none = false, no_output = false;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (has(s, "[WARN] Audio Device:") || has(s, "[ERROR] Audio Device:")) ++faulty;
        if (has(s, "Audio System:") && probe::upper(after_last(s, "Audio System:")) == "NOT FOUND")
            none = true;
        // A line that contains "(card " speaks of one sound card. It must not count as the whole
        // machine having no output, since another card may still play.
        if (line.indented() && has(s, "no output (playback) device") && !has(s, "(card ")) no_output = true;
        if (line.indented() && has(s, "outputs: ")) {
            // Cuts the number out before the next comma: "outputs: 4, inputs: 2" leaves "4".
            // Without a comma, find returns npos and substr takes the whole rest; text that is no
            // whole number leaves the count unchanged.
            const auto rest = after_first(s, "outputs: ");
            if (const auto n = whole_number(rest.substr(0, rest.find(',')))) outputs = *n;
        }
    }
    std::string overall;
    std::vector<std::string> advice;
    // No card at all outranks no output, which outranks single faulty cards, so the advice names
    // the broadest cause.
    if (none) {
        overall = "\u2139\ufe0f Not Present";
        advice = {
            "\u2139\ufe0f No sound card found on this machine.",
            "\U0001F527 If it has sound hardware, look for its driver's errors with `dmesg | grep -i snd`."};
    } else if (no_output) {
        overall = "\u26a0\ufe0f No output device";
        // The plural s moves from noun to verb: one card gives "the sound card only records", two
        // give "the sound cards only record".
        advice = {fmt::format("\u26a0\ufe0f No output (playback) device: the sound card{} only record{}.",
                              plural(working + faulty), working + faulty == 1 ? "s" : ""),
                  "\U0001F527 Connect speakers or headphones, or enable the on-board sound in the firmware "
                  "settings; `aplay -l` lists the playback devices."};
    } else if (faulty > 0) {
        overall = "\u26a0\ufe0f Partial Issues";
        advice = {fmt::format("\u2705 {} audio device{} working.", working, plural(working)),
                  fmt::format(
                      "\u26a0\ufe0f {} sound card{} without playback or capture. Look for driver errors with "
                      "`dmesg | grep -i snd`.",
                      faulty, plural(faulty))};
    } else {
        overall = "\u2705 Working";
        advice = {fmt::format("\u2705 {} audio device{} working properly.", working, plural(working)),
                  "\U0001F3B5 Audio system is functioning correctly."};
    }
    // Found is the sum of working and faulty cards, so 2 working and 1 faulty are shown as 3 found
    // and 2 working.
    return result_heading() + fmt::format("\U0001F50A Audio Devices: {} found<br>\n", working + faulty) +
           fmt::format("\u2705 Working: {}<br>\n", working) +
           fmt::format("\U0001F508 Outputs: {}<br>\n", outputs) +
           fmt::format("\U0001F4C8 Status: {}<br>\n", overall) + recommendations(joined(advice));
}

}  // namespace

// Counts the working devices first, because both report forms need that number, then picks the
// Linux or the Windows summary by phrases in the text rather than by asking the running system.
std::string audio_summary(const std::vector<Line>& lines, const std::string& text) {
    long long working = 0;
    bool running = false;
    for (const auto& line : lines) {
        if (has(line.raw, "[OK] Audio Device:")) ++working;
        if (has(line.raw, "Service: Running")) running = true;
    }
    // Windows reports its audio service; Linux has none and counts the outputs instead
    if (has(text, "Audio System: Not Found") || has(text, "outputs: ") ||
        has(text, "no output (playback) device")) {
        // The service flag is not passed on; the Linux summary has a row for outputs in its place.
        return linux_audio_summary(lines, working);
    }
    std::vector<std::string> advice;
    if (working > 0) {
        advice.push_back(fmt::format("\u2705 {} audio devices working properly.", working));
        advice.push_back("\U0001F3B5 Audio system is functioning correctly.");
    } else {
        advice.push_back("\u274c No audio devices detected.");
    }
    // The service line only adds a remark and its own row. The status depends on the working
    // devices alone, so a running service without a device still gives Error.
    if (running) advice.push_back("\U0001F3B5 Windows Audio Service is running.");
    return result_heading() + fmt::format("\U0001F50A Audio Devices: {} found<br>\n", working) +
           fmt::format("\u2705 Working: {}<br>\n", working) +
           fmt::format("\U0001F3B5 Service: {}<br>\n", running ? "Running" : "Unknown") +
           fmt::format("\U0001F4C8 Status: {}<br>\n", working > 0 ? "\u2705 Working" : "\u274c Error") +
           recommendations(joined(advice));
}

// Groups the report into one entry per camera: a marked webcam line opens an entry and the
// indented lines below fill it. Names are settled only after the loop, when all details of an
// entry are known.
std::string webcam_summary(const std::vector<Line>& lines, const std::string& /*text*/) {
    struct Entry {
        std::string name;
        std::vector<std::string> details;
    };
    std::vector<Entry> entries;
    long long working = 0, errors = 0;
    // Points into entries, whose push_back may move the elements. It stays valid because it is set
    // again right after each push_back and nothing else changes the vector.
    Entry* current = nullptr;
    for (const auto& line : lines) {
        const auto& s = line.stripped;
        if (line.marked() && has(s, "Webcam:")) {
            // "Not Found" reports the absence of a camera, not a camera that fails
            if (probe::upper(after_last(s, "Webcam:")) == "NOT FOUND") {
                // Lines below an absence notice belong to no camera; without the reset they would
                // be added to the entry before it.
                current = nullptr;
                continue;
            }
            // A camera with any other marker, such as [WARN], enters the list and the total but
            // neither counter.
            if (has(s, "[OK]")) ++working;
            else if (has(s, "[ERROR]")) ++errors;
            entries.push_back({});
            current = &entries.back();
        } else if (current != nullptr && line.indented() && !s.empty()) {
            // The first line that is not about the connection becomes the name, wherever it
            // stands; a connection line printed before it goes to the details and does not take
            // its place.
            if (current->name.empty() && !s.starts_with("Connection:")) current->name = s;
            else current->details.push_back(s);
        }
    }
    // Covers two cases that the texts below keep apart: no camera was listed, or cameras were
    // listed but none of them is [OK]. From here on working is at least 1.
    if (entries.empty() || working == 0) {
        const bool none = entries.empty();
        return result_heading() + row("\U0001F4F9 Webcam Status", 5, "Not Detected") +
               row("\U0001F4CA Device Count", 6, std::to_string(entries.size())) +
               row(STATUS, 14, none ? "\u274c Not Available" : "\u274c Error") +
               recommendations(none ? "\U0001F4F9 No webcam detected. Check USB connections or device drivers."
                                    : "\U0001F4F9 Webcam devices found but not working properly. Check device drivers or "
                                      "permissions.");
    }
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        // An entry without a name can only hold connection lines, so the first of them identifies
        // the camera; an entry with no lines at all gets the fixed text.
        names.push_back(!entry.name.empty()      ? entry.name
                        : !entry.details.empty() ? entry.details.front()
                                                 : std::string("Unknown Camera"));
    }
    std::string overall = "\u2705 Working";
    std::vector<std::string> advice = {
        fmt::format("\u2705 {} webcam device{} detected and working properly.", working, plural(working))};
    // Only [ERROR] cameras lower the status: 1 working and 1 failing give Partial Issues with a
    // total of 2.
    if (errors > 0) {
        overall = "\u26a0\ufe0f Partial Issues";
        advice.push_back(fmt::format("\u26a0\ufe0f {} webcam device{} found but not working properly.", errors, plural(errors)));
    }
    return result_heading() + row("\U0001F4F9 Webcam Status", 5, "OK") +
           row("\U0001F4CA Total Devices", 5, std::to_string(entries.size())) +
           row("\u2705 Working", 12, std::to_string(working)) + row(STATUS, 14, overall) +
           list_section("Detected Devices", 22, bullet_list(names, 3)) + recommendations(joined(advice));
}

}  // namespace pexlo::components::summary
