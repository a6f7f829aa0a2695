/*
 * Runs the blue_screen diagnostic against replayed machines and checks the printed summary and the
 * details text it leaves behind. A test takes a JSON machine profile, changes what matters to it,
 * hands it to a ReplayGuard and then calls run_blue_screen, so the guard has to be built first and
 * stay in scope during the run. Cases start either from a recorded machine or from quiet_machine,
 * whose findings need no action. The returned outcome carries the printed text, the details and an
 * error flag, and the checks compare whole summaries or search for single lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using testing_support::answer_first;
using testing_support::printed_lines;
using testing_support::profile_of;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

// The same details file name goes to the ordinary run and to the run with an unwritable file, so
// both exercise the same output.
constexpr std::string_view BSOD_DETAILS = "bsod_details.txt";

// Looks the diagnostic up by its name on each call and sets up no machine of its own, so the
// caller must already hold a ReplayGuard.
testing_support::ScenarioOutcome run_blue_screen() {
    return run_scenario(find_diagnostic("blue_screen"), BSOD_DETAILS);
}

// A Windows machine with a quiet memory and disk, an empty minidump folder, no events and no devices;
// each test changes what it is about.
ordered_json quiet_machine() {
    // The values sit below anything that draws advice: at 50 percent memory and disk the run ends
    // in "No action required.", which the last test relies on. An entry in "commands" pairs a
    // piece of a command line with the answer to give, so a probe whose command text changes no
    // longer finds its answer here.
    return {
        {"os", "windows"},
        {"commands",
         {{{"contains", "wevtutil qe System"}, {"stdout", ""}},
          {{"contains", "ProblemCode"}, {"stdout", "[]"}}}},
        {"directories", {{"C:\\Windows\\Minidump", ordered_json::array()}}},
        {"metrics",
         {{"virtual_memory", {{"total", 100}, {"available", 50}, {"used", 50}, {"free", 50}, {"percent", 50.0}}},
          {"disk_usage", {{"C:\\", {{"total", 100}, {"used", 50}, {"free", 50}, {"percent", 50.0}}}}}}},
    };
}

// The two recorded machines; the desktop's memory and disk are recorded full, so its healthy day gets
// room on both.
TEST(BlueScreen, RecordedMachinesPrintTheirWholeSummary) {
    auto healthy = profile_of("win10-desktop-wired");
    // These two numbers reappear in the expected summary as 41.3% and 35.0%. Left as recorded, the
    // same desktop would report 92.0% and 95.0% and gain two recommendations, which is the third
    // case.
    healthy["metrics"]["virtual_memory"]["percent"] = 41.3;
    healthy["metrics"]["disk_usage"]["C:\\"]["percent"] = 35.0;
    const struct {
        const char* name;
        ordered_json profile;
        std::string summary;
    } cases[] = {
        {"notebook with crashes", profile_of("win11-notebook-wifi"),
         printed_lines({"=== Diagnosing Blue Screen Error ===", "Result:",
                        "- Found 2 minidump file(s). Analyze with BlueScreenView or Event Viewer.",
                        "- 3 unexpected shutdown(s) in the last 7 days. Likely BSOD or power related.",
                        "- Memory usage: 45.2%.", "- Disk usage: 80.0%.", "- 1 drivers found with errors.",
                        "Recommendation:", "- Analyze minidump files for error codes and drivers involved.",
                        "- Check for hardware issues and update drivers.",
                        "- Update or reinstall problematic drivers via Device Manager."})},
        {"healthy desktop", healthy,
         printed_lines({"=== Diagnosing Blue Screen Error ===", "Result:",
                        "- No minidump files found. Check Event Viewer (System logs) for Event ID 1001.",
                        "- Memory usage: 41.3%.", "- Disk usage: 35.0%.", "Recommendation:", "- No action required."})},
        {"desktop with full memory and disk", profile_of("win10-desktop-wired"),
         printed_lines({"=== Diagnosing Blue Screen Error ===", "Result:",
                        "- No minidump files found. Check Event Viewer (System logs) for Event ID 1001.",
                        "- Memory usage: 92.0%.", "- Disk usage: 95.0%.", "Recommendation:",
                        "- High memory usage detected. Test RAM or upgrade if needed.", "- Disk nearly full. Free up space."})},
    };
    for (const auto& c : cases) {
        // The guard is built inside the loop so that one case's replay ends before the next
        // machine is set up.
        ReplayGuard replay(c.profile);
        const auto outcome = run_blue_screen();
        // Comparing the whole text also catches extra, missing or reordered lines; the case name
        // tells which machine failed.
        EXPECT_EQ(outcome.printed, c.summary) << c.name;
        EXPECT_FALSE(outcome.error) << c.name;
    }
}

TEST(BlueScreen, DetailsHoldTheEventTextAndOneIconLinePerDevice) {
    ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    const auto details = run_blue_screen().details.value();
    // The time of the run is not fixed, so only the first two digits of the year are compared.
    EXPECT_TRUE(details.starts_with("Blue screen diagnostics - 20")) << details;
    const auto events_at = details.find("\r\n\r\nUnexpected shutdown events (last 7 days):\r\nEvent[0]:\r\n");
    // Stops the test here if the section is absent, since the position check below would mean
    // nothing with npos.
    ASSERT_NE(events_at, std::string::npos) << details;
    // The heading has 26 characters and a timestamp such as 2026-12-14 07:41:55 has 19, so the
    // events section must begin at offset 45. This pins the width of the timestamp without
    // depending on its value.
    EXPECT_EQ(events_at, std::string_view("Blue screen diagnostics - 2026-12-14 07:41:55").size()) << details;
    // Matching the end of the text fixes the order of the sections and shows that nothing follows
    // the last device. The icon goes with the status: a check mark for OK, a warning sign for
    // Error and a question mark for Unknown.
    EXPECT_TRUE(details.ends_with(testing_support::crlf_lines({
        "  Description: ",
        "The system has rebooted without cleanly shutting down first.",
        "",
        "Full driver dump:",
        "Driver status summary with icons:",
        "\u2705 Generic Wi-Fi 6 Adapter | Status: OK | ProblemCode: 0",
        "\u2705 HID Keyboard Device | Status: OK | ProblemCode: 0",
        "\u26a0\ufe0f Imagined Fingerprint Reader | Status: Error | ProblemCode: 28",
        "\u2753 Unknown device | Status: Unknown | ProblemCode: 0",
    }))) << details;

    // The notebook's guard is still alive at this point, so this check depends on the newer guard
    // taking over; the two are destroyed in reverse order at the end of the test.
    ReplayGuard healthy(testing_support::machine("win10-desktop-wired"));
    EXPECT_NE(run_blue_screen().details.value().find("\r\nUnexpected shutdown events (last 7 days):\r\nNone\r\n\r\nFull driver dump:\r\n"),
              std::string::npos);
}

TEST(BlueScreen, MinidumpFolderFindings) {
    // A listing is either an array of file names or an object with an "error" text for a folder
    // that cannot be read. Access denied gets its own wording about administrator rights, while
    // another error gives the general one. Among a.dmp, MEMORY.DMP, b.dmp and c.dmp.bak two files
    // count: the names that end in lower-case .dmp.
    const struct {
        ordered_json listing;  // null: no such folder
        std::string result;
        bool recommends_enabling;
        bool recommends_analysis;
    } cases[] = {
        {nullptr, "Minidump directory not found. Enable minidumps in System Properties > Advanced > Startup and Recovery.", true, false},
        {{{"error", "Access is denied"}}, "Not checked: minidump files (Minidump directory requires administrator rights to read)", false, false},
        {{{"error", "The device is not ready"}}, "Not checked: minidump files (Error accessing Minidump directory)", false, false},
        {{"MEMORY.DMP", "OLD.DMP", "notes.txt"}, "No minidump files found. Check Event Viewer (System logs) for Event ID 1001.", false, false},
        {{"a.dmp", "MEMORY.DMP", "b.dmp", "c.dmp.bak"}, "Found 2 minidump file(s). Analyze with BlueScreenView or Event Viewer.", false, true},
    };
    for (const auto& c : cases) {
        auto profile = quiet_machine();
        if (c.listing.is_null()) {
            // Removes the whole table rather than one entry, so the replayed machine has no
            // Minidump folder to list.
            profile.erase("directories");
        } else {
            profile["directories"]["C:\\Windows\\Minidump"] = c.listing;
        }
        ReplayGuard replay(profile);
        const auto printed = run_blue_screen().printed;
        // The minidump finding has to be the first result line, and the closing newline makes sure
        // that nothing is added to it.
        EXPECT_TRUE(printed.starts_with("=== Diagnosing Blue Screen Error ===\nResult:\n- " + c.result + "\n")) << printed;
        // Comparing with the flag tests both directions: the advice must be there when the folder
        // is missing and must be absent otherwise.
        EXPECT_EQ(probe::contains(printed, "- Enable minidump creation for future BSOD analysis.\n"), c.recommends_enabling)
            << printed;
        EXPECT_EQ(probe::contains(printed, "- Analyze minidump files for error codes and drivers involved.\n"),
                  c.recommends_analysis)
            << printed;
    }
}

TEST(BlueScreen, UnexpectedShutdownsAreCountedUpToFiveAndRefusalsAreNotChecked) {
    std::string six_events;
    // Builds Event[0] to Event[5], one more than the query asks for with /c:5. The printed count
    // must stop at 5, while the details must still hold "Event[5]:", so the limit applies to the
    // count and not to the saved text.
    for (int i = 0; i < 6; ++i) six_events += "Event[" + std::to_string(i) + "]:\r\n  Event ID: 41\r\n";
    const struct {
        ordered_json answer;
        std::string result;  // empty: no shutdown result
        // Text that must appear in the details whether the query succeeded or not; a failed query
        // leaves "Error: " and its reason under the same caption.
        std::string in_details;
        std::string not_checked = "";  // the result of a query that gave no answer
    } cases[] = {
        {{{"stdout", "Event[0]:\r\n  Event ID: 41\r\n"}}, "1 unexpected shutdown(s) in the last 7 days. Likely BSOD or power related.",
         "Unexpected shutdown events (last 7 days):\r\nEvent[0]:\r\n  Event ID: 41\r\n\r\n"},
        {{{"stdout", six_events}}, "5 unexpected shutdown(s) in the last 7 days. Likely BSOD or power related.", "Event[5]:"},
        {{{"stdout", ""}, {"stderr", "Access is denied.\r\n"}, {"exit_code", 5}}, "",
         "Unexpected shutdown events (last 7 days):\r\nError: Access is denied.\r\n\r\n",
         "Not checked: unexpected shutdowns (Access is denied.)\n"},
        {{{"timeout", true}}, "", "Unexpected shutdown events (last 7 days):\r\nError: command timed out after 30s\r\n",
         "Not checked: unexpected shutdowns (command timed out after 30s)\n"},
        {{{"stdout", "No events were found."}}, "", "Unexpected shutdown events (last 7 days):\r\nNo events were found.\r\n"},
    };
    for (const auto& c : cases) {
        auto profile = quiet_machine();
        // Copied because the cases are const and the command text still has to be added.
        auto answer = c.answer;
        // Spelling out the command ties the answer to this exact query. The limit 604800000 is
        // seven days in milliseconds: 7 x 86400 x 1000, which matches the "last 7 days" in the
        // texts.
        answer["contains"] = {"wevtutil qe System /q:\"*[System[(EventID=41) and TimeCreated[timediff(@SystemTime) <= 604800000]]]\" /c:5 /rd:true /f:text"};
        // The quiet machine already holds a shorter entry that fits this command and answers with
        // empty output. The case's answer has to win over it, or no shutdown would be counted.
        answer_first(profile, answer);
        ReplayGuard replay(profile);
        const auto outcome = run_blue_screen();
        // Holds for the failed queries and for "No events were found." too: none of them may claim
        // a shutdown count.
        EXPECT_EQ(probe::contains(outcome.printed, "unexpected shutdown(s)"), !c.result.empty()) << outcome.printed;
        if (!c.result.empty()) {
            EXPECT_TRUE(probe::contains(outcome.printed, "- " + c.result + "\n")) << outcome.printed;
            EXPECT_TRUE(probe::contains(outcome.printed, "- Check for hardware issues and update drivers.\n"));
        }
        EXPECT_TRUE(probe::contains(outcome.details.value(), c.in_details)) << outcome.details.value();
        // A query that ran and found nothing must not be reported as unchecked; only the refused
        // and the timed-out case set this text.
        EXPECT_EQ(probe::contains(outcome.printed, "- Not checked: unexpected shutdowns"), !c.not_checked.empty())
            << outcome.printed;
        if (!c.not_checked.empty()) {
            EXPECT_TRUE(probe::contains(outcome.printed, "- " + c.not_checked)) << outcome.printed;
        }
        // The first command run has to be the event query with its 30 second limit, the same
        // figure that the timed-out case quotes in its message.
        EXPECT_EQ(replay->runs().at(0).timeout, std::chrono::seconds(30));
    }
}

TEST(BlueScreen, FailedProbesBecomeTheirResultTexts) {
    const struct {
        const char* name;
        // Arrays are replaced whole and a null removes its key. The "commands" changes therefore
        // drop both quiet answers and leave just the one listed, and a null "disk_usage" gives a
        // drive with no usage at all.
        ordered_json change;  // merged into the quiet machine
        std::string result;      // the start of the result line
        std::string advice;      // the recommendation that lets the probe run
        std::string in_details;  // empty: not checked
    } cases[] = {
        {"PowerShell missing", {{"commands", {{{"contains", "wevtutil"}, {"stdout", ""}}}}},
         "Not checked: drivers (PowerShell could not be started: ",
         "Install PowerShell or allow it to start, then run the diagnosis again.",
         "Full driver dump:\r\nDriver query failed: PowerShell could not be started: "},
        {"device query timing out", {{"commands", {{{"contains", "ProblemCode"}, {"timeout", true}}}}},
         "Not checked: drivers (PowerShell timed out after 60 seconds)\n", "Run the diagnosis again when the system is less busy.",
         "Full driver dump:\r\nDriver query failed: PowerShell timed out after 60 seconds\r\n"},
        {"malformed device list", {{"commands", {{{"contains", "ProblemCode"}, {"stdout", "[{\"FriendlyName\": "}}}}},
         "Not checked: drivers (PowerShell output is not valid JSON)\n", "Run as administrator to let this check run.",
         "Driver query failed: PowerShell output is not valid JSON\r\n"},
        {"memory unreadable", {{"metrics", {{"virtual_memory", {{"error", "GlobalMemoryStatusEx failed"}}}}}},
         "Not checked: memory usage (GlobalMemoryStatusEx failed)\n", "Run as administrator to let this check run.", ""},
        {"drive without usage", {{"metrics", {{"disk_usage", nullptr}}}}, "Not checked: disk usage (not present)\n",
         "Run as administrator to let this check run.", ""},
        {"no metrics facility", {{"metrics", nullptr}},
         "Not checked: memory usage (the system-metrics facility is not available)\n",
         "Run as administrator to let this check run.", ""},
    };
    for (const auto& c : cases) {
        auto profile = quiet_machine();
        // Must come before the guard is built, as the guard is given the finished profile.
        profile.merge_patch(c.change);
        ReplayGuard replay(profile);
        const auto outcome = run_blue_screen();
        EXPECT_FALSE(outcome.error) << c.name;
        // Texts that stop at a colon or bracket leave the rest of the system's message open, while
        // those ending in a newline pin the full line.
        EXPECT_TRUE(probe::contains(outcome.printed, "\n- " + c.result)) << c.name << "\n" << outcome.printed;
        // Searches from the recommendation heading onwards so that a result line cannot pass for
        // advice. The heading is tested first because substr would throw if find returned npos.
        EXPECT_TRUE(probe::contains(outcome.printed, "\nRecommendation:\n") &&
                    probe::contains(outcome.printed.substr(outcome.printed.find("\nRecommendation:\n")), "\n- " + c.advice + "\n"))
            << c.name << "\n" << outcome.printed;
        // A check that could not run must not let the summary sound as if the machine were fine.
        EXPECT_FALSE(probe::contains(outcome.printed, "No action required.")) << c.name;
        if (!c.in_details.empty()) {
            EXPECT_TRUE(probe::contains(outcome.details.value(), c.in_details)) << outcome.details.value();
        }
    }
}

TEST(BlueScreen, AnUnwritableDetailsFileIsWarnedAboutBeforeTheResult) {
    ReplayGuard replay(quiet_machine());
    const auto outcome = testing_support::run_with_unwritable_details(find_diagnostic("blue_screen"), BSOD_DETAILS);
    EXPECT_FALSE(outcome.error);
    // The reason after the colon is left out of the comparison, as it depends on how the write
    // failed.
    const auto warning = outcome.printed.find("Warning: Could not save technical details: ");
    ASSERT_NE(warning, std::string::npos) << outcome.printed;
    EXPECT_LT(warning, outcome.printed.find("Result:\n"));
    // Failing to save the details must not cut the diagnosis short: the summary still runs to its
    // last line.
    EXPECT_TRUE(outcome.printed.ends_with("Recommendation:\n- No action required.\n")) << outcome.printed;
}

}  // namespace
}  // namespace pexlo::scenarios
