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
using testing_support::profile_of;
using testing_support::ReplayGuard;
using testing_support::run_scenario;

constexpr std::string_view SLOW_SYSTEM_DETAILS = "slow_system_details.txt";

testing_support::ScenarioOutcome run_slow_system() {
    return run_scenario(find_diagnostic("slow_system"), SLOW_SYSTEM_DETAILS);
}

// A quiet eight-processor machine; tests change the figures they are about.
ordered_json quiet_machine(double cpu, double memory, double disk, ordered_json processes = ordered_json::array()) {
    // The percentages are independent of the byte counts: memory stays at 4 GiB used of 8 GiB
    // whatever percentage is passed. A test can therefore cross a limit without keeping the other
    // figures consistent.
    return {
        {"os", "windows"},
        {"metrics",
         {{"cpu_percent", cpu},
          {"cpu_count", {{"logical", 8}}},
          {"virtual_memory", {{"total", 8589934592}, {"available", 4294967296}, {"used", 4294967296}, {"free", 4294967296}, {"percent", memory}}},
          {"disk_usage", {{"C:\\", {{"total", 100}, {"used", 50}, {"free", 50}, {"percent", disk}}}}},
          {"processes", std::move(processes)}}},
    };
}

TEST(SlowSystem, RecordedMachinesPrintTheirSummaryAndListTheBusiestProcesses) {
    // The desktop's memory and disk are recorded full; on its healthy day they have room.
    auto healthy = profile_of("win10-desktop-wired");
    // Only the percentages are changed, so the expected details read 41.3% beside 7.4 GB / 8.0 GB.
    // The percentage is printed as reported, not worked out from the bytes.
    healthy["metrics"]["virtual_memory"]["percent"] = 41.3;
    healthy["metrics"]["disk_usage"]["C:\\"]["percent"] = 35.0;
    // The desktop case lists three processes under the "Top 5" heading: a short list is printed as
    // it is, without filler lines.
    const struct {
        const char* name;
        ordered_json profile;
        std::string summary;
        std::string details;
    } cases[] = {
        {"busy notebook", profile_of("win11-notebook-wifi"),
         printed_lines({"=== Diagnosing Slow System ===", "Result:", "- High CPU usage detected.", "Recommendation:",
                        "- Close unnecessary processes or check for background tasks."}),
         crlf_lines({"CPU Usage: 93.5%", "Memory Usage: 45.2% (14.5 GB / 32.0 GB)", "Disk Usage: 80.0%", "",
                     "Top 5 CPU-consuming processes:", "\u26a0\ufe0f PID 4120: ImaginedIndexer.exe - 55.0% CPU",
                     "\u2705 PID 5230: ImaginedBrowser.exe - 15.0% CPU", "\u2705 PID 6400: ImaginedSync.exe - 4.0% CPU",
                     "\u2705 PID 812: svchost.exe - 0.8% CPU", "\u2705 PID 7012: explorer.exe - 0.8% CPU"})},
        {"idle desktop", healthy,
         printed_lines({"=== Diagnosing Slow System ===", "Result:", "- No performance problems found.", "Recommendation:",
                        "- Keep your system clean, update software regularly, and restart occasionally."}),
         crlf_lines({"CPU Usage: 50.0%", "Memory Usage: 41.3% (7.4 GB / 8.0 GB)", "Disk Usage: 35.0%", "",
                     "Top 5 CPU-consuming processes:", "\u2705 PID 2904: explorer.exe - 0.5% CPU",
                     "\u2705 PID 620: svchost.exe - 0.2% CPU", "\u2705 PID 4: System - 0.1% CPU"})},
    };
    // Each case gets its own guard, so no replayed state carries over from the machine before.
    for (const auto& c : cases) {
        ReplayGuard replay(c.profile);
        const auto outcome = run_slow_system();
        EXPECT_FALSE(outcome.error) << c.name << ": " << outcome.error.value_or("");
        EXPECT_EQ(outcome.printed, c.summary) << c.name;
        EXPECT_EQ(outcome.details, c.details) << c.name;
    }
}

TEST(SlowSystem, TheSystemLoadIsTheOneMeasuredAroundTheProcessSampling) {
    // The first reading, 3.0, must be discarded and the second, 81.0, reported. The third value is
    // there to be left over: a further reading would return 7.0 and show up in the call count
    // below.
    auto profile = quiet_machine(0, 10, 10);
    // Since boot, then over the sampling second.
    profile["metrics"]["cpu_percent"] = ordered_json::array({3.0, 81.0, 7.0});
    ReplayGuard replay(profile);
    EXPECT_TRUE(run_slow_system().details.value().starts_with("CPU Usage: 81.0%\r\n"));
    EXPECT_EQ(replay->replay_metrics()->cpu_percent_calls(), 2);
}

