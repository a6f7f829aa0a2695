/*
 * These tests drive the scenario helpers against scripted machines instead of the real one. A test
 * builds a JSON profile of canned command answers, registry keys or hung windows, installs it
 * through a ReplayGuard, then calls a helper and compares the text, records or exception that
 * comes back. The guard has to exist before the helper is called, and where one scope holds
 * several, the newest is the one that answers. Some tests also read the guard's list of runs,
 * which shows how a command was started, not just what it returned.
 */
#include "diagnostics/scenarios/runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using testing_support::ReplayGuard;

// Keys in extra are written last, so one named "os" or "commands" would replace the base entry
// instead of merging with it.
ordered_json windows_with(ordered_json commands, ordered_json extra = ordered_json::object()) {
    ordered_json profile = {{"os", "windows"}, {"commands", std::move(commands)}};
    for (auto& [key, value] : extra.items()) profile[key] = value;
    return profile;
}

TEST(ScenarioRunCommand, EveryOutcomeBecomesTextNeverAnException) {
    ReplayGuard replay(windows_with({
        {{"command_line", "ok"}, {"stdout", "  fine\r\n"}},
        {{"command_line", "fails quietly"}, {"stdout", ""}, {"exit_code", 1}},
        {{"command_line", "fails on stdout"}, {"stdout", "Access denied.\r\n"}, {"exit_code", 1}},
        {{"command_line", "fails on stderr"}, {"stdout", "ignored"}, {"stderr", " no rights \r\n"}, {"exit_code", 5}},
        {{"command_line", "hangs"}, {"timeout", true}},
    }));
    // Text is trimmed at both ends, so "  fine\r\n" gives "fine". For a failed command stderr wins
    // over stdout ("no rights", not "ignored"), stdout is used when stderr has nothing, and the
    // exit code appears only when both are blank.
    const std::pair<const char*, const char*> cases[] = {
        {"ok", "fine"},
        {"fails quietly", "Error: exit code 1"},
        {"fails on stdout", "Error: Access denied."},
        {"fails on stderr", "Error: no rights"},
        {"hangs", "Error: command timed out after 30s"},
    };
    for (const auto& [command, expected] : cases) EXPECT_EQ(run_command(command, 30s), expected) << command;
    // A command without a recorded answer behaves like one that cannot be started. Only the prefix
    // is compared, as the rest is the start error's own wording.
    EXPECT_TRUE(run_command("not recorded").starts_with("Error: "));
}

TEST(ScenarioRunCommand, NetshIsReadWithTheAnsiCodePageOtherCommandsWithTheOemOne) {
    // The answers are given as base64 because a JSON string must be valid UTF-8 and could not
    // carry a lone 0xE9 byte.
    ReplayGuard replay(windows_with({
        {{"contains", "NETSH"}, {"stdout_base64", "U1NJRCA6IENhZukgV2lGaQ=="}},  // "SSID : Caf\xe9 WiFi"
        {{"contains", "ipconfig"}, {"stdout_base64", "SG9zdCA6IENhZukgV2lGaQ=="}},
    }));
    // The leading space and the capitals check that netsh is recognised regardless of either.
    EXPECT_EQ(run_command(" NETSH wlan show interfaces"), "SSID : Café WiFi");
    EXPECT_EQ(run_command("ipconfig"), "Host : Café WiFi");  // Latin-1 where no OEM code page exists
    // Both outputs decode to the same é here, so the text alone cannot show which code page was
    // chosen; the recorded decoding can. Runs are listed in call order.
    EXPECT_EQ(replay->runs()[0].decoding, platform::Decoding::Utf8ElseAnsi);
    EXPECT_EQ(replay->runs()[1].decoding, platform::Decoding::Utf8ElseOem);
}

