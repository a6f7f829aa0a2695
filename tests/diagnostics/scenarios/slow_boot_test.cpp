/*
 * Runs the slow-boot diagnostic against replayed Windows machines and compares its printed summary
 * and its details file with the expected text. A case builds a machine, either a recorded profile
 * or a small one from machine_answering, hands it to a ReplayGuard and then calls run_slow_boot,
 * so the guard has to be in place before the run. Printed text has "\n" line ends, the details
 * "\r\n". The uptime follows the real clock, so tests either mask it with without_uptime or set
 * the boot time relative to now.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>

#include "diagnostics/scenarios/scenarios.h"
#include "probe/text.h"
#include "scenario_outcome.h"

namespace pexlo::scenarios {
namespace {

using nlohmann::ordered_json;
using testing_support::printed_lines;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

constexpr std::string_view BOOT_DETAILS = "slow_boot_details.txt";
// Cases give this under "command_line" as the whole command, while other answers are found by a
// part of their text. It also holds "Diagnostics-Performance", which machine_answering answers
// with nothing, so a case's own answer has to come earlier in the list. The literals join without
// a separator, hence the space at the end of the inner ones.
constexpr std::string_view BOOT_EVENTS =
    "powershell -NoProfile \"Get-WinEvent -FilterHashtable "
    "@{LogName='Microsoft-Windows-Diagnostics-Performance/Operational'; ID=100} -MaxEvents 5 | "
    "Format-List TimeCreated, Message\"";

// Stands for a boot without problems and without checks left undone. After an unchecked probe the
// last two lines still appear without the first, so tests search for the whole block when they
// mean "normal".
const std::string NORMAL_ADVICE = printed_lines({
    "- Boot performance appears normal.",
    "- Regularly review startup programs for optimal performance.",
    "- Keep your system updated and restart occasionally.",
});

testing_support::ScenarioOutcome run_slow_boot() {
    return run_scenario(find_diagnostic("slow_boot"), BOOT_DETAILS);
}

// The uptime depends on the clock; the rest of the text does not.
std::string without_uptime(const std::string& text) {
    // Static, so the pattern is compiled once. It takes digits, a dot and one decimal: "Current
    // uptime: 2.5 hours" becomes "Current uptime: U hours", while a negative or unknown uptime
    // stays as printed and fails the comparison.
    static const std::regex uptime("Current uptime: [0-9]+\\.[0-9] hours");
    return std::regex_replace(text, uptime, "Current uptime: U hours");
}

// Seconds since the epoch with their fraction, the unit of "boot_time" in a profile, so offsets in
// seconds can be added directly.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A machine that answers the given commands (PowerShell scripts by a part of their text) and every other
// probe with nothing to report.
ordered_json machine_answering(ordered_json commands) {
    // The quiet answers go behind the caller's. Several match the same commands as a case's own
    // answers, such as "Win32_StartupCommand", and the tests count on the earlier entry being
    // used. Put in front, they would silence the answer under test.
    for (const char* quiet : {"Diagnostics-Performance", "Win32_StartupCommand", "CurrentVersion\\Run", "StartMode='Auto'",
                              "HiberbootEnabled", "Get-PhysicalDisk", "TotalPhysicalMemory"}) {
        commands.push_back({{"contains", quiet}, {"stdout", ""}});
    }
    // 9000 seconds are 2.5 hours, which some tests expect literally. The uptime has one decimal,
    // so the short time between building the machine and running the scenario does not change it.
    return {{"os", "windows"}, {"commands", std::move(commands)}, {"metrics", {{"boot_time", seconds_now() - 9000}}}};
}

// The same item count times as a JSON array: 3 of x give "[x,x,x]", and 0 gives "[]", which is
// valid JSON for an empty answer.
std::string json_list(std::size_t count, const std::string& item) {
    std::string list = "[";
    for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + item;
    return list + "]";
}

// Compares the whole text, so an extra, missing or reordered line fails. The notebook has problems
// and gets only their advice; the desktop has none, and NORMAL_ADVICE follows its
// "Recommendation:" line directly.
TEST(SlowBoot, RecordedMachinesPrintTheirWholeSummary) {
    // The boot moment is printed as a date and time of day, so the time zone is fixed to keep the
    // expected text the same on every test machine.
    testing_support::ScopedUtc utc;
    const struct {
        const char* machine;
        std::string summary;
    } cases[] = {
        {"win11-notebook-wifi",
         printed_lines({"=== Diagnosing Slow Boot Time ===", "Result:", "- System booted at: 2026-12-14 07:41:55",
                        "- Current uptime: U hours", "- Last boot took 75 seconds (slow)", "- Fast Startup is disabled.",
                        "- Disk health warning detected.", "- High number of startup programs: 16", "Recommendation:",
                        "- Boot time is slower than optimal (should be under 60 seconds).",
                        "- Consider enabling Fast Startup for faster boot times.",
                        "- Check disk health - failing disk can cause slow boot.",
                        "- Disable unnecessary startup programs in Task Manager."})},
        {"win10-desktop-wired",
         printed_lines({"=== Diagnosing Slow Boot Time ===", "Result:", "- System booted at: 2026-12-15 06:00:00",
                        "- Current uptime: U hours", "- Last boot took 21 seconds (good)", "- Fast Startup is enabled.",
                        "- Startup programs: 6", "Recommendation:"}) +
             NORMAL_ADVICE},
    };
    for (const auto& c : cases) {
        // Made anew in the loop body, so each machine is replayed for its own case only.
        ReplayGuard replay(testing_support::machine(c.machine));
        EXPECT_EQ(without_uptime(run_slow_boot().printed), c.summary) << c.machine;
    }
}

// Checks the start and the end of the file exactly and samples the middle.
TEST(SlowBoot, DetailsHoldEveryProbeUnderItsCaption) {
    testing_support::ScopedUtc utc;
    ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    const auto details = without_uptime(run_slow_boot().details.value());
    EXPECT_TRUE(details.starts_with("=== Slow Boot Time Technical Details ===\r\n\r\nBoot Time Information:\r\n"
                                    "System booted at: 2026-12-14 07:41:55.250000\r\nCurrent uptime: U hours\r\n\r\n"
                                    "Windows Boot Performance Events:\r\nTimeCreated : 12/14/2026 7:43:10 AM\r\n"))
        << details;
    // Most parts run from the end of one section over the next caption, which pins the order of
    // those neighbours and the blank line between them as well as their content.
    for (const auto* part : {
             "Incident Time (UTC)   :  12/14/2026 7:41:55 AM\r\n\r\nStartup Programs (Win32_StartupCommand):\r\n"
             "Imagined Helper 01 | \"C:\\Program Files\\Imagined\\helper01.exe\" /background | "
             "HKU\\S-1-5-21-1000\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\r\n"
             "Imagined Helper 02 | \"C:\\Program Files\\Imagined\\helper02.exe\" /background | Startup\r\n",
             "Imagined Helper 16 | \"C:\\Program Files\\Imagined\\helper16.exe\" /background | Startup\r\n\r\n"
             "Registry Startup Entries (HKLM Run):\r\nSecurityHealth : C:\\Windows\\system32\\SecurityHealthSystray.exe\r\n",
             "\r\n\r\nUser Startup Entries (HKCU Run):\r\nNo user startup entries found\r\n\r\n"
             "Auto-Start Services (3):\r\nAudioSrv - Windows Audio (Running)\r\nDhcp - DHCP Client (Running)\r\n"
             "ImaginedUpdater - Imagined Updater Service (Stopped)\r\n\r\nFast Startup Status:\r\nHiberbootEnabled : 0\r\n",
             "\r\n\r\nDisk Health Status:\r\nExample NVMe SSD 1TB (SSD): Health Healthy, Status OK\r\n"
             "Example SATA HDD 2TB (HDD): Health Warning, Status OK, Predictive Failure\r\n\r\n"
             "System Configuration:\r\nTotalPhysicalMemory NumberOfProcessors\r\n",
         }) {
        EXPECT_TRUE(probe::contains(details, part)) << part << "\n---\n" << details;
    }
    // The last section is closed by a blank line too, like the ones before it.
    EXPECT_TRUE(details.ends_with("34359738368                  1\r\n\r\n")) << details;
}

// The rating follows the rounded seconds: 30500 ms is 30.5, rounds to the even 30 and is still
// good, and 60499 ms rounds to 60 and is still moderate. 31500 ms becomes 32 and is moderate,
// 61000 ms is slow. Letter case and spacing around the number do not matter, and the first
// duration wins over a later 90000 ms. A "Boot Duration" without a millisecond figure is passed
// over for a figure in written-out seconds, so "12s" is skipped and "9 Seconds" is taken.
TEST(SlowBoot, TheBootDurationComesFromTheFirstEventAndRoundsHalvesToEven) {
    const struct {
        std::string events;
        std::string result;  // empty: no duration result
        // True for a slow boot only; a moderate one gets advice but is no problem.
        bool problem;
    } cases[] = {
        {"Message : Windows has started up:\r\n     Boot Duration  :  45500ms\r\n", "Last boot took 46 seconds (moderate)", false},
        {"Boot Duration : 44500ms", "Last boot took 44 seconds (moderate)", false},
        {"Boot Duration:61000 ms", "Last boot took 61 seconds (slow)", true},
        {"Boot Duration : 60499ms", "Last boot took 60 seconds (moderate)", false},
        {"Boot Duration : 30000ms", "Last boot took 30 seconds (good)", false},
        {"Boot Duration : 30500ms", "Last boot took 30 seconds (good)", false},
        {"boot duration : 31500 MS\r\nBoot Duration : 90000ms", "Last boot took 32 seconds (moderate)", false},
        {"Boot Duration : unknown\r\nThe boot took 95 seconds.", "Last boot took 95 seconds (slow)", true},
        {"Boot Duration : 12s, MainPathBootTime : 9 Seconds", "Last boot took 9 seconds (good)", false},
        {"TimeCreated : 12/14/2026 7:43:10 AM", "", false},
    };
    for (const auto& c : cases) {
        // A brace list becomes a JSON object only when each element is a pair starting with a
        // string. Here the inner level is one answer object and the level around it the list of
        // commands, so dropping a pair of braces changes the shape.
        ReplayGuard replay(machine_answering({{{"command_line", BOOT_EVENTS}, {"stdout", c.events}}}));
        const auto printed = run_slow_boot().printed;
        // Compares two truth values, so a duration line that should not be there fails just as a
        // missing one does.
        EXPECT_EQ(probe::contains(printed, "- Last boot took"), !c.result.empty()) << c.events << "\n" << printed;
        if (!c.result.empty()) {
            EXPECT_TRUE(probe::contains(printed, "\n- " + c.result + "\n")) << c.events << "\n" << printed;
        }
        EXPECT_EQ(probe::contains(printed, "- Boot time is slower than optimal (should be under 60 seconds).\n"), c.problem)
            << c.events;
        // An empty expected result does not contain "moderate", so without a duration this line
        // must be absent.
        EXPECT_EQ(probe::contains(printed, "- Boot time could be improved.\n"), probe::contains(c.result, "moderate")) << c.events;
        // A moderate boot is told that it could be improved and still gets the normal advice.
        EXPECT_EQ(probe::contains(printed, NORMAL_ADVICE), !c.problem) << c.events;
    }
}

// Three ways to get no boot log: access refused, a timeout, and a PowerShell that does not start.
// Each must appear as "Not checked" with advice that fits its cause, since silence would read as a
// good result.
TEST(SlowBoot, ARefusedBootLogIsNotCheckedAndNothingIsCalledNormal) {
    const struct {
        ordered_json answer;
        std::string result;
        // The first recommendation, without its "- ".
        std::string advice;
        std::string in_details;
    } cases[] = {
        {{{"stdout", ""}, {"stderr", "Get-WinEvent : Attempted to perform an unauthorized operation."}, {"exit_code", 1}},
         "Not checked: Boot performance log requires administrator rights", "Run as administrator to let this check run.",
         "Windows Boot Performance Events:\r\nBoot performance log requires administrator rights (or no boot events recorded).\r\n"
         "Error: Get-WinEvent : Attempted to perform an unauthorized operation.\r\n\r\n"},
        {{{"timeout", true}}, "Not checked: boot performance log (command timed out after 60s)",
         "Run the diagnosis again when the system is less busy.", "Error: command timed out after 60s\r\n\r\n"},
        {{{"start_failure", true}}, "Not checked: boot performance log (powershell could not be started: ",
         "Install PowerShell or allow it to start, then run the diagnosis again.", "Error: cannot start "},
    };
    for (const auto& c : cases) {
        auto answer = c.answer;
        // Added to a copy, as the cases are const; this ties the answer to the boot log command,
        // and the remaining probes stay quiet.
        answer["command_line"] = BOOT_EVENTS;
        ReplayGuard replay(machine_answering({answer}));
        const auto outcome = run_slow_boot();
        EXPECT_TRUE(probe::contains(outcome.printed, "\n- " + c.result)) << outcome.printed;
        EXPECT_FALSE(probe::contains(outcome.printed, "Last boot took"));
        EXPECT_FALSE(probe::contains(outcome.printed, "Boot performance appears normal.")) << outcome.printed;
        // Matching to the end of the text shows that the two general lines remain while the
        // "appears normal" line before them is gone.
        EXPECT_TRUE(outcome.printed.ends_with("Recommendation:\n- " + c.advice +
                                              "\n- Regularly review startup programs for optimal performance.\n- Keep your system "
                                              "updated and restart occasionally.\n"))
            << outcome.printed;
        EXPECT_TRUE(probe::contains(outcome.details.value(), c.in_details)) << outcome.details.value();
    }
    // A log without boot events is an answer: nothing is unchecked and the boot counts as normal.
    ReplayGuard no_events(machine_answering({{{"command_line", BOOT_EVENTS},
                                              {"stderr", "Get-WinEvent : No events were found that match the specified "
                                                         "selection criteria."},
                                              {"exit_code", 1}}}));
    // The exit code is 1 as in the refused case, so the error text, not the code, has to tell an
    // empty log from a refused one.
    const auto quiet = run_slow_boot();
    EXPECT_FALSE(probe::contains(quiet.printed, "Not checked")) << quiet.printed;
    EXPECT_TRUE(probe::contains(quiet.printed, NORMAL_ADVICE)) << quiet.printed;
    // Output of nothing but white space counts as no events, and the details say so instead of
    // showing a blank section.
    ReplayGuard empty(machine_answering({{{"command_line", BOOT_EVENTS}, {"stdout", "  \r\n"}}}));
    EXPECT_TRUE(probe::contains(run_slow_boot().details.value(), "Windows Boot Performance Events:\r\nNo boot performance events found\r\n\r\n"));
}

// The cases sit on both sides of each limit. Up to 10 programs are just counted, 11 to 15 are
// moderate with advice, and from 16 on they are a problem. Services are printed only above 50. A
// count of 0 programs prints no line at all.
TEST(SlowBoot, CountsOfStartupProgramsAndServicesMarkProblemsAboveTheirLimits) {
    const std::string program = R"({"Name":"Imagined Tool","Command":"tool.exe","Location":"Startup"})";
    const std::string service = R"({"Name":"svc","DisplayName":"Imagined Service","State":"Running"})";
    const struct {
        std::size_t programs;
        std::size_t services;
        std::vector<std::string> results;
        std::vector<std::string> recommendations;
        // Decides whether NORMAL_ADVICE follows; a moderate number of programs has its own advice
        // and keeps the normal block.
        bool problem;
    } cases[] = {
        {0, 0, {}, {}, false},
        {1, 50, {"Startup programs: 1"}, {}, false},
        {10, 0, {"Startup programs: 10"}, {}, false},
        {11, 0, {"Moderate number of startup programs: 11"}, {"Review startup programs and disable unused ones."}, false},
        {15, 0, {"Moderate number of startup programs: 15"}, {"Review startup programs and disable unused ones."}, false},
        {16, 0, {"High number of startup programs: 16"}, {"Disable unnecessary startup programs in Task Manager."}, true},
        {0, 51, {"High number of auto-start services: 51"}, {"Review and disable unnecessary services."}, true},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(machine_answering({
            {{"contains", "Win32_StartupCommand"}, {"stdout", json_list(c.programs, program)}},
            {{"contains", "StartMode='Auto'"}, {"stdout", json_list(c.services, service)}},
        }));
        const auto outcome = run_slow_boot();
        // Without boot events the results hold only the boot moment, the uptime and the counts.
        std::string expected;
        for (const auto& result : c.results) expected += "- " + result + "\n";
        expected += "Recommendation:\n";
        for (const auto& recommendation : c.recommendations) expected += "- " + recommendation + "\n";
        if (!c.problem) expected += NORMAL_ADVICE;
        // Starting at the uptime line leaves out the changing boot moment before it, and matching
        // to the end rules out any further result or advice.
        EXPECT_TRUE(outcome.printed.ends_with("\n- Current uptime: 2.5 hours\n" + expected))
            << c.programs << "/" << c.services << "\n" << outcome.printed;
        // The caption carries the count even at 0, where the section then says that none were
        // found.
        EXPECT_TRUE(probe::contains(outcome.details.value(), "\r\nAuto-Start Services (" + std::to_string(c.services) + "):\r\n"));
        if (c.programs == 0) {
            EXPECT_TRUE(probe::contains(outcome.details.value(), "\r\nNo startup programs found\r\n"));
        }
        if (c.services == 0) {
            EXPECT_TRUE(probe::contains(outcome.details.value(), "\r\nNo auto-start services found\r\n"));
        }
    }
}

// Each case answers one probe and leaves the others quiet, so the findings come from that answer
// alone. Disabled Fast Startup brings advice without being a problem, while an unhealthy disk is
// one. Health is compared without regard to case, and a null health raises no warning.
TEST(SlowBoot, FastStartupAndDiskHealthFindings) {
    // Longer than the "HiberbootEnabled" of the quiet answers, but both match the same command, so
    // the case's answer again depends on coming first.
    constexpr std::string_view FAST_STARTUP = "HiberbootEnabled -ErrorAction";
    const struct {
        const char* name;
        ordered_json answers;
        std::vector<std::string> results;  // after the boot moment, uptime and boot log lines
        std::vector<std::string> recommendations;
        bool problem;
    } cases[] = {
        {"fast startup on", {{{"contains", FAST_STARTUP}, {"stdout", "HiberbootEnabled : 1\r\nPSPath : HKLM"}}}, {"Fast Startup is enabled."}, {}, false},
        {"fast startup off", {{{"contains", FAST_STARTUP}, {"stdout", "HiberbootEnabled:0"}}}, {"Fast Startup is disabled."},
         {"Consider enabling Fast Startup for faster boot times."}, false},
        {"setting absent", {{{"contains", FAST_STARTUP}, {"stdout", ""}}}, {}, {}, false},
        {"disks healthy or silent",
         {{{"contains", "Get-PhysicalDisk"},
           {"stdout", R"([{"FriendlyName":"A","MediaType":"SSD","HealthStatus":"HEALTHY","OperationalStatus":"OK"},{"FriendlyName":"B","MediaType":4,"HealthStatus":null}])"}}},
         {}, {}, false},
        {"a disk not healthy",
         {{{"contains", "Get-PhysicalDisk"}, {"stdout", R"({"FriendlyName":"A","MediaType":"HDD","HealthStatus":"Unhealthy","OperationalStatus":"Lost Communication"})"}}},
         {"Disk health warning detected."}, {"Check disk health - failing disk can cause slow boot."}, true},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(machine_answering(c.answers));
        const auto printed = without_uptime(run_slow_boot().printed);
        std::string expected = "- Current uptime: U hours\n";
        for (const auto& result : c.results) expected += "- " + result + "\n";
        expected += "Recommendation:\n";
        for (const auto& recommendation : c.recommendations) expected += "- " + recommendation + "\n";
        if (!c.problem) expected += NORMAL_ADVICE;
        EXPECT_TRUE(printed.ends_with(expected)) << c.name << "\n" << printed;
    }
    // Both probes do answer here, just without content, so the details name what was not found
    // rather than an error.
    ReplayGuard silent(machine_answering({{{"contains", FAST_STARTUP}, {"stdout", ""}}, {{"contains", "Get-PhysicalDisk"}, {"stdout", "[]"}}}));
    // Copied out by value, because the outcome is a temporary that is gone after this statement; a
    // reference into its details would dangle.
    const auto details = run_slow_boot().details.value();
    EXPECT_TRUE(probe::contains(details, "\r\nFast Startup Status:\r\nFast startup setting not found\r\n\r\n")) << details;
    EXPECT_TRUE(probe::contains(details, "\r\nDisk Health Status:\r\nUnable to retrieve disk health\r\n\r\n")) << details;
}

// No probe may stop the others: the scenario ends without an error, and every section still shows
// its own reason.
TEST(SlowBoot, FailedProbesLeaveTheirErrorsAndTheRestStillRuns) {
    // The disk answer is JSON cut off after a key and the startup query times out, which gives two
    // kinds of failure besides the missing metrics and the PowerShell that cannot start.
    ordered_json profile = {{"os", "windows"},
                            {"commands", {{{"contains", "Get-PhysicalDisk"}, {"stdout", "{\"FriendlyName\": "}},
                                          {{"contains", "Win32_StartupCommand"}, {"timeout", true}}}}};
    ReplayGuard replay(profile);  // no metrics facility, PowerShell missing otherwise
    const auto outcome = run_slow_boot();
    EXPECT_FALSE(outcome.error);
    // Each probe that gave no answer is not checked, and nothing is called normal.
    const auto& printed = outcome.printed;
    // Messages are cut after "could not be started: ", as the rest is the reason reported for the
    // start. Three checks fail to start PowerShell, yet the advice to install it appears once.
    for (const auto* part : {
             "Result:\n- Not checked: boot time (the system-metrics facility is not available)\n"
             "- Not checked: boot performance log (powershell could not be started: ",
             "\n- Not checked: startup programs (PowerShell timed out after 60 seconds)\n"
             "- Not checked: auto-start services (PowerShell could not be started: ",
             "\n- Not checked: Fast Startup (powershell could not be started: ",
             "\n- Not checked: disk health (PowerShell output is not valid JSON)\nRecommendation:\n"
             "- Run as administrator to let this check run.\n"
             "- Install PowerShell or allow it to start, then run the diagnosis again.\n"
             "- Run the diagnosis again when the system is less busy.\n"
             "- Regularly review startup programs for optimal performance.\n",
         }) {
        EXPECT_TRUE(probe::contains(printed, part)) << part << "\n---\n" << printed;
    }
    EXPECT_FALSE(probe::contains(printed, "Boot performance appears normal.")) << printed;
    const auto& details = outcome.details.value();
    // The services caption has no count here, unlike after a successful query, as there is no list
    // to count.
    for (const auto* part : {
             "Boot Time Information:\r\nError retrieving boot time: the system-metrics facility is not available\r\n\r\n",
             "\r\nStartup Programs (Win32_StartupCommand):\r\nError retrieving startup programs: PowerShell timed out after 60 seconds\r\n\r\n",
             "\r\nRegistry Startup Entries (HKLM Run):\r\nError: cannot start ",
             "\r\nAuto-Start Services:\r\nError retrieving auto-start services: PowerShell could not be started: ",
             "\r\nFast Startup Status:\r\nError: cannot start ",
             "\r\nDisk Health Status:\r\nError checking disk health: PowerShell output is not valid JSON\r\n\r\n",
             "\r\nSystem Configuration:\r\nError: cannot start ",
         }) {
        EXPECT_TRUE(probe::contains(details, part)) << part << "\n---\n" << details;
    }
}

// A boot time ahead of the clock, such as after the clock was set back, must give words instead of
// a negative figure.
TEST(SlowBoot, UptimeIsInHoursWithOneDecimalAndABootAfterTheClockIsToldAsSuch) {
    const struct {
        double boot_offset;  // seconds from now
        const char* uptime;
    } cases[] = {
        {-9000, "Current uptime: 2.5 hours"},
        {2.3 * 3600, "Current uptime: unknown - the boot time is later than the system clock"},
    };
    for (const auto& c : cases) {
        auto machine = machine_answering(ordered_json::array());
        // Replaces the boot time that machine_answering has set. 2.3 * 3600 puts it 8280 seconds
        // ahead, where plain subtraction would print -2.3 hours.
        machine["metrics"]["boot_time"] = seconds_now() + c.boot_offset;
        ReplayGuard replay(machine);
        const auto outcome = run_slow_boot();
        EXPECT_TRUE(probe::contains(outcome.printed, std::string("\n- ") + c.uptime + "\n")) << outcome.printed;
        EXPECT_TRUE(probe::contains(outcome.details.value(), std::string("\r\n") + c.uptime + "\r\n\r\n"))
            << outcome.details.value();
        EXPECT_FALSE(probe::contains(outcome.printed, "uptime: -")) << outcome.printed;
    }
}

// Losing the details file costs only a warning: it stands between the heading and the results, no
// error is reported, and the summary still runs to its last line.
TEST(SlowBoot, AnUnwritableDetailsFileIsWarnedAboutBeforeTheResult) {
    ReplayGuard replay(testing_support::machine("win10-desktop-wired"));
    const auto outcome = testing_support::run_with_unwritable_details(find_diagnostic("slow_boot"), BOOT_DETAILS);
    EXPECT_FALSE(outcome.error);
    EXPECT_TRUE(outcome.printed.starts_with("=== Diagnosing Slow Boot Time ===\nWarning: Could not save technical details: "))
        << outcome.printed;
    EXPECT_TRUE(outcome.printed.ends_with(NORMAL_ADVICE));
}

}  // namespace
}  // namespace pexlo::scenarios