// The limits are exclusive: 80.0 for CPU and memory and 90.0 for disk still count as fine, while
// 80.1 and 90.1 are reported. The last case fixes the order of the findings when several apply.
TEST(SlowSystem, EachLoadCountsOnlyAboveItsLimit) {
    const struct {
        double cpu, memory, disk;
        std::vector<std::string> results;
    } cases[] = {
        {80.0, 80.0, 90.0, {"No performance problems found."}},
        {80.1, 10.0, 10.0, {"High CPU usage detected."}},
        {10.0, 80.1, 10.0, {"High memory usage detected."}},
        {10.0, 10.0, 90.1, {"Disk nearly full."}},
        {99.0, 99.0, 99.0, {"High CPU usage detected.", "High memory usage detected.", "Disk nearly full."}},
    };
    for (const auto& c : cases) {
        ReplayGuard replay(quiet_machine(c.cpu, c.memory, c.disk));
        const auto printed = run_slow_system().printed;
        // The expected text runs on into "Recommendation:", so an additional finding fails the
        // case just as a missing one does.
        std::string expected = "=== Diagnosing Slow System ===\nResult:\n";
        for (const auto& result : c.results) expected += "- " + result + "\n";
        EXPECT_TRUE(printed.starts_with(expected + "Recommendation:\n")) << printed;
    }
}

TEST(SlowSystem, ProcessSharesAreOfTheWholeMachine) {
    // Recorded shares are per processor and are divided by the eight logical ones: 400.8 / 8 gives
    // 50.1 and a warning sign, 400.0 / 8 gives exactly 50.0 and none, 9.0 / 8 prints as 1.1. The
    // idle process must not lead the list despite its 790.0, and gone.exe, which has no reading,
    // must not appear. Equal shares keep their recorded order, and sixth.exe falls off the end.
    const ordered_json processes = {
        {{"pid", 0}, {"name", "System Idle Process"}, {"cpu_percent", 790.0}},
        {{"pid", 11}, {"name", "half.exe"}, {"cpu_percent", 400.0}},
        {{"pid", 12}, {"name", "gone.exe"}},
        {{"pid", 13}, {"name", "over-half.exe"}, {"cpu_percent", 400.8}},
        {{"pid", 14}, {"name", "tie-first.exe"}, {"cpu_percent", 8.0}},
        {{"pid", 15}, {"name", "tie-second.exe"}, {"cpu_percent", 8.0}},
        {{"pid", 16}, {"name", "third.exe"}, {"cpu_percent", 9.0}},
        {{"pid", 17}, {"name", "sixth.exe"}, {"cpu_percent", 1.0}},
    };
    ReplayGuard replay(quiet_machine(10, 10, 10, processes));
    const auto details = run_slow_system().details.value();
    EXPECT_TRUE(details.ends_with(crlf_lines({"Top 5 CPU-consuming processes:",
                                              "\u26a0\ufe0f PID 13: over-half.exe - 50.1% CPU",
                                              "\u2705 PID 11: half.exe - 50.0% CPU", "\u2705 PID 16: third.exe - 1.1% CPU",
                                              "\u2705 PID 14: tie-first.exe - 1.0% CPU", "\u2705 PID 15: tie-second.exe - 1.0% CPU"})))
        << details;

    // A machine that does not tell its processors divides by one.
    auto uncounted = quiet_machine(10, 10, 10, {{{"pid", 11}, {"name", "busy.exe"}, {"cpu_percent", 60.0}}});
    // Without a count, 60.0 / 1 stays 60.0 and earns the warning; divided by eight it would be 7.5
    // and pass as normal.
    uncounted["metrics"].erase("cpu_count");
    ReplayGuard second(uncounted);
    EXPECT_TRUE(run_slow_system().details.value().ends_with("\r\n\u26a0\ufe0f PID 11: busy.exe - 60.0% CPU\r\n"));
}

TEST(SlowSystem, FailuresEndTheScenarioBeforeItsResult) {
    const struct {
        const char* name;
        ordered_json change;
        const char* error_part;
    } cases[] = {
        {"no metrics facility", {{"metrics", nullptr}}, "not available"},
        {"memory unreadable", {{"metrics", {{"virtual_memory", {{"error", "GlobalMemoryStatusEx failed"}}}}}}, "GlobalMemoryStatusEx failed"},
        {"drive without usage", {{"metrics", {{"disk_usage", nullptr}}}}, "disk usage"},
        {"process list refused", {{"metrics", {{"processes", {{"error", "CreateToolhelp32Snapshot failed"}}}}}}, "CreateToolhelp32Snapshot failed"},
    };
    for (const auto& c : cases) {
        auto profile = quiet_machine(10, 10, 10);
        profile.merge_patch(c.change);
        ReplayGuard replay(profile);
        const auto outcome = run_slow_system();
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_TRUE(probe::contains(*outcome.error, c.error_part)) << c.name << ": " << *outcome.error;
        EXPECT_EQ(outcome.printed, "=== Diagnosing Slow System ===\n") << c.name;
        EXPECT_FALSE(outcome.details) << c.name;
    }

    ReplayGuard replay(quiet_machine(10, 10, 10));
    const auto unwritable = testing_support::run_with_unwritable_details(find_diagnostic("slow_system"), SLOW_SYSTEM_DETAILS);
    EXPECT_TRUE(unwritable.error);
    EXPECT_EQ(unwritable.printed, "=== Diagnosing Slow System ===\n");
}

}  // namespace
}  // namespace pexlo::scenarios
