// The result summaries, read from what the checks printed on the recorded machines
// (tests/fixtures/component_outputs), and from small changes of those outputs for the edges of a rule.
#include "diagnostics/components/summaries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pexlo::components {
namespace {

// Joins the recorded outputs in the order of the options given. The order matters for rules that
// tell the first block from the last. A missing file fails the test but adds no text, so the
// remaining options are still read.
std::string recorded(const std::string& machine, std::initializer_list<const char*> options) {
    std::string text;
    for (const char* option : options) {
        // Binary mode keeps the line ends as they were recorded, on Windows too.
        std::ifstream in(std::string(PEXLO_FIXTURES_DIR) + "/component_outputs/" + machine + "/option-" + option + ".txt",
                         std::ios::binary);
        EXPECT_TRUE(in) << machine << " option " << option;
        std::stringstream content;
        content << in.rdbuf();
        text += content.str();
    }
    return text;
}

// Changes the first occurrence only. Text that is not found fails the test, so a rewritten fixture
// cannot quietly turn an edge case into the unchanged recording.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // Replacing at npos would throw, so the text is returned as it was and the test goes on to its
    // other checks.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The value of a row: what follows the label, its &nbsp; run and ": ", up to the line break.
std::string value_of(const std::string& fragment, const std::string& label) {
    // Takes the first occurrence, so the label should include its icon: "Status" alone would also
    // be found inside "Keyboard Status".
    const auto at = fragment.find(label);
    if (at == std::string::npos) return "<no row " + label + ">";
    auto begin = at + label.size();
    while (fragment.compare(begin, 6, "&nbsp;") == 0) begin += 6;
    // Anything but padding between the label and the colon means that the label was cut short. The
    // markers in angle brackets cannot be mistaken for a real value, and they show up in the
    // failure message.
    if (fragment.compare(begin, 2, ": ") != 0) return "<no value>";
    begin += 2;
    // Without a line break the count becomes very large and substr stops at the end of the text,
    // so a last row without a break is still read.
    return fragment.substr(begin, fragment.find("<br>", begin) - begin);
}

// Returns everything after the rule under the recommendations heading, up to the end of the
// fragment. A "Not checked" section that follows is therefore part of the compared text.
std::string recommendations_of(const std::string& fragment) {
    const std::string rule = std::string(22, '-') + "<br>\n";
    const auto heading = fragment.find("<b>\U0001F4A1 Recommendations</b>");
    // The search for the rule starts at the heading because an earlier section, such as the
    // detected devices, has the same rule.
    return heading == std::string::npos ? "<none>" : fragment.substr(fragment.find(rule, heading) + rule.size());
}

// The rule under this heading is shorter than the one under the other sections, so both are
// written out in full.
const std::string HEADING = "<b>\U0001F4CA Result</b><br>\n---------------------<br>\n";
// The leading break makes the empty line between the last row and this heading.
const std::string RECOMMENDATIONS = "<br>\n<b>\U0001F4A1 Recommendations</b><br>\n----------------------<br>\n";

TEST(Summaries, LayoutOfAFragment) {
    // Padding lines up the colons: "Power Adapter" and "Battery Level" have 13 characters and get
    // two spaces, "Status" has 6 and gets nine. The recommendation closes the fragment without a
    // line break.
    EXPECT_EQ(format_diagnostic_output("hardware", recorded("win11-notebook-wifi", {"1"})),
              HEADING + "\U0001F50C Power Adapter&nbsp;&nbsp;: Plugged In<br>\n"
                        "\U0001F50B Battery Level&nbsp;&nbsp;: Unknown<br>\n"
                        "\U0001F4C8 Status&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;: \u2705 OK<br>\n" +
                  RECOMMENDATIONS + "\u26a1 Power adapter is connected. Battery is charging/maintaining charge.");
    // The device list stands between the rows and the recommendations, under a heading of its own.
    EXPECT_EQ(format_diagnostic_output("keyboard", recorded("win11-notebook-wifi", {"10"})),
              HEADING + "\u2328\ufe0f Keyboard Status&nbsp;&nbsp;&nbsp;: OK<br>\n"
                        "\U0001F522 Devices Found&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;: 1<br>\n"
                        "\U0001F4C8 Status&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;: \u2705 Working<br>\n"
                        "<br>\n<b>\U0001F50D Detected Devices</b><br>\n----------------------<br>\n"
                        "\u2022 HID Keyboard Device<br>\n" +
                  RECOMMENDATIONS + "\u2705 Keyboard is functioning properly (1 device detected).");
    // unknown keys and texts a rule cannot read show the escaped text itself
    EXPECT_EQ(format_diagnostic_output("bsod", "\u2717 Crash <dump> & more\n  second line \n"),
              HEADING + "[ERROR] Crash &lt;dump&gt; &amp; more<br>  second line<br>\n" + RECOMMENDATIONS +
                  "\u2705 Diagnostic completed. Review the results above.");
    // A single stress-test line without the system block is not enough for the system rule, so it
    // falls back to the raw text and says so.
    EXPECT_EQ(recommendations_of(format_diagnostic_output("system", "CPU Peak during stress: 99%\n")),
              "\u26a0\ufe0f Unable to parse diagnostic output. Raw output displayed above.");
}

TEST(Summaries, RecordedMachines) {
    struct Case {
        const char* machine;
        const char* key;
        // Disk and touchpad take two options each, because their summary covers two separate
        // checks; the outputs are joined in this order.
        std::initializer_list<const char*> options;
        // Only the rows named here are compared, so a case can list just those its rule decides.
        // The recommendations are compared in full.
        std::vector<std::pair<std::string, std::string>> rows;
        std::string recommendations;
    };
    // The icon belongs to the label, which keeps the overall status apart from rows such as "Wi-Fi
    // Status" or "USB Status".
    const std::string status = "\U0001F4C8 Status";
    // Where both machines appear for a key, the pair shows two outcomes of the same rule, for
    // example a working Wi-Fi link on the notebook and no adapter on the desktop.
    const Case cases[] = {
        // a desktop without battery: nothing to judge, and no claim that an adapter is connected
        {"win10-desktop-wired", "hardware", {"1"},
         {{"\U0001F50C Power Adapter", "Not Present"}, {status, "\u2139\ufe0f Not Present"}},
         "\U0001F5A5\ufe0f No battery reported - this appears to be a desktop system running on mains power."},
        {"win11-notebook-wifi", "performance", {"2"},
         {{"\U0001F4BE Total Memory", "32.0GB"}, {"\U0001F193 Available Memory", "17.5GB"},
          {"\U0001F4CA Memory Usage", "45.2%"}, {status, "\u2705 OK"}},
         "\U0001F4BE Memory usage is within normal range. System performance should be good."},
        {"win10-desktop-wired", "performance", {"2"}, {{status, "\U0001F534 Critical"}},
         "\u26a0\ufe0f Memory usage is critically high! Close unnecessary applications or consider adding more RAM."},
        {"win11-notebook-wifi", "wifi", {"3"},
         {{"\U0001F4F6 Wi-Fi Status", "Connected"}, {"\U0001F310 Network Name", "HomeNet"},
          {"\U0001F4E1 Signal Strength", "92%"}, {status, "\u2705 Excellent"}},
         "\U0001F4F6 Wi-Fi connection is strong. Excellent signal quality."},
        {"win10-desktop-wired", "wifi", {"3"}, {{status, "\U0001F534 Not Available"}},
         "\U0001F527 Wi-Fi adapter not found. Check device drivers and hardware."},
        {"win11-notebook-wifi", "bluetooth", {"4"}, {{"\U0001F4F1 Devices Found", "2 device(s)"}, {status, "\u2705 OK"}},
         "\U0001F535 Bluetooth is working properly. You can connect Bluetooth devices."},
        {"win11-notebook-wifi", "battery", {"7"},
         {{"\U0001F50B Battery Level", "85% (Charging)"}, {"\U0001F50B Battery Status", "Excellent"},
          {status, "\u2705 Healthy"}, {"\u26a1 Charging", "Yes"}},
         "\u2705 Battery level is good. You can continue using on battery power."},
        {"win10-desktop-wired", "battery", {"7"},
         {{"\U0001F50B Battery Status", "Not Present"}, {status, "\u2139\ufe0f Not Present"}},
         "\U0001F4BB This appears to be a desktop system with no battery."},
        // several zones: the status of the last, the value of the first
        {"win11-notebook-wifi", "fan", {"8"},
         {{"\U0001F321\ufe0f Temperature", "41.85\u00b0C"}, {"\U0001F300 Cooling System", "OK (2 devices)"},
          {status, "\u26a0\ufe0f Warning"}},
         "\u26a0\ufe0f Temperature is elevated. Check ventilation and clean dust from fans.<br>"
         "\u2705 Cooling system is working properly (2 devices detected)."},
        // the refused temperature is not checked: no healthy overall status, and how to let it run
        {"win10-desktop-wired", "fan", {"8"},
         {{"\U0001F300 Cooling System", "Not Present"},
          {status, "<span style=\"color:#6c757d;\">\u2298 Partly checked</span>"}},
         "\U0001F4BB Modern systems use embedded cooling control.<br>\n<br>\n<b>\u2298 Not checked</b><br>\n"
         "Temperature: <span style=\"color:#6c757d;\">\u2298 Not checked: temperature sensors need administrator "
         "rights</span><br>\n\U0001F527 Right-click and 'Run as Administrator' to access temperatures."},
        {"win11-notebook-wifi", "display", {"13"}, {{"\U0001F5A5\ufe0f Displays Found", "2"}, {status, "\u2705 Working"}},
         "\u2705 All displays are functioning properly.<br>\u2139\ufe0f 2 displays detected - multi-monitor setup working."},
        {"win11-notebook-wifi", "usb", {"14"}, {{"\U0001F522 USB Hubs Found", "2"}, {status, "\u2705 Working"}},
         "\u2705 USB system is functioning properly with 2 working hubs.<br>\u2139\ufe0f Basic USB functionality available."},
        {"win10-desktop-wired", "usb", {"14"}, {{"\U0001F50C USB Status", "Warning"}, {status, "\u26a0\ufe0f Warning"}},
         "\u26a0\ufe0f USB hubs detected but may have issues. Check device connections.<br>"
         "\U0001F527 Try reconnecting USB devices or updating USB drivers."},
        {"win11-notebook-wifi", "disk", {"5", "6"}, {{"\U0001F4BE Total Drives", "2 (1 SSD, 1 HDD)"}, {status, "\u26a0\ufe0f Warning"}},
         "\u26a0\ufe0f Some storage devices show warnings. Monitor disk health and consider backup."},
        // the SSD's "Not Present" line is not a drive; WMI reports no health: unknown, not critical
        {"win10-desktop-wired", "disk", {"5", "6"}, {{"\U0001F4BE Total Drives", "2 (2 HDD)"}, {status, "\u2753 Unknown"}},
         "\U0001F4BE The system does not report the health of these storage devices."},
        {"win11-notebook-wifi", "touchpad", {"11", "12"},
         {{"\U0001F5B1\ufe0f Mouse Status", "OK"}, {"\U0001F5B1\ufe0f Touchpad Status", "OK"},
          {"\U0001F522 Total Devices", "2"}, {status, "\u2705 Working"}},
         "\u2705 Touchpad is functioning properly.<br>\u2705 Mouse is functioning properly."},
        {"win10-desktop-wired", "touchpad", {"11", "12"},
         {{"\U0001F5B1\ufe0f Mouse Status", "OK"}, {"\U0001F5B1\ufe0f Touchpad Status", "Not Found"}, {status, "\u2705 Working"}},
         "\u2139\ufe0f No touchpad detected (normal for desktop systems).<br>\u2705 Mouse is functioning properly."},
        // the unplugged port beside the working Wi-Fi link
        {"win11-notebook-wifi", "network", {"16"},
         {{"\U0001F310 Network Adapters", "1 found"}, {"\u2705 Working Adapters", "0"}, {status, "\u2139\ufe0f Not in use"}},
         "\u2139\ufe0f The wired Ethernet port is not in use - this PC is connected over Wi-Fi.<br>"
         "\U0001F50C Plug in a network cable for a wired connection."},
        {"win10-desktop-wired", "network", {"16"},
         {{"\U0001F310 Network Adapters", "3 found"}, {"\u2705 Working Adapters", "1"},
          {"\u26a0\ufe0f Disabled Adapters", "1"}, {status, "\u2705 Working"}},
         "\u2705 1 network adapter working properly.<br>\u26a0\ufe0f 1 adapter disabled - enable in Device Manager if needed."},
        {"win10-desktop-wired", "webcam", {"18"},
         {{"\U0001F4F9 Webcam Status", "Not Detected"}, {"\U0001F4CA Device Count", "0"}, {status, "\u274c Not Available"}},
         "\U0001F4F9 No webcam detected. Check USB connections or device drivers."},
        {"win11-notebook-wifi", "webcam", {"18"},
         {{"\U0001F4F9 Webcam Status", "OK"}, {"\U0001F4CA Total Devices", "1"}, {"\u2705 Working", "1"}},
         "\u2705 1 webcam device detected and working properly."},
    };
    for (const auto& c : cases) {
        const auto fragment = format_diagnostic_output(c.key, recorded(c.machine, c.options));
        // The trace carries the whole fragment, so a failing row can be judged without running the
        // summary by hand.
        SCOPED_TRACE(std::string(c.machine) + " " + c.key + "\n" + fragment);
        for (const auto& [label, value] : c.rows) EXPECT_EQ(value_of(fragment, label), value) << label;
        EXPECT_EQ(recommendations_of(fragment), c.recommendations);
    }
    // Device names are list entries, not labelled rows, so they are looked for outside the table.
    const auto webcam = format_diagnostic_output("webcam", recorded("win11-notebook-wifi", {"18"}));
    EXPECT_NE(webcam.find("\u2022 Example Integrated Camera<br>\n"), std::string::npos) << webcam;
    const auto audio = format_diagnostic_output("audio", recorded("win11-notebook-wifi", {"17"}));
    // Compared as one run of text, so the order of the four lines is checked as well as their
    // values.
    EXPECT_NE(audio.find("\U0001F50A Audio Devices: 2 found<br>\n\u2705 Working: 2<br>\n\U0001F3B5 Service: Running<br>\n"
                         "\U0001F4C8 Status: \u2705 Working<br>\n"),
              std::string::npos)
        << audio;
    EXPECT_EQ(recommendations_of(audio), "\u2705 2 audio devices working properly.<br>\U0001F3B5 Audio system is functioning "
                                         "correctly.<br>\U0001F3B5 Windows Audio Service is running.");
}

// Looks at the overall status alone, with short handwritten outputs for outcomes that the recorded
// machines do not show.
TEST(Summaries, GoodWarningAndErrorOutcomesOfEveryKey) {
    struct Case {
        const char* key;
        std::string output;
        const char* status;
    };
    // These two shorten the table; each reads a single option of one machine.
    const auto desktop = [](const char* option) { return recorded("win10-desktop-wired", {option}); };
    const auto notebook = [](const char* option) { return recorded("win11-notebook-wifi", {option}); };
    // The same word can lead to different results: "Unknown" is a warning for the keyboard but a
    // plain unknown for Bluetooth, and empty output means not available for the fan, USB, display
    // and touchpad keys. With several blocks the worse one shows through: a critical drive beside
    // an unknown one is critical, and a working webcam beside a failed one gives partial issues.
    const Case cases[] = {
        {"bluetooth", desktop("4"), "\U0001F534 Error"},
        {"bluetooth", "\u2717 Bluetooth: Unknown\n   WMI unavailable\n", "\u2753 Unknown"},
        {"battery", "\u26a0 Battery: Low\n   Level: 35%\n   \u2192 Consider charging soon\n", "\u26a0\ufe0f Low"},
        {"fan", replaced(notebook("8"), "Warm", "Hot"), "\U0001F534 Critical"},
        {"fan", "\u2717 Temperature: Not Available\n   Temperature sensors not accessible\n\n\u26a0 Cooling System: Not "
                "Present\n   Modern systems use embedded cooling control\n",
         "\u2705 OK"},
        {"fan", "", "\u274c Not Available"},
        {"usb", "\u2717 USB: Error\n", "\U0001F534 Error"},
        {"usb", "", "\u274c Not Available"},
        {"display", "", "\u274c Not Available"},
        {"disk", replaced(notebook("6"), "Healthy", "Healthy"), "\u2705 Healthy"},
        {"disk", "\u2717 SSD Drive: Not Found\n   No drive of this type detected\n", "\U0001F534 Not Found"},
        {"disk", "\u26a0 HDD Drive: Not Present\n\u26a0 SSD Drive: Not Present\n", "\u2753 Unknown"},
        {"keyboard", "\u2717 Keyboard: Not Found\n   No devices detected\n", "\u274c Not Available"},
        {"keyboard", "\u2717 Keyboard: Unknown\n   WMI unavailable\n", "\u26a0\ufe0f Unknown"},
        {"touchpad", replaced(notebook("11") + notebook("12"), "\u2713 Mouse: OK", "\u2717 Mouse: Error"),
         "\U0001F534 Partial Error"},
        {"touchpad", "", "\u274c Not Available"},
        {"network", "\u26a0 Network Adapter: Not Present\n   No wired Ethernet adapter present on this system\n",
         "\u2139\ufe0f No wired Ethernet port"},
        {"network", "\u2717 Network Adapter: Disabled\n   NIC - Adapter disabled\n", "\u26a0\ufe0f Disabled"},
        {"network", "Error running diagnostic: boom", "\u274c Not Available"},
        {"audio", "\u2717 Audio Device: Error\n   Speakers - Error\n", "\u274c Error"},
        {"webcam", notebook("18") + "\u2717 Webcam: Error\n   Camera devices found but not working\n",
         "\u26a0\ufe0f Partial Issues"},
        {"webcam", "\u2717 Webcam: Error\n   Camera devices found but not working\n", "\u274c Error"},
        // a failed job tells nothing about the adapter
        {"hardware", "Error running diagnostic: boom", "\u2753 Unknown"},
        {"network", "\u2717 Network Adapter: Disconnected\n   NIC - Cable unplugged\n", "\U0001F534 Error"},
        {"disk", "\u2717 HDD Drive: Critical\n   Bad - 1GB\n\u26a0 HDD Drive: Unknown\n   Reader - 0GB\n", "\U0001F534 Critical"},
    };
    for (const auto& c : cases) {
        const auto fragment = format_diagnostic_output(c.key, c.output);
        // the audio summary writes its status without alignment
        const std::string unaligned = "\U0001F4C8 Status: ";
        // Looks for the form without padding first and reads an aligned row if it is not there.
        const auto at = fragment.find(unaligned);
        // The value runs from the end of the label to the next break, so its length is the
        // position of the break less the start and the length of the label.
        const auto shown = at != std::string::npos
                               ? fragment.substr(at + unaligned.size(), fragment.find("<br>", at) - at - unaligned.size())
                               : value_of(fragment, "\U0001F4C8 Status");
        // The message holds the input and the fragment, since the key alone does not tell several
        // cases of one key apart.
        EXPECT_EQ(shown, c.status) << c.key << "\n" << c.output << "\n" << fragment;
    }
}

TEST(Summaries, MachineTextNeverBecomesMarkup) {
    // The markup sits in the line after the empty one, where the keyboard check lists device
    // names, so it takes the path of a real name into the summary.
    const std::string evil = "\u2713 Keyboard: OK\n   Found 1 working device(s)\n\n   <script>alert(1)</script> & Co keyboard\n";
    const auto keyboard = format_diagnostic_output("keyboard", evil);
    EXPECT_EQ(keyboard.find("<script>"), std::string::npos) << keyboard;
    // Each character is escaped once. If the ampersand were replaced after the angle brackets,
    // "&lt;" would turn into "&amp;lt;" and this search would fail.
    EXPECT_NE(keyboard.find("\u2022 &lt;script&gt;alert(1)&lt;/script&gt; &amp; Co keyboard"), std::string::npos) << keyboard;
    // A key without a rule shows the output itself, a second way for machine text to reach the
    // page, so it has to be escaped there too.
    const auto unknown = format_diagnostic_output("no-such-key", evil);
    EXPECT_EQ(unknown.find("<script>"), std::string::npos) << unknown;
    // an empty output: the key's not-found outcome, never a failure
    EXPECT_EQ(value_of(format_diagnostic_output("keyboard", ""), "\u2328\ufe0f Keyboard Status"), "Not Detected");
    // With neither a key nor any output, the general closing line is still given.
    EXPECT_EQ(recommendations_of(format_diagnostic_output("", "")),
              "\u2705 Diagnostic completed. Review the results above.");
}

TEST(Summaries, ThresholdsOfTheSummariesThemselves) {
    const auto notebook = [](const char* option) { return recorded("win11-notebook-wifi", {option}); };
    // Reduces a summary to its overall status, so each threshold below reads as one input and one
    // result.
    const auto status = [](const std::string& key, const std::string& text) {
        return value_of(format_diagnostic_output(key, text), "\U0001F4C8 Status");
    };
    // memory: the summary warns from 76 %, the check from 80 %; the usage is cut to a whole number
    EXPECT_EQ(status("performance", replaced(notebook("2"), "45.2%", "75.9%")), "\u2705 OK");
    // One tenth more than the case above changes the result: 75.9 is cut to 75 and stays below the
    // limit, where rounding would have made it 76 and a warning.
    EXPECT_EQ(status("performance", replaced(notebook("2"), "45.2%", "76.0%")), "\u26a0\ufe0f Warning");
    // power adapter on battery
    const std::string on_battery = "\u26a0 Power Adapter: On Battery\n   Battery Level: {}%\n\n";
    // 59 and 60 lie on either side of the limit for a good level; 19 lies in the critical range.
    for (const auto& [level, expected] : std::vector<std::pair<std::string, std::string>>{
             {"59", "\u26a0\ufe0f Warning"}, {"60", "\u2705 OK"}, {"19", "\U0001F534 Critical"}}) {
        // The braces are filled by replaced, not by a format call, so the percent sign and the
        // line ends around them stay untouched.
        EXPECT_EQ(status("hardware", replaced(on_battery, "{}", level)), expected) << level;
    }
    // Wi-Fi signal
    for (const auto& [signal, expected] : std::vector<std::pair<std::string, std::string>>{
             {"70%", "\u2705 Excellent"}, {"69%", "\u2705 Good"}, {"50%", "\u2705 Good"}, {"49%", "\u26a0\ufe0f Fair"},
             {"29%", "\u26a0\ufe0f Poor"}, {"weak", "\u2705 OK"}}) {
        // The values sit on both sides of 70 and 50. A signal that is not a number cannot be
        // graded, and the connection itself then counts as OK.
        EXPECT_EQ(status("wifi", replaced(notebook("3"), "92%", signal)), expected) << signal;
    }
    // a battery at 15 % is critical whatever the marker
    EXPECT_EQ(status("battery", "\u2717 Battery: Critical\n   Level: 15%\n   \u2192 Charge immediately\n\n"), "\U0001F534 Critical");
    // the system summary with the stress-test lines after option "9"
    const std::string stress =
        "STRESS TEST RESULTS:\nCPU Peak during stress: 97.5%\nMemory Peak during stress: 62.4%\nTest Duration: 10s\n"
        "CPU Recovery: 4.0%\n";
    // The stress-test lines follow the check's own output in one text, and the summary draws rows
    // from both parts.
    const auto system = format_diagnostic_output("system", notebook("9") + stress);
    EXPECT_EQ(value_of(system, "\U0001F5A5\ufe0f Operating System"), "Microsoft Windows 11 Home");
    EXPECT_EQ(value_of(system, "\u2699\ufe0f Processor"), "12 cores, 16 threads");
    // The use at rest and the peak under load are separate rows; the status mostly follows the
    // first.
    EXPECT_EQ(value_of(system, "\U0001F4CA CPU Usage (idle)"), "23.4%");
    EXPECT_EQ(value_of(system, "\U0001F525 CPU Peak (stress)"), "97.5%");
    EXPECT_EQ(value_of(system, "\u23f1\ufe0f Stress Test"), "10s - Completed");
    // A peak of 97.5 % does not harm the status: the processor is meant to be busy during the
    // test, and 23.4 % at rest is fine.
    EXPECT_EQ(value_of(system, "\U0001F4C8 Status"), "\u2705 Healthy");
    // The peak stays at 97.5 % in this case and the next, so the change from healthy to warning at
    // 65 % and to critical at 85 % comes from the use at rest.
    EXPECT_EQ(status("system", replaced(notebook("9"), "23.4%", "65.0%") + stress), "\u26a0\ufe0f Warning");
    EXPECT_EQ(status("system", replaced(notebook("9"), "23.4%", "85.0%") + stress), "\U0001F534 Critical");
    // With the same 65 % at rest, a peak of just 50 % under load changes the status from a warning
    // to a performance remark.
    EXPECT_EQ(status("system", replaced(notebook("9"), "23.4%", "65.0%") + replaced(stress, "97.5%", "50.0%")),
              "\u26a0\ufe0f Performance");
    // The error line stands where the results would be. It marks the stress test as failed and
    // sets the overall status to an error, although the system block before it is the same as in
    // the healthy case.
    const auto failed = format_diagnostic_output("system", notebook("9") + "STRESS TEST ERROR: out of memory\n");
    EXPECT_EQ(value_of(failed, "\u23f1\ufe0f Stress Test"), "Failed");
    EXPECT_EQ(value_of(failed, "\U0001F4C8 Status"), "\u274c Error");
    // a display in error replaces both recommendations
    const auto display = format_diagnostic_output("display", replaced(notebook("13"), "\u2713 Display 2: OK", "\u2717 Display 2: Error"));
    EXPECT_EQ(value_of(display, "\U0001F4C8 Status"), "\U0001F534 Error");
    // The failed display keeps its name and resolution in the list, so the user can tell which one
    // is meant.
    EXPECT_NE(display.find("\u274c Display 2: Example Integrated Graphics (2560x1600)"), std::string::npos) << display;
    EXPECT_EQ(recommendations_of(display), "\u274c Some displays have issues. Check graphics drivers and display connections.<br>"
                                           "\U0001F527 Try updating graphics drivers or reconnecting display cables.");
    // the number of hubs decides the second USB recommendation; one hub has no plural
    EXPECT_NE(recommendations_of(format_diagnostic_output("usb", replaced(notebook("14"), "Found 2", "Found 4"))).find(
                  "Good USB hub availability"),
              std::string::npos);
    // The full stop is part of the search: "hubs." would not match, so the singular is really
    // checked.
    EXPECT_NE(recommendations_of(format_diagnostic_output("usb", replaced(notebook("14"), "Found 2", "Found 1"))).find(
                  "with 1 working hub."),
              std::string::npos);
    // a keyboard that does not work lists the check's own details
    const auto keyboard = format_diagnostic_output(
        "keyboard", "\u2717 Keyboard: Error\n   Devices found but not working properly\n   \u2192 Check device drivers or connections\n\n");
    // "Error" gives a red status here, while a keyboard that is not found or unknown gets a
    // different one in the table of outcomes above.
    EXPECT_EQ(value_of(keyboard, "\U0001F4C8 Status"), "\U0001F534 Error");
    // Both lines under the status become entries, and the hint keeps its arrow after the bullet.
    EXPECT_NE(keyboard.find("\u2022 Devices found but not working properly<br>\u2022 \u2192 Check device drivers or connections<br>"),
              std::string::npos)
        << keyboard;
    // a Wi-Fi name with markup is shown escaped
    EXPECT_EQ(value_of(format_diagnostic_output("wifi", replaced(notebook("3"), "HomeNet", "<b>Caf\u00e9 & Bar</b>")),
                       "\U0001F310 Network Name"),
              "&lt;b&gt;Caf\u00e9 &amp; Bar&lt;/b&gt;");
}

}  // namespace
}  // namespace pexlo::components
