/*
 * Pins down the text that component checks are built from: status blocks, the level a status word
 * stands for, progress bars, fields read out of netsh text, and the running of commands.
 * Formatting depends on a colour switch shared by the whole process, so a test sets it before it
 * formats and the fixture turns it back on afterwards. Command tests replay recorded answers
 * through a guard, which also keeps the runs so that their timeouts can be looked at.
 */
#include "diagnostics/components/status.h"

#include <gtest/gtest.h>

#include "diagnostics/components/checks.h"
#include "diagnostics/components/commands.h"

namespace pexlo::components {
namespace {

// Tests that change the colour switch use this fixture, so a failed or finished test does not
// leave colours off for the next one.
class ColorsSwitch : public ::testing::Test {
  protected:
    void TearDown() override { set_colors_enabled(true); }
};

using StatusBlocks = ColorsSwitch;

TEST_F(StatusBlocks, PrintedFormWithAndWithoutColours) {
    struct Case {
        bool colours;
        StatusLine line;
        std::string expected;
    };
    // An empty detail or hint adds no line, and a hint gets the arrow. The marker follows the
    // status word: an empty word counts as an error, and a "Not checked: ..." text has a marker of
    // its own in both forms.
    const Case cases[] = {
        {true, {"Memory", "OK", "", ""}, "\x1b[92m\u2713\x1b[0m \x1b[1mMemory\x1b[0m: \x1b[92mOK\x1b[0m\n"},
        {true, {"WiFi", "Disconnected", "", "Connect to a wireless network"},
         "\x1b[91m\u2717\x1b[0m \x1b[1mWiFi\x1b[0m: \x1b[91mDisconnected\x1b[0m\n"
         "   \x1b[94m\u2192 Connect to a wireless network\x1b[0m\n"},
        {true, {"Temperature (ACPI\\ThermalZone\\TZ00_0)", "Warm", "72.05\u00b0C", "Check ventilation"},
         "\x1b[93m\u26a0\x1b[0m \x1b[1mTemperature (ACPI\\ThermalZone\\TZ00_0)\x1b[0m: \x1b[93mWarm\x1b[0m\n"
         "   72.05\u00b0C\n   \x1b[94m\u2192 Check ventilation\x1b[0m\n"},
        {false, {"Memory", "OK", "D", ""}, "[OK] Memory: OK\n   D\n"},
        {false, {"Battery", "Low", "Level: 30%", "Consider charging soon"},
         "[WARN] Battery: Low\n   Level: 30%\n   \u2192 Consider charging soon\n"},
        {false, {"USB", "", "", ""}, "[ERROR] USB: \n"},
        {true, {"Webcam", "Not checked: WMI refused the query", "", ""},
         "\x1b[90m\u2298\x1b[0m \x1b[1mWebcam\x1b[0m: \x1b[90mNot checked: WMI refused the query\x1b[0m\n"},
        {false, {"Webcam", "Not checked: WMI refused the query", "", ""},
         "[NOT CHECKED] Webcam: Not checked: WMI refused the query\n"},
    };
    for (const auto& c : cases) {
        // The switch has to be set before format_status runs, because the line itself does not
        // carry it.
        set_colors_enabled(c.colours);
        EXPECT_EQ(format_status(c.line), c.expected) << c.line.component;
    }
    set_colors_enabled(false);
    // print_status adds the line end that leaves one empty line after every block
    EXPECT_EQ(testing::Machine::printed([] { print_status("Memory", "OK"); }), "[OK] Memory: OK\n\n");
}

TEST(StatusLevels, WholeWordsWithoutRegardToCase) {
    struct Case {
        const char* word;
        StatusLevel level;
    };
    // The word must match whole, and it is not trimmed: "OK." and " OK" both fall through to
    // Error, as does any word the rules do not know. "Not checked" may be followed by a colon and
    // a reason, but not by more letters.
    const Case cases[] = {
        {"Plugged In", StatusLevel::Ok},      {"plugged in", StatusLevel::Ok},   {"PLUGGED IN", StatusLevel::Ok},
        {"Ok", StatusLevel::Ok},              {"Excellent", StatusLevel::Ok},    {"Not Present", StatusLevel::Warn},
        {"Admin Required", StatusLevel::Warn}, {"Restricted", StatusLevel::Warn}, {"On Battery", StatusLevel::Warn},
        {"OK.", StatusLevel::Error},          {"Not Found", StatusLevel::Warn}, {"not detected", StatusLevel::Warn}, {"Not Available", StatusLevel::Warn}, {"Unknown", StatusLevel::Warn},      {"Not In Use", StatusLevel::Warn},
        {"Disconnected", StatusLevel::Error}, {"", StatusLevel::Error},          {" OK", StatusLevel::Error},
        {"Not checked", StatusLevel::NotChecked}, {"not checked: timed out", StatusLevel::NotChecked},
        {"Not checked: ip is not installed", StatusLevel::NotChecked},
        {"Not checkedness", StatusLevel::Error}, {"Checked", StatusLevel::Error},
    };
    for (const auto& c : cases) EXPECT_EQ(status_level(c.word), c.level) << '"' << c.word << '"';
    EXPECT_EQ(level_name(StatusLevel::Warn), "warn");
    EXPECT_EQ(level_name(StatusLevel::NotChecked), "not_checked");
    // The text built here is what status_level recognises as NotChecked; without a reason the
    // colon is left out too.
    EXPECT_EQ(not_checked("PowerShell could not be started"), "Not checked: PowerShell could not be started");
    EXPECT_EQ(not_checked(""), "Not checked");
}

using ProgressBars = ColorsSwitch;

TEST_F(ProgressBars, ThreeFormsAndTheLineEnd) {
    set_colors_enabled(true);
    // 9 of 18 is half, so 5 of the 10 cells are filled. The colour sequences are taken out first
    // so that the visible text can be compared whole.
    const auto half = testing::without_colors(format_progress_bar(9, 18, "Scanning HDD", 10));
    EXPECT_EQ(half, "\rScanning HDD |\u2588\u2588\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591| 9/18 (50%)");
    const auto full = format_progress_bar(18, 18, "Scanning GPU (Graphics)");
    // With colours the line end comes with the last step; until then the leading carriage return
    // lets the next bar overwrite this one.
    EXPECT_EQ(full.back(), '\n');
    EXPECT_EQ(format_progress_bar(0, 18, "Initializing scan").find('\n'), std::string::npos);

    set_colors_enabled(false);
    // 1 of 18 is 5.56 %, shown as 6 %: the percentage is rounded, not cut.
    EXPECT_EQ(format_progress_bar(1, 18, "Scanning Power Adapter"), "\rScanning Power Adapter - 1/18 (6%)");
    // without colours the line never ends
    EXPECT_EQ(format_progress_bar(18, 18, "Done"), "\rDone - 18/18 (100%)");
}

TEST(FieldValues, ExactFieldsOpeningTheLine) {
    // The near misses are deliberate: "Admin State", "BSSID" and "SSID name" contain a wanted name
    // without being that field.
    const std::string netsh =
        "    Name                   : Wi-Fi\r\n"
        "    State                  : connected\r\n"
        "    Admin State            : disabled\r\n"
        "    SSID                   : Caf\u00e9 Net: upstairs\r\n"
        "    BSSID                  : 02:00:5e:aa:bb:cc\r\n"
        "    ssid:second\r\n"
        "    SSID name              : not this one\r\n"
        "    Signal                 : 92%  \r\n";
    // The value starts after the first colon, so a colon inside the network name survives. Case
    // and the spaces around the colon do not matter, and both matches come back in order.
    EXPECT_EQ(field_values(netsh, "SSID"), (std::vector<std::string>{"Caf\u00e9 Net: upstairs", "second"}));
    EXPECT_EQ(field_values(netsh, "BSSID"), (std::vector<std::string>{"02:00:5e:aa:bb:cc"}));
    EXPECT_EQ(field_values(netsh, "State"), (std::vector<std::string>{"connected"}));
    EXPECT_EQ(field_values(netsh, "Signal"), (std::vector<std::string>{"92%"}));
    EXPECT_TRUE(field_values(netsh, "Channel").empty());

    EXPECT_TRUE(wifi_connected(netsh));
    EXPECT_TRUE(wifi_connected("State : CONNECTED"));
    // "disconnected" contains "connected", so the state has to be compared as a whole value.
    EXPECT_FALSE(wifi_connected("    State                  : disconnected\r\n"));
    EXPECT_FALSE(wifi_connected("    Admin State            : connected\r\n"));
}

TEST(CommandRunners, NetshOutputThatIsNotUtf8IsReadWithTheAnsiCodePage) {
    // "SSID : Café ’s" in Windows-1252, and the same text in UTF-8
    testing_support::ReplayGuard guard(nlohmann::ordered_json::parse(R"({
      "os": "windows",
      "commands": [
        {"argv": ["netsh", "wlan", "show", "interfaces"], "stdout_base64": "U1NJRCA6IENhZukgknM="},
        {"argv": ["netsh", "wlan", "show", "profiles"], "stdout_base64": "U1NJRCA6IENhZsOpIOKAmXM="},
        {"argv": ["netsh", "wlan", "show", "drivers"], "stdout": ""},
        {"argv": ["netsh", "wlan", "show", "networks"], "timeout": true}
      ]})"));
    // Both recordings must give the same text: the first is converted from the code page, the
    // second is valid UTF-8 already and stays as it is.
    EXPECT_EQ(run_netsh({"wlan", "show", "interfaces"}).second, "SSID : Caf\u00e9 \u2019s");
    EXPECT_EQ(run_netsh({"wlan", "show", "profiles"}).second, "SSID : Caf\u00e9 \u2019s");
    // Empty output is a normal result with exit code 0; a timeout throws instead.
    EXPECT_EQ(run_netsh({"wlan", "show", "drivers"}), (std::pair<int, std::string>{0, ""}));
    EXPECT_THROW(run_netsh({"wlan", "show", "networks"}), CommandError);
    EXPECT_THROW(run({"sc", "query", "AudioSrv"}), CommandError);  // not recorded: cannot be started
    EXPECT_EQ(guard->runs()[0].timeout, std::chrono::seconds(10));
}

}  // namespace
}  // namespace pexlo::components
