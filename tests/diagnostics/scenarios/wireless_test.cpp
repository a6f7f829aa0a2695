/*
 * Runs the wireless connectivity scenario against replayed machines and checks both of its
 * outputs: the short printed text and the details file with what the commands returned. Each test
 * builds a ReplayGuard first and keeps it in scope during the run, so the probes are answered from
 * a recorded machine or from a profile written in the test. The guard also tells which commands
 * were started, in what order and with what time limit. The verdict hangs on the ping: a reply
 * means connectivity, a finished run without one means none, and a ping that could not run or
 * finish leaves the question unchecked.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using testing_support::crlf_lines;
using testing_support::printed_lines;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

constexpr std::string_view WIRELESS_DETAILS = "wireless_connectivity_details.txt";

// Compared with the end of the printed text, so nothing may be printed after the verdict; the
// final line end belongs to it.
constexpr std::string_view NO_CONNECTIVITY =
    "No internet connectivity detected.\n"
    "Suggestions: Restart router, check WiFi adapter in Device Manager, run 'netsh int ip reset'.\n";
// Holds the word "Result:", which NO_CONNECTIVITY lacks; the test of the recorded machines tells
// the two apart by it.
constexpr std::string_view CONNECTIVITY =
    "Internet connectivity OK.\n"
    "Result: No wireless connectivity problems found. Recommendation: If you experience issues, try reconnecting to "
    "WiFi, restart router, or check adapter settings one by one.\n";

testing_support::ScenarioOutcome run_wireless() {
    return run_scenario(find_diagnostic("wireless_connectivity"), WIRELESS_DETAILS);
}

TEST(WirelessConnectivity, RecordedMachinesEndInTheirVerdict) {
    const struct {
        const char* machine;
        std::string_view verdict;
        const char* ipconfig_line;  // a line of the ipconfig output printed into the summary
    } cases[] = {
        {"win11-notebook-wifi", NO_CONNECTIVITY, "   IPv4 Address. . . . . . . . . . . : 192.0.2.23"},
        {"win10-desktop-wired", CONNECTIVITY, "   IPv4 Address. . . . . . . . . . . : 192.0.2.40"},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(testing_support::machine(c.machine));
        const auto outcome = run_wireless();
        // The ipconfig output is printed whole, with its own line ends.
        EXPECT_TRUE(outcome.printed.starts_with(
            "=== Diagnosing Wireless Connectivity ===\nNetwork Configuration:\nWindows IP Configuration\r\n"))
            << outcome.printed;
        // The line ends on both sides make this a whole line of the output, with its "\r\n" kept.
        EXPECT_TRUE(probe::contains(outcome.printed, std::string("\r\n") + c.ipconfig_line + "\r\n")) << outcome.printed;
        // The gateway address closes the ipconfig output, and a single "\n" separates it from the
        // verdict.
        EXPECT_TRUE(outcome.printed.ends_with(std::string("192.0.2.1\n") + std::string(c.verdict))) << outcome.printed;
        EXPECT_EQ(probe::contains(outcome.printed, "Result:"), c.verdict == CONNECTIVITY);
    }
}

TEST(WirelessConnectivity, DetailsHoldEveryCommandUnderItsCaption) {
    ReplayGuard replay(testing_support::machine("win10-desktop-wired"));
    const auto details = run_wireless().details.value();
    // Errors count as output; the ping and the DNS test name the host; the last entry has no empty line after it.
    for (const auto* part : {
             "=== Wireless Connectivity Technical Details ===\r\n\r\nNetwork Configuration (ipconfig):\r\nWindows IP Configuration\r\n",
             "   Default Gateway . . . . . . . . . : 192.0.2.1\r\n\r\nDetailed Network Configuration (ipconfig /all):\r\nWindows IP Configuration\r\n",
             "\r\n\r\nWireless Interfaces:\r\nError: The Wireless AutoConfig Service (wlansvc) is not running.\r\n\r\n"
             "Wireless Profiles:\r\nError: The Wireless AutoConfig Service (wlansvc) is not running.\r\n\r\n"
             "Connectivity Test (ping dns.google):\r\nPinging dns.google [192.0.2.53] with 32 bytes of data:\r\n",
             "(0% loss),\r\n\r\nDNS Resolution Test:\r\nServer:  UnKnown\r\n",
             "          192.0.2.53\r\n\r\nNetwork Routes:\r\n=====",
         }) {
        // A part that spans a caption and the text on both sides of it also fixes which block
        // follows which, and the empty line between them.
        EXPECT_TRUE(probe::contains(details, part)) << part << "\n---\n" << details;
    }
    EXPECT_TRUE(details.ends_with("192.0.2.40     35\r\n")) << details;

    std::vector<std::string> commands;
    for (const auto& run : replay->runs()) commands.push_back(run.command_line);
    // The whole list is compared, so an added, dropped or reordered command fails here. The time
    // limits below rely on this order: index 4 is ping, 5 is nslookup, 6 is route print.
    EXPECT_EQ(commands, (std::vector<std::string>{"ipconfig", "ipconfig /all", "netsh wlan show interfaces",
                                                  "netsh wlan show profiles", "ping -n 4 dns.google", "nslookup dns.google",
                                                  "route print"}));
    EXPECT_EQ(replay->runs()[4].timeout, std::chrono::seconds(30));
    EXPECT_EQ(replay->runs()[5].timeout, std::chrono::seconds(30));
    EXPECT_EQ(replay->runs()[6].timeout, std::chrono::seconds(60));
}

// On Linux the ping takes "-c" for its count instead of "-n" and the file's line ends are "\n",
// but the captions keep their Windows command names.
TEST(WirelessConnectivity, EmptyOutputsAreReplacedAndTheHostIsTheConfiguredOne) {
    ReplayGuard replay(ordered_json{
        {"os", "linux"},
        {"env", {{"PEXLO_CONNECTIVITY_HOST", "192.0.2.99"}}},
        {"commands",
         {{{"command_line", "ping -c 4 192.0.2.99"}, {"stdout", "64 bytes from 192.0.2.99: icmp_seq=1 ttl=64 time=0.1 ms"}},
          {{"contains", ""}, {"stdout", ""}}}},
    });
    const auto outcome = run_wireless();
    // The reply to the ping alone decides for connectivity, although no network configuration
    // could be shown above it.
    EXPECT_EQ(outcome.printed, "=== Diagnosing Wireless Connectivity ===\nNetwork Configuration:\n\n" + std::string(CONNECTIVITY));
    // Compared in full, so each command's own replacement sentence must stand under its caption,
    // and the ping's caption must name the configured host.
    EXPECT_EQ(outcome.details,
              std::string("=== Wireless Connectivity Technical Details ===\n\n"
                          "Network Configuration (ipconfig):\nUnable to retrieve network configuration\n\n"
                          "Detailed Network Configuration (ipconfig /all):\nUnable to retrieve detailed network configuration\n\n"
                          "Wireless Interfaces:\nUnable to retrieve wireless interfaces\n\n"
                          "Wireless Profiles:\nUnable to retrieve wireless profiles\n\n"
                          "Connectivity Test (ping 192.0.2.99):\n64 bytes from 192.0.2.99: icmp_seq=1 ttl=64 time=0.1 ms\n\n"
                          "DNS Resolution Test:\nUnable to perform DNS test\n\n"
                          "Network Routes:\nUnable to retrieve route information\n"));
}

// A ping that ran without replies means no connectivity; one that never ran (missing, timed out, a test
// host that is never put into a command) is not checked, with no network reset advised.
TEST(WirelessConnectivity, PingsWithoutRepliesMeanNoConnectivityAndPingsThatCannotRunAreNotChecked) {
    const std::string not_checked = "Result: Not checked: internet connectivity (";
    // In the unchecked cases the last line must start with ending and close with advice. The
    // middle is left open, because the reason for a missing ping carries text that the table does
    // not fix.
    const struct {
        const char* name;
        std::string host;
        ordered_json ping_answer;  // null: no answer, the command is missing
        std::string in_details;
        std::string ending;  // the last line's start; empty: no connectivity
        std::string advice = "";
    } cases[] = {
        {"timed out", "dns.google", {{"timeout", true}}, "Connectivity Test (ping dns.google):\r\nError: command timed out after 30s\r\n",
         not_checked + "command timed out after 30s). Recommendation: ", "Run the diagnosis again when the system is less busy."},
        {"unreachable", "dns.google", {{"stdout", "Reply from 192.0.2.1: Destination host unreachable."}},
         "\r\nReply from 192.0.2.1: Destination host unreachable.\r\n", ""},
        {"refused with an exit code", "dns.google", {{"stdout", "Request timed out."}, {"exit_code", 1}},
         "Connectivity Test (ping dns.google):\r\nError: Request timed out.\r\n", ""},
        {"missing", "dns.google", nullptr, "Connectivity Test (ping dns.google):\r\nError: ",
         not_checked + "ping could not be started: ", "Install ping or allow it to start, then run the diagnosis again."},
        {"host with shell characters", "192.0.2.1; echo hacked", {{"stdout", "Reply from 192.0.2.1: TTL=64"}},
         "Connectivity Test (ping 192.0.2.1; echo hacked):\r\nError: the test host \"192.0.2.1; echo hacked\" is not a host name or address\r\n",
         not_checked + "the test host \"192.0.2.1; echo hacked\" is not a host name or address). Recommendation: ",
         "Set PEXLO_CONNECTIVITY_HOST to a host name or address."},
        {"host read as an option", "-t", {{"stdout", "Reply from 192.0.2.1: TTL=64"}}, "DNS Resolution Test:\r\nError: the test host \"-t\"",
         not_checked + "the test host \"-t\" is not a host name or address). Recommendation: ",
         "Set PEXLO_CONNECTIVITY_HOST to a host name or address."},
    };
    for (const auto& c : cases) {
        ordered_json profile = {{"os", "windows"}, {"env", {{"PEXLO_CONNECTIVITY_HOST", c.host}}}, {"commands", ordered_json::array()}};
        // With no entry for it the ping cannot be started, which is how the missing command is
        // played.
        if (!c.ping_answer.is_null()) {
            auto answer = c.ping_answer;
            // Matches the fixed part of the command line, whatever the host. So a reply with a TTL
            // is waiting even for the two rejected hosts, and a ping started despite the rejection
            // would not end in "Not checked".
            answer["contains"] = "ping -n 4";
            profile["commands"].push_back(answer);
        }
        ReplayGuard replay(profile);
        const auto outcome = run_wireless();
        if (c.ending.empty()) {
            EXPECT_TRUE(outcome.printed.ends_with(NO_CONNECTIVITY)) << c.name << "\n" << outcome.printed;
        } else {
            // The text ends with a line end, so the search starts one character before it. For
            // "a\nb\n", of size 4, it starts at 2, finds the line end at 1 and cuts from 2, which
            // gives "b\n".
            const auto last = outcome.printed.substr(outcome.printed.rfind('\n', outcome.printed.size() - 2) + 1);
            EXPECT_TRUE(last.starts_with(c.ending)) << c.name << "\n" << outcome.printed;
            EXPECT_TRUE(last.ends_with(c.advice + "\n")) << c.name << "\n" << outcome.printed;
            EXPECT_FALSE(probe::contains(outcome.printed, "No internet connectivity detected.")) << c.name;
            EXPECT_FALSE(probe::contains(outcome.printed, "netsh int ip reset")) << c.name;
        }
        EXPECT_TRUE(probe::contains(outcome.details.value(), c.in_details)) << c.name << "\n" << outcome.details.value();
        // The host is an argument of nslookup too, so every command that was started is searched,
        // not just the ping.
        for (const auto& run : replay->runs()) EXPECT_FALSE(probe::contains(run.command_line, "hacked")) << c.name;
    }
}

TEST(WirelessConnectivity, AnUnwritableDetailsFileIsWarnedAboutAndTheVerdictStillFollows) {
    ReplayGuard replay(testing_support::machine("win10-desktop-wired"));
    const auto outcome = testing_support::run_with_unwritable_details(find_diagnostic("wireless_connectivity"), WIRELESS_DETAILS);
    // The failed save shows up in the printed text alone; the run itself must not end in an error.
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(probe::contains(outcome.printed, "\nWarning: Could not save technical details: ")) << outcome.printed;
    EXPECT_TRUE(outcome.printed.ends_with(CONNECTIVITY)) << outcome.printed;
}

}  // namespace
}  // namespace pexlo::scenarios
