/*
 * Checks the rows that get_security_info() reports for Windows, Linux and Mac machines, with a
 * replayed machine profile in place of the real system. Each test builds a ReplayGuard from a
 * profile first, then calls the collector and compares rows of status and details. Three tests use
 * named fixture machines from machine(); the table tests build a small profile holding only the
 * command answer or registry values under test. The guard has to exist before the collector runs,
 * and in the table tests it lives for one loop pass, so no case sees another case's answers.
 */
#include <gtest/gtest.h>

#include "engine/collectors/collectors.h"
#include "engine/scan_data.h"
#include "support/replay.h"

namespace pexlo::engine {
namespace {

using testing_support::machine;
using testing_support::ReplayGuard;

// The registry paths serve as object keys in the replayed profiles, so they must name the same
// keys the collector reads; with a different path, a case would fall through to the row for a
// missing key.
constexpr const char* UAC_KEY = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr const char* WUAUSERV_KEY = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\wuauserv";
constexpr const char* AU_POLICY_KEY = "HKLM\\SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate\\AU";
// Zone 3 is the Internet zone in Windows' numbering.
constexpr const char* ZONE_KEY =
    "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Zones\\3";

// Builds a whole expected row. Comparing against it also fails when the collector adds a third
// field, not only when a text changes.
Json check(const char* status, const char* details) {
    return Json{{"status", status}, {"details", details}};
}

// A Windows machine that answers only what the test gives it.
Json windows_profile(Json commands = Json::array(), Json registry = Json::object()) {
    // Commands are a list of answers, while the registry maps a key path to an object with a
    // "values" member. Both default to empty, so a test about one source leaves the other silent.
    return Json{{"os", "windows"}, {"commands", std::move(commands)}, {"registry", std::move(registry)}};
}

// Compares the complete result rather than single rows, so a row added to the collector or dropped
// from it fails here too.
TEST(SecurityCollector, NotebookWithEveryCheckAnswering) {
    ReplayGuard replay(machine("win11-notebook-wifi"));
    const auto security = get_security_info();
    EXPECT_EQ(security,
              (Json{
                  {"antivirus", check("Enabled", "Windows Defender active; Last scan: N/A")},
                  {"firewall", check("Enabled", "All profiles active")},
                  {"uac", check("Enabled", "Default level (notify when apps try to make changes)")},
                  {"updates", check("Outdated", "3 updates pending")},
                  {"auto_update", check("Enabled",
                                        "Windows Update service start type: Manual (trigger start); "
                                        "no policy blocking automatic updates.")},
                  {"internet_settings",
                   check("Default", "Internet zone security level: Medium-high (default/recommended).")},
                  {"security_center", check("Enabled", "Windows Security Center service is running.")},
              }));

    // The update search runs PowerShell directly, bounded by 120 s, read in the system's code page.
    bool searched = false;
    // The recorded runs include those of the other checks, so the search is picked out by its
    // program and its five arguments. The size test comes first and keeps the argv[4] access
    // within bounds.
    for (const auto& run : replay->runs()) {
        if (run.argv.size() == 5 && run.argv[0] == "powershell") {
            searched = true;
            EXPECT_EQ(run.argv[1], "-NoProfile");
            EXPECT_EQ(run.argv[3], "-Command");
            EXPECT_EQ(run.argv[4],
                      "(New-Object -ComObject Microsoft.Update.Session).CreateUpdateSearcher()"
                      ".Search(\"IsInstalled=0 and IsHidden=0\").Updates.Count");
            EXPECT_EQ(run.timeout, std::chrono::seconds(120));
            EXPECT_EQ(run.decoding, platform::Decoding::SystemDefault);
        }
    }
    // Without this flag the test would pass when no run matched, because the expectations inside
    // the loop would not execute.
    EXPECT_TRUE(searched);
}

TEST(SecurityCollector, DesktopWithProtectionTurnedOff) {
    ReplayGuard replay(machine("win10-desktop-wired"));
    // The result is const, so operator[] cannot add a missing row; each key read below must
    // already be in the result.
    const auto security = get_security_info();
    EXPECT_EQ(security["firewall"], check("Partially Enabled", "2 profile(s) on, 1 profile(s) off"));
    EXPECT_EQ(security["antivirus"], check("Disabled", "Antivirus service not running"));
    EXPECT_EQ(security["uac"], check("Disabled", "UAC off (EnableLUA=0) - Not recommended"));
    EXPECT_EQ(security["updates"], check("Unknown", "Could not query Windows Update for pending updates"));
    // The disabled service wins over the policy.
    EXPECT_EQ(security["auto_update"], check("Disabled", "Windows Update service start type is Disabled."));
    EXPECT_EQ(security["internet_settings"],
              check("Custom", "Internet zone security level lowered to Medium."));
    EXPECT_EQ(security["security_center"],
              check("Disabled", "Windows Security Center service is not running."));
}

// Four of the rows end in Unknown when nothing can be read, as does the firewall, but antivirus
// and security_center report Disabled: for them, a service not found running already decides the
// row.
TEST(SecurityCollector, LockedDownMachineEndsInTheFallbackRows) {
    ReplayGuard replay(machine("win10-locked-down"));
    const auto security = get_security_info();
    EXPECT_EQ(security["firewall"], check("Unknown", "Could not query firewall state"));
    EXPECT_EQ(security["antivirus"], check("Disabled", "Antivirus service not running"));
    EXPECT_EQ(security["uac"], check("Unknown", "Could not read UAC settings"));
    EXPECT_EQ(security["updates"], check("Unknown", "Could not query Windows Update for pending updates"));
    EXPECT_EQ(security["auto_update"],
              check("Unknown", "Could not read Windows Update service configuration."));
    EXPECT_EQ(security["internet_settings"], check("Unknown", "Could not determine Internet zone security."));
    EXPECT_EQ(security["security_center"],
              check("Disabled", "Windows Security Center service is not running."));
}

// The row follows from counting ON and OFF states, whatever their letter case: "State ON", "State
// OFF", "state on" gives 2 on and 1 off, hence Partially Enabled. A timeout or a non-zero exit
// code gives Unknown, even if the command printed text.
TEST(SecurityCollector, FirewallStatesAreCounted) {
    const std::vector<std::string> netsh = {"netsh", "advfirewall", "show", "allprofiles", "state"};
    struct Case {
        Json answer;
        Json expected;
    };
    const std::vector<Case> cases = {
        {{{"stdout", Json::array({"State ON", "State ON", "State ON"})}},
         check("Enabled", "All profiles active")},
        {{{"stdout", Json::array({"State ON", "State OFF", "state on"})}},
         check("Partially Enabled", "2 profile(s) on, 1 profile(s) off")},
        {{{"stdout", Json::array({"State OFF", "State OFF", "State OFF"})}},
         check("Disabled", "Firewall off - Critical")},
        // Another display language names no state in the counted form.
        {{{"stdout", Json::array({"Status EIN", "Status EIN"})}},
         check("Disabled", "Firewall off - Critical")},
        // ON must be a whole word.
        {{{"stdout", Json::array({"State ONLINE", "State OFF"})}},
         check("Disabled", "Firewall off - Critical")},
        {{{"timeout", true}}, check("Unknown", "Could not query firewall state")},
        {{{"stdout", "The service has not been started."}, {"exit_code", 1}},
         check("Unknown", "Could not query firewall state")},
    };
    for (const auto& c : cases) {
        auto answer = c.answer;
        // Matches on the full argument list, so the case also pins the exact netsh command; a
        // changed argument in the collector would leave it without this answer.
        answer["argv"] = netsh;
        ReplayGuard replay(windows_profile(Json::array({answer})));
        EXPECT_EQ(get_security_info()["firewall"], c.expected) << c.answer.dump();
    }
}

// EnableLUA decides first: with 0, the row is Disabled although the prompt level is 2. A missing
// EnableLUA does not count as off, and a key without values reads as the default level. A value of
// the wrong registry type gives Unknown instead of falling back to that default.
TEST(SecurityCollector, UserAccountControlRows) {
    struct Case {
        Json values;
        Json expected;
    };
    const std::vector<Case> cases = {
        {{{"EnableLUA", 0}, {"ConsentPromptBehaviorAdmin", 2}},
         check("Disabled", "UAC off (EnableLUA=0) - Not recommended")},
        {{{"ConsentPromptBehaviorAdmin", 0}}, check("Enabled", "Never notify - Not recommended")},
        {{{"ConsentPromptBehaviorAdmin", 2}}, check("Enabled", "Always notify")},
        {{{"PromptOnSecureDesktop", 0}},
         check("Enabled",
               "Default level (notify when apps try to make changes), without dimming the desktop")},
        {Json::object(), check("Enabled", "Default level (notify when apps try to make changes)")},
        {{{"ConsentPromptBehaviorAdmin", 1}},
         check("Enabled", "Custom level (ConsentPromptBehaviorAdmin=1)")},
        {{{"EnableLUA", {{"type", "REG_BINARY"}, {"data", {1, 0}}}}},
         check("Unknown", "Could not read UAC settings")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(windows_profile(Json::array(), {{UAC_KEY, {{"values", c.values}}}}));
        EXPECT_EQ(get_security_info()["uac"], c.expected) << c.values.dump();
    }
}

// Only the last line may hold the count. "WARNING: slow answer" followed by "12" gives 12 pending,
// while "4" followed by a warning gives Unknown, because the collector does not search upwards for
// a number.
TEST(SecurityCollector, PendingUpdatesReadTheLastLine) {
    struct Case {
        Json answer;
        Json expected;
    };
    const std::vector<Case> cases = {
        {{{"stdout", "0"}}, check("Up to date", "No pending updates")},
        {{{"stdout", Json::array({"WARNING: slow answer", "12"})}}, check("Outdated", "12 updates pending")},
        {{{"stdout", Json::array({"4", "WARNING: the count above is stale"})}},
         check("Unknown", "Could not query Windows Update for pending updates")},
        {{{"stdout", "Exception calling \"Search\""}},
         check("Unknown", "Could not query Windows Update for pending updates")},
        {{{"stdout", ""}}, check("Unknown", "Could not query Windows Update for pending updates")},
        {{{"timeout", true}}, check("Unknown", "Could not query Windows Update for pending updates")},
    };
    for (const auto& c : cases) {
        auto answer = c.answer;
        // Matches on a fragment instead of the whole argv, so these cases don't depend on the
        // other PowerShell arguments; the notebook test pins those.
        answer["contains"] = "Microsoft.Update.Session";
        ReplayGuard replay(windows_profile(Json::array({answer})));
        EXPECT_EQ(get_security_info()["updates"], c.expected) << c.answer.dump();
    }
}

// The service start type is judged before the policy: Start 4 together with NoAutoUpdate 1 names
// the service as the reason, while Start 2 with the same policy names the policy. A start type
// without a name, such as 1, is shown as its number. A missing service key and a Start value of
// the wrong type both give Unknown, but with different details.
TEST(SecurityCollector, AutomaticUpdateStartTypesAndPolicy) {
    struct Case {
        Json registry;
        Json expected;
    };
    // Builds the Enabled row around the start type, the one part that differs between those cases.
    const auto enabled = [](const std::string& start) {
        return Json{{"status", "Enabled"},
                    {"details", "Windows Update service start type: " + start +
                                    "; no policy blocking automatic updates."}};
    };
    const std::vector<Case> cases = {
        {{{WUAUSERV_KEY, {{"values", {{"Start", 2}}}}}}, enabled("Automatic")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", 3}}}}}}, enabled("Manual (trigger start)")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", 1}}}}}}, enabled("1")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", 4}}}}}},
         check("Disabled", "Windows Update service start type is Disabled.")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", 2}}}}}, {AU_POLICY_KEY, {{"values", {{"NoAutoUpdate", 1}}}}}},
         check("Disabled", "Automatic updates disabled by policy (NoAutoUpdate=1).")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", 4}}}}}, {AU_POLICY_KEY, {{"values", {{"NoAutoUpdate", 1}}}}}},
         check("Disabled", "Windows Update service start type is Disabled.")},
        {{{AU_POLICY_KEY, {{"values", {{"NoAutoUpdate", 0}}}}}},
         check("Unknown", "Could not read Windows Update service configuration.")},
        {{{WUAUSERV_KEY, {{"values", {{"Start", {{"type", "REG_BINARY"}, {"data", {2}}}}}}}}},
         check("Unknown", "Could not determine automatic update configuration.")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(windows_profile(Json::array(), c.registry));
        EXPECT_EQ(get_security_info()["auto_update"], c.expected) << c.registry.dump();
    }
}