TEST(ScenarioPowerShell, FailuresRaiseAndJsonBecomesRecords) {
    ReplayGuard replay(windows_with({
        {{"contains", "One"}, {"stdout", "{\"Name\": \"a\"}\r\n"}},
        {{"contains", "Many"}, {"stdout", "[{\"Name\": \"a\"}, {\"Name\": \"b\"}]"}},
        {{"contains", "Nothing"}, {"stdout", "  \r\n"}},
        {{"contains", "Null"}, {"stdout", "null"}},
        {{"contains", "Broken"}, {"stdout", "{\"Name\": "}},
        {{"contains", "Refused"}, {"stdout", ""}, {"stderr", "Access is denied"}, {"exit_code", 1}},
        {{"contains", "Slow"}, {"timeout", true}},
    }));
    // A lone JSON object counts as one record, so callers can loop over the result without caring
    // whether PowerShell printed an object or an array.
    EXPECT_EQ(ps_json("One").size(), 1u);
    EXPECT_EQ(ps_json("Many").size(), 2u);
    // Blank output and a JSON null both mean "no records". Cut-off JSON must raise instead, or a
    // broken answer would pass for an empty one.
    EXPECT_TRUE(ps_json("Nothing").empty());
    EXPECT_TRUE(ps_json("Null").empty());
    EXPECT_THROW(ps_json("Broken"), ProbeError);
    EXPECT_THROW(ps_json("Refused"), ProbeError);
    // With false as the third argument a non-zero exit is handed back for the caller to inspect;
    // the same answer raised through ps_json just above.
    EXPECT_EQ(run_ps("Refused", 60s, false).exit_code, 1);
    try {
        run_ps("Slow", 20s);
        FAIL() << "a time-out must raise";
    } catch (const ProbeError& e) {
        EXPECT_STREQ(e.what(), "PowerShell timed out after 20 seconds");
    }
    EXPECT_THROW(run_ps("Not recorded"), ProbeError);  // PowerShell missing
    // The script travels as one argument of its own, so its text needs no quoting for a shell.
    EXPECT_EQ(replay->runs()[0].argv, (std::vector<std::string>{"powershell", "-NoProfile", "-Command", "One"}));
}