// The levels are easier to compare in hex: 65536 is 0x10000, 66816 is 0x10500, 69632 is 0x11000,
// 70912 is 0x11500 and 73728 is 0x12000. Medium still counts as lowered, and Default begins at
// Medium-high. A number that is no named level, here 0, is Custom, whereas text in place of a
// number is Unknown.
TEST(SecurityCollector, InternetZoneLevels) {
    struct Case {
        Json level;
        Json expected;
    };
    const std::vector<Case> cases = {
        {65536, check("Custom", "Internet zone security level lowered to Low.")},
        {66816, check("Custom", "Internet zone security level lowered to Medium-low.")},
        {69632, check("Custom", "Internet zone security level lowered to Medium.")},
        {70912, check("Default", "Internet zone security level: Medium-high (default/recommended).")},
        {73728, check("Default", "Internet zone security level: High (default/recommended).")},
        {0, check("Custom", "Internet zone uses a custom security level.")},
        {"high", check("Unknown", "Could not determine Internet zone security.")},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(
            windows_profile(Json::array(), {{ZONE_KEY, {{"values", {{"CurrentLevel", c.level}}}}}}));
        EXPECT_EQ(get_security_info()["internet_settings"], c.expected) << c.level.dump();
    }
}

// A Linux machine that answers nothing: every row names what could not be read, none is a verdict.
TEST(SecurityCollector, LinuxWithoutAnySourceSaysWhatItCouldNotRead) {
    // The profile names only the system, with no commands, files or registry, so each source the
    // collector tries is absent.
    ReplayGuard replay(Json{{"os", "linux"}});
    const auto security = get_security_info();
    EXPECT_EQ(security["firewall"],
              check("Not checked",
                    "Could not read the firewall: ufw is not installed; firewall-cmd is not installed; "
                    "nft is not installed; iptables is not installed."));
    EXPECT_EQ(security["antivirus"]["status"], "Not checked");
    EXPECT_EQ(security["antivirus"]["details"], "Could not read /sys/module: AppArmor and SELinux cannot be told");
    EXPECT_EQ(
        security["updates"],
        check("Not checked", "apt is not installed: the pending updates are read from apt's package lists"));
    EXPECT_EQ(security["auto_update"],
              check("Not checked",
                    "This system has no apt: automatic updates are read from unattended-upgrades' settings"));
    // These three rows have no Linux counterpart but must stay in the result. Only their status is
    // compared, which leaves the wording of the details free.
    for (const auto* key : {"uac", "internet_settings", "security_center"}) {
        EXPECT_EQ(security[key]["status"], "Not applicable") << key;
    }
}

TEST(SecurityCollector, MacChecksNothing) {
    ReplayGuard replay(Json{{"os", "mac"}});
    const auto security = get_security_info();
    // The size is checked first because the loop below would also pass on an empty result.
    EXPECT_EQ(security.size(), 7u);
    for (const auto& [key, entry] : security.items()) EXPECT_EQ(entry, check("N/A", "N/A")) << key;
    // The placeholder rows must come without starting a single command.
    EXPECT_TRUE(replay->runs().empty());
}

}  // namespace
}  // namespace pexlo::engine