TEST(ScenarioConnectivity, EchoRepliesCountUnreachableAndErrorsDoNot) {
    // A reply needs a measured time or a TTL, not just the words "Reply from": the unreachable
    // line has those words and still fails. The German line passes through its TTL, the IPv6 line
    // through "time<1ms". Spaces around the sign are accepted, a missing digit is not, and a
    // leading "Error:" rejects even a perfect reply.
    const std::pair<const char*, bool> cases[] = {
        {"Reply from 192.0.2.1: bytes=32 time=14ms TTL=117", true},
        {"Reply from 2001:db8::1: time<1ms", true},
        {"64 bytes from 192.0.2.1: icmp_seq=1 ttl=117 time=14.2 ms", true},
        {"Antwort von 192.0.2.1: Bytes=32 Zeit=14ms TTL=117", true},
        {"Reply from 192.0.2.9: Destination host unreachable.", false},
        {"Request timed out.", false},
        {"Error: Reply from 192.0.2.1: bytes=32 time=14ms TTL=117", false},
        {"", false},
        {"time = 3 ms", true},
        {"time=ms", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(has_connectivity(text), expected) << text;
}

TEST(ScenarioProbes, ProblemDeviceLinesFallBackToTheIdThenToUnknown) {
    EXPECT_EQ(format_problem_device({{"Name", "Imagined Reader"}, {"PNPDeviceID", "USB\\VID_0000"}, {"ConfigManagerErrorCode", 28}}),
              "Imagined Reader (error code 28, USB\\VID_0000)");
    // An empty name is treated like a missing one, so the id appears twice: once as the name and
    // once in its usual place.
    EXPECT_EQ(format_problem_device({{"Name", ""}, {"PNPDeviceID", "PCI\\DEV_1"}, {"ConfigManagerErrorCode", 10}}),
              "PCI\\DEV_1 (error code 10, PCI\\DEV_1)");
    // With neither name nor id the line keeps its shape, leaving nothing after the comma.
    EXPECT_EQ(format_problem_device({{"Name", nullptr}, {"ConfigManagerErrorCode", 1}}),
              "Unknown device (error code 1, )");
}

TEST(ScenarioProbes, HungWindowsAreReportedOncePerProcessWithTheFirstTitle) {
    ReplayGuard replay(windows_with(ordered_json::array(),
                                    {{"hung_windows",
                                      {{{"pid", 40}, {"title", "Draft 1"}, {"process_name", "writer.exe"}},
                                       {{"pid", 7}, {"title", "Unreadable"}, {"process_name", ""}},
                                       {{"pid", 40}, {"title", "Draft 2"}, {"process_name", "writer.exe"}}}}}));
    const auto hung = find_hung_windows();
    // Three windows become two entries in order of first appearance: process 40 keeps "Draft 1",
    // and process 7, whose name is empty, is shown by its number. The assertion stops the test
    // before the indexing below could run past the end.
    ASSERT_EQ(hung.size(), 2u);
    EXPECT_EQ(hung[0].name, "writer.exe");
    EXPECT_EQ(hung[0].title, "Draft 1");
    EXPECT_EQ(hung[1].name, "PID 7");
}

TEST(ScenarioProbes, ThermalZonesKeepOnlyReadingsBetweenZeroAndOneHundredTwenty) {
    struct Case {
        ordered_json answer;
        std::vector<double> kept;
        std::string error;
    };
    const auto zones = [](std::string json) { return ordered_json{{"contains", "MSAcpi"}, {"stdout", json}}; };
    // Readings are tenths of a kelvin: 3000 is 300.0 - 273.15 = 26.85 °C. 2732 gives 0.05 and
    // stays, while 2731 gives -0.05, 3932 gives 120.05 and 0 gives -273.15, so all three are
    // dropped. The two failures with exit code 1 differ only in stderr, which selects the message.
    const Case cases[] = {
        {zones(R"([{"InstanceName":"TZ0","CurrentTemperature":3000},{"InstanceName":"TZ1","CurrentTemperature":2732},
                   {"InstanceName":"TZ2","CurrentTemperature":2731},{"InstanceName":"TZ3","CurrentTemperature":3932},
                   {"InstanceName":"TZ4","CurrentTemperature":0}])"),
         {26.85, 0.05}, ""},
        {zones(R"({"InstanceName":"","CurrentTemperature":3100})"), {36.85}, ""},
        {zones(""), {}, "No valid thermal readings"},
        {zones("[{\"Current"), {}, "Unable to parse thermal data"},
        {{{"contains", "MSAcpi"}, {"stderr", "Access denied"}, {"exit_code", 1}}, {}, "Temperature sensors require administrator rights (access denied)"},
        {{{"contains", "MSAcpi"}, {"stderr", "Not supported"}, {"exit_code", 1}}, {}, "Thermal sensors not available on this system"},
        {{{"contains", "MSAcpi"}, {"timeout", true}}, {}, "Thermal query timed out"},
    };
    for (const auto& c : cases) {
        // A guard per case gives each its own run list, so at(0) below is this case's query.
        ReplayGuard replay(windows_with({c.answer}));
        const auto [readings, error] = read_thermal_zones();
        EXPECT_EQ(error, c.error) << c.answer.dump();
        ASSERT_EQ(readings.size(), c.kept.size()) << c.answer.dump();
        // The conversion from kelvin is inexact in floating point, hence a tolerance instead of
        // equality.
        for (std::size_t i = 0; i < readings.size(); ++i) EXPECT_NEAR(readings[i].celsius, c.kept[i], 1e-9);
        EXPECT_EQ(replay->runs().at(0).timeout, 20s);
    }
    // No recorded command means PowerShell cannot start, which is reported differently from a
    // query that ran and failed.
    ReplayGuard missing(windows_with(ordered_json::array()));
    EXPECT_TRUE(read_thermal_zones().second.starts_with("Thermal query failed: "));
    ReplayGuard unnamed(windows_with({zones(R"({"InstanceName":null,"CurrentTemperature":3100})")}));
    EXPECT_EQ(read_thermal_zones().first.at(0).zone, "Thermal zone");
}

TEST(ScenarioProbes, PendingRestartReasonsComeInTheirOrder) {
    ReplayGuard replay(windows_with(
        ordered_json::array(),
        {{"registry",
          {{"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending", {{"values", ordered_json::object()}}},
           {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired", {{"values", ordered_json::object()}}}}}}));
    // The profile lists component servicing first, yet Windows Update leads the result: the order
    // is the function's own. The marker keys hold no values; their existence is enough.
    EXPECT_EQ(reboot_pending(), (std::vector<std::string>{"Windows Update", "Component servicing"}));
}

// "No restart pending" needs evidence: both parent keys listed without the marker key. A key that cannot
// be opened may be absent or refused, so it decides nothing, unless a reason was found elsewhere.
TEST(ScenarioProbes, PendingRestartNeedsReadableParentKeys) {
    const std::string update = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update";
    const std::string servicing = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing";
    const ordered_json empty_key = {{"values", ordered_json::object()}};
    ReplayGuard both(windows_with(ordered_json::array(), {{"registry", {{update, empty_key}, {servicing, empty_key}}}}));
    EXPECT_TRUE(reboot_pending().empty());
    // Here the marker has no entry of its own and is known only from its parent's list of subkeys,
    // which must count as well.
    ReplayGuard listed(windows_with(ordered_json::array(),
                                    {{"registry", {{update, empty_key}, {servicing, {{"subkeys", {"RebootPending"}}}}}}}));
    EXPECT_EQ(reboot_pending(), std::vector<std::string>{"Component servicing"});
    ReplayGuard one(windows_with(ordered_json::array(), {{"registry", {{update, empty_key}}}}));
    try {
        // The update key is readable and clean, but servicing is absent from the profile. The
        // message must name the key that left the question open.
        reboot_pending();
        ADD_FAILURE() << "an unreadable key decided nothing";
    } catch (const ProbeError& e) {
        EXPECT_EQ(std::string(e.what()), "the registry key could not be read: " + servicing);
    }
    // One marker found is a definite yes, so the unreadable servicing key no longer matters.
    ReplayGuard found(windows_with(ordered_json::array(), {{"registry", {{update + "\\RebootRequired", empty_key}}}}));
    EXPECT_EQ(reboot_pending(), std::vector<std::string>{"Windows Update"});
    ReplayGuard refused(windows_with(ordered_json::array()));
    EXPECT_THROW(reboot_pending(), ProbeError);
    ReplayGuard on_linux(ordered_json{{"os", "linux"}});
    EXPECT_THROW(reboot_pending(), NotAvailable);
    EXPECT_THROW(find_hung_windows(), NotAvailable);
}

// A command that never ran (not started, not found by the shell, timed out) is told apart from one that
// ran and failed; the advice follows the reason.
TEST(ScenarioRunCommand, CommandsThatNeverRanAreToldApart) {
    ReplayGuard replay(windows_with({
        {{"command_line", "refused"}, {"stderr", "Access is denied."}, {"exit_code", 5}},
        {{"command_line", "unknown tool"}, {"stderr", "'unknown' is not recognized"}, {"exit_code", 9009}},
        {{"command_line", "hangs"}, {"timeout", true}},
    }));
    // This command started and failed by itself, so not_run stays empty and its stderr is the
    // failure text.
    EXPECT_FALSE(run_command_outcome("refused").not_run);
    EXPECT_EQ(run_command_outcome("refused").failure(), "Access is denied.");
    // The name in the message is the first word of the command line, "unknown" out of "unknown
    // tool". Exit code 9009 is how the Windows shell reports a command it cannot find.
    EXPECT_EQ(run_command_outcome("unknown tool").not_run, "unknown could not be started: 'unknown' is not recognized");
    EXPECT_EQ(run_command_outcome("hangs", 30s).not_run, "command timed out after 30s");
    EXPECT_EQ(run_command_outcome("missing x").not_run, "missing could not be started: cannot start missing x: not in the machine profile");

    const std::pair<std::string_view, std::string_view> advice[] = {
        {"Access is denied.", RUN_AS_ADMINISTRATOR},
        {"PowerShell could not be started: cannot start powershell", "Install PowerShell or allow it to start, then run the diagnosis again."},
        {"PowerShell timed out after 60 seconds", "Run the diagnosis again when the system is less busy."},
        {"not available on this system", "This system does not report it; the hardware maker's tools may show it."},
    };
    for (const auto& [reason, expected] : advice) EXPECT_EQ(how_to_let_it_run(reason), expected) << reason;
    // The second argument supplies the tool to name in the advice.
    EXPECT_EQ(how_to_let_it_run("ping could not be started: no such file", "ping"),
              "Install ping or allow it to start, then run the diagnosis again.");
    ReplayGuard on_linux(ordered_json{{"os", "linux"}});
    // The same reason gave hardware advice on the Windows profile above, so the advice depends on
    // the system as well as on the reason.
    EXPECT_EQ(how_to_let_it_run("not available on this system"), "This check needs Windows; it has no source on this system yet.");
}

TEST(ScenarioDetails, WrittenWholeWithThePlatformsLineEndsOrWarned) {
    testing_support::TempDir dir;
    ReplayGuard replay(windows_with(ordered_json::array()));
    const auto file = dir.path() / "x_details.txt";
    // The old content is 47 bytes and the new one 45, so overwriting without truncating would
    // leave a tail behind.
    platform::write_file_atomic(file, "an older, longer content that must go entirely\n");
    write_details(file, {"=== X Technical Details ===", "", "Caption:", "ä"});
    // The empty entry becomes an empty line, and the last line is terminated too.
    EXPECT_EQ(platform::read_file(file).value(), "=== X Technical Details ===\r\n\r\nCaption:\r\nä\r\n");

    platform::OutputCapture capture;
    // The parent folder does not exist, so the write must fail. save_details turns that into a
    // printed warning instead of an exception, and the capture has to be open beforehand to catch
    // it.
    save_details(dir.path() / "no such folder" / "x_details.txt", {"entry"});
    EXPECT_TRUE(capture.text().starts_with("Warning: Could not save technical details: ")) << capture.text();
}

}  // namespace
}  // namespace pexlo::scenarios
