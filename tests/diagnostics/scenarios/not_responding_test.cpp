/*
 * Runs the system_not_responding diagnostic against JSON machine profiles and compares its printed
 * summary, and in several tests its details file, with exact text. A test starts from the quiet
 * profile of idle_machine() or a named one from machine_profile(), changes some keys, builds a
 * ScenarioRun from the result and calls it with the diagnostic. The details and the list of
 * started commands are read after that call, because the run produces them. The two case tables
 * begin every case with a new quiet profile, so an extra result line can be traced to that case's
 * change.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/scenarios/scenarios.h"
#include "scenario_run.h"

namespace pexlo::scenarios {
namespace {

using test::has_lines;
using test::machine_profile;
using test::ordered_json;
using test::ScenarioRun;

// Serves twice: as the name under which the details are read back, and as the name of the
// directory that blocks them in the last test. Both must match the name the diagnostic writes to.
constexpr const char* DETAILS = "system_not_responding_details.txt";
// 2 to the power of 30. The diagnostic prints sizes labelled GB with this same divisor, so a disk
// made with 512 here appears as "512.0 GB".
constexpr double GIB = 1073741824.0;

// In the expected texts these three lines go together with "No system responsiveness issues
// detected." and appear in no case that has a finding or a check that could not run.
const std::vector<std::string> RUNNING_NORMALLY = {"System appears to be running normally.",
                                                   "If you experience freezes, restart the computer.",
                                                   "Monitor Task Manager for any unusual process activity."};

// Both lists end up in one string that is compared as a whole, so the order of the entries matters
// as much as their wording: hung processes first, then load, events, disks and the pending
// restart.
std::string not_responding_summary(const std::vector<std::string>& results,
                                   const std::vector<std::string>& recommendations) {
    return test::summary("System Not Responding", results, recommendations);
}

// Builds one disk_usage entry from a size and the share in use. The percentage is stored as given
// and not recomputed from the byte counts.
ordered_json usage(double total_gib, double percent) {
    const auto total = static_cast<std::uint64_t>(total_gib * GIB);
    // The cast drops the fraction, and free is taken as the remainder, so used and free add up to
    // total exactly. usage(512, 40) gives total 549755813888, used 219902325555 and free
    // 329853488333, which prints as 307.2 GB.
    const auto used = static_cast<std::uint64_t>(static_cast<double>(total) * percent / 100);
    return {{"total", total}, {"used", used}, {"free", total - used}, {"percent", percent}};
}

// wevtutil's text form: one block per event.
std::string events(int count) {
    // A count of 0 yields an empty string, the same output the quiet machine has. The blocks are
    // numbered from 0, and each carries an "Event ID:" line and ends with an empty line.
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "Event[" + std::to_string(i) + "]:\r\n  Log Name: System\r\n  Event ID: 7\r\n  Level: Error\r\n\r\n";
    }
    return text;
}

// A quiet machine: nothing hangs, no events, little load, a roomy disk, no restart pending.
ordered_json idle_machine() {
    // An extra pair of braces around an object makes a JSON array with one element, as for the
    // commands and the partitions; without it the entry would become a plain object. The idle
    // process shows 780 % on purpose: the load is taken from cpu_percent, whose second reading is
    // 3.5, so this large share must not lead to a CPU finding. Other tests reach into this
    // structure by position, so the wevtutil command and drive C: have to stay first in their
    // arrays.
    return {{"os", "windows"},
            {"commands", {{{"contains", "wevtutil qe System"}, {"stdout", ""}}}},
            {"hung_windows", ordered_json::array()},
            // The keys that would hold a pending restart can be read, and hold none.
            {"registry",
             {{"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update", {{"values", ordered_json::object()}}},
              {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing", {{"values", ordered_json::object()}}}}},
            {"metrics",
             {{"name", "recorded metrics"},
              {"cpu_percent", {{"default", {2.0, 3.5}}}},
              {"virtual_memory", {{"total", 17179869184}, {"used", 4294967296}, {"available", 12884901888},
                                  {"free", 12884901888}, {"percent", 25.0}}},
              {"disk_partitions", {{{"device", "C:\\"}, {"mountpoint", "C:\\"}, {"fstype", "NTFS"}, {"options", "rw,fixed"}}}},
              {"disk_usage", {{"C:\\", usage(512, 40.0)}}},
              {"processes", {{{"pid", 0}, {"name", "System Idle Process"}, {"cpu_percent", 780.0}, {"rss", 8192}},
                             {{"pid", 4}, {"name", "System"}, {"cpu_percent", 0.1}, {"rss", 155648}}}}}}};
}

// The existence of this key is the signal. The pending-restart case gives it no values and still
// expects the restart to be reported.
const std::string PENDING_UPDATE =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";

// Covers both sides of the limits. A value exactly on a limit falls into the milder band: 95 % CPU
// is "High" and 96 % "Extremely high", while 85 % CPU and 15 % free disk space give no finding at
// all.
TEST(NotRespondingScenario, EachCheckAddsItsResultsAndOnlyAQuietMachineRunsNormally) {
    using Change = std::function<void(ordered_json&)>;
    // One row of the table: change edits a quiet profile in place, and the two lists hold the
    // complete expected output in order, not just the lines the change adds. The name is printed
    // when a comparison fails, to tell the rows apart.
    struct Case {
        const char* name;
        Change change;
        std::vector<std::string> results;
        std::vector<std::string> recommendations;
    };
    // The first reading is 99 in each CPU case, so a diagnostic that used it would report
    // "Extremely high" even in the 85 % case. The returned function captures by copy because it is
    // called after this lambda's parameter is gone.
    const auto cpu = [](double second) { return Change([=](ordered_json& m) { m["metrics"]["cpu_percent"]["default"] = {99.0, second}; }); };
    // Only the percentage changes; used and total stay at 4 of 16 GiB. The expected findings
    // therefore hold only if the diagnostic takes the recorded percentage instead of working out
    // 25 % from the byte counts.
    const auto memory = [](double percent) { return Change([=](ordered_json& m) { m["metrics"]["virtual_memory"]["percent"] = percent; }); };
    // Turns the free share into the used share that usage() expects: 4.9 free becomes 95.1 used.
    // The byte counts and the percentage then agree, whichever of them the diagnostic reads.
    const auto free_share = [](double free) {
        return Change([=](ordered_json& m) { m["metrics"]["disk_usage"]["C:\\"] = usage(512, 100 - free); });
    };
    // Replaces the output of the wevtutil entry, the first in the quiet profile. The recorded text
    // is not cut to the 100 events the query asks for, so 150 blocks do reach the counting code,
    // which must report "100+" and not 150.
    const auto event_count = [](int count) {
        return Change([=](ordered_json& m) { m["commands"][0]["stdout"] = events(count); });
    };
    const std::vector<std::string> no_hung = {"No hung processes detected."};
    // Apart from the hung-window row, each row still expects "No hung processes detected." first,
    // because that check reports its good outcome too. The other checks stay silent when they find
    // nothing. The pending-restart row replaces the whole registry, so the two keys of the quiet
    // machine are gone; the restart that was found is reported and nothing is listed as not
    // checked.
    const std::vector<Case> cases = {
        {"idle", [](ordered_json&) {}, {"No hung processes detected.", "No system responsiveness issues detected."},
         RUNNING_NORMALLY},
        // The second reading covers the sampling second; the first only starts the measurement.
        {"cpu 96 %", cpu(96), {"No hung processes detected.", "Extremely high CPU usage detected: 96.0%"},
         {"Check Task Manager for CPU-intensive processes."}},
        {"cpu 95 %", cpu(95), {"No hung processes detected.", "High CPU usage detected: 95.0%"},
         {"Monitor CPU usage and close unnecessary applications."}},
        {"cpu 85 %", cpu(85), {"No hung processes detected.", "No system responsiveness issues detected."},
         RUNNING_NORMALLY},
        {"memory 95.5 %", memory(95.5), {"No hung processes detected.", "Critical memory usage: 95.5%"},
         {"Close memory-intensive applications immediately."}},
        {"memory 90 %", memory(90), {"No hung processes detected.", "High memory usage: 90.0%"},
         {"Consider closing some applications to free memory."}},
        {"two hung windows of one process",
         [](ordered_json& m) {
             // Two windows with the same pid and process name must count as one hung process, with
             // one bullet. Counting windows would give "Found 2".
             m["hung_windows"] = {{{"pid", 40}, {"title", "Draft 1"}, {"process_name", "writer.exe"}},
                                  {{"pid", 40}, {"title", "Draft 2"}, {"process_name", "writer.exe"}}};
         },
         {"Found 1 hung process(es):", "  \u2022 writer.exe"},
         {"End unresponsive tasks using Task Manager (Ctrl+Shift+Esc).", "Save your work before ending processes."}},
        {"three critical events", event_count(3),
         {"No hung processes detected.", "Found 3 critical system error(s) in the last 7 days."},
         {"Check Event Viewer for detailed error information."}},
        {"150 critical events", event_count(150),
         {"No hung processes detected.", "Found 100+ critical system error(s) in the last 7 days."},
         {"Check Event Viewer for detailed error information."}},
        {"events without ids", [](ordered_json& m) { m["commands"][0]["stdout"] = "No events were found."; },
         {"No hung processes detected.", "No system responsiveness issues detected."}, RUNNING_NORMALLY},
        {"4.9 % free", free_share(4.9), {"No hung processes detected.", "Critical low disk space on C: 4.9% free"},
         {"Free up disk space on drive C: immediately."}},
        {"14.9 % free", free_share(14.9), {"No hung processes detected.", "Low disk space on C: 14.9% free"},
         {"Consider cleaning up drive C:."}},
        {"a volume without a drive letter",
         [&](ordered_json& m) {
             m["metrics"]["disk_partitions"][0]["device"] = "\\\\?\\Volume{0000}\\";
             // 90 % used leaves 10.0 % free, which lies in the "Low" band between 5 and 15.
             m["metrics"]["disk_usage"]["C:\\"] = usage(512, 90);
         },
         {"No hung processes detected.", "Low disk space on \\\\?\\Volume{0000}: 10.0% free"},
         {"Consider cleaning up drive \\\\?\\Volume{0000}."}},
        {"15 % free", free_share(15), {"No hung processes detected.", "No system responsiveness issues detected."},
         RUNNING_NORMALLY},
        {"pending restart alone",
         [&](ordered_json& m) { m["registry"] = {{PENDING_UPDATE, {{"values", ordered_json::object()}}}}; },
         {"No hung processes detected.", "System restart required for Windows updates."},
         {"Restart your computer to complete pending updates."}},
    };
    for (const auto& c : cases) {
        // A new profile for each row keeps one row's change from leaking into the next.
        auto profile = idle_machine();
        c.change(profile);
        // Built after the change, so that the run sees the edited profile.
        ScenarioRun run(profile);
        EXPECT_EQ(run(find_diagnostic("system_not_responding")), not_responding_summary(c.results, c.recommendations)) << c.name;
    }
}

// Several findings at once: checks that the summary keeps its order when nearly every check has
// something to say. Memory at 45.2 % adds no line. The hung window, the CPU reading, the events
// and the pending restart come from the named profile, not from the edits below.
TEST(NotRespondingScenario, NotebookWithProblemsFromItsProfile) {
    auto profile = machine_profile("win11-notebook-wifi");
    // These four processes fix the "Running Processes: 4" line and the memory shares. sheets.exe
    // holds 1288490188 bytes, just under 1.2 GiB; of 32 GiB that is slightly less than 3.75 %, so
    // it prints as 3.7 %. It is also the hung process, although its CPU share is 0.0.
    profile["metrics"]["processes"] = {
        {{"pid", 0}, {"name", "System Idle Process"}, {"cpu_percent", 1150.0}, {"rss", 8192}},
        {{"pid", 4}, {"name", "System"}, {"cpu_percent", 0.4}, {"rss", 155648}},
        {{"pid", 4812}, {"name", "sheets.exe"}, {"cpu_percent", 0.0}, {"rss", 1288490188}},
        {{"pid", 6120}, {"name", "browser.exe"}, {"cpu_percent", 12.5}, {"rss", 734003200}}};
    // Drive D: nearly full.
    profile["metrics"]["disk_usage"]["D:\\"] = {
        {"total", 2000396283904}, {"used", 1902376865993}, {"free", 98019417911}, {"percent", 95.1}};
    ScenarioRun run(profile);

    // Drive C: has 20.0 % free and so shows up only in the details, not among the results.
    EXPECT_EQ(run(find_diagnostic("system_not_responding")),
              not_responding_summary({"Found 1 hung process(es):", "  \u2022 sheets.exe",
                                      "High CPU usage detected: 93.5%",
                                      "Found 3 critical system error(s) in the last 7 days.",
                                      "Critical low disk space on D: 4.9% free",
                                      "System restart required for Windows updates."},
                                     {"End unresponsive tasks using Task Manager (Ctrl+Shift+Esc).",
                                      "Save your work before ending processes.",
                                      "Monitor CPU usage and close unnecessary applications.",
                                      "Check Event Viewer for detailed error information.",
                                      "Free up disk space on drive D: immediately.",
                                      "Restart your computer to complete pending updates."}));
    const auto details = run.details(DETAILS);
    // The start is compared up to the first event block and the end from the disk section on. The
    // event text between them comes from the profile and is not compared here. The process list is
    // sorted by CPU share, with the idle process kept in it.
    EXPECT_TRUE(details.starts_with(test::crlf("=== System Not Responding Technical Details ===\n\n"
                                               "Applications Not Responding:\n"
                                               "PID 4812: sheets.exe - \"Quarterly figures - Example Sheets\"\n\n"
                                               "System Performance at Scan Time:\nCPU Usage: 93.5%\n"
                                               "Memory Usage: 45.2% (14.5 GB / 32.0 GB)\nRunning Processes: 4\n\n"
                                               "Top 10 CPU-consuming processes:\n"
                                               "PID 0: System Idle Process - CPU: 1150.0%, Memory: 0.0%\n"
                                               "PID 6120: browser.exe - CPU: 12.5%, Memory: 2.1%\n"
                                               "PID 4: System - CPU: 0.4%, Memory: 0.0%\n"
                                               "PID 4812: sheets.exe - CPU: 0.0%, Memory: 3.7%\n\n"
                                               "Critical System Errors (last 7 days, newest 100):\nEvent[0]:\n")))
        << details;
    // The CD-ROM drive E: is left out.
    EXPECT_TRUE(details.ends_with(test::crlf("Disk Space Information:\n"
                                             "C: 190.6 GB free of 953.1 GB (20.0% free)\n"
                                             "D: 91.3 GB free of 1863.0 GB (4.9% free)\n\n"
                                             "Windows Update Status:\nRestart pending (Windows Update)\n\n")))
        << details;
    // One command is expected for the whole diagnosis: only the event query starts a program.
    const auto runs = run.host().runs();
    // ASSERT rather than EXPECT, because the lines below index the first element and must not run
    // on an empty list.
    ASSERT_EQ(runs.size(), 1u);
    // 604800000 is seven days in milliseconds, 7 * 24 * 3600 * 1000, the unit of timediff in event
    // queries. Levels 1 and 2 are critical and error, /c:100 caps the number of events and
    // /rd:true puts the newest first, which is what the "newest 100" heading promises.
    EXPECT_EQ(runs[0].command_line,
              "wevtutil qe System /q:\"*[System[(Level=1 or Level=2) and TimeCreated[timediff(@SystemTime) <= "
              "604800000]]]\" /c:100 /rd:true /f:text");
    // The same limit appears in the text of the timed-out case further down, "command timed out
    // after 30s".
    EXPECT_EQ(runs[0].timeout, std::chrono::seconds(30));
}

// The counterpart of the notebook: sections with nothing to report must still be written, each
// with its own wording, such as "None" or "No pending restart required".
TEST(NotRespondingScenario, DesktopFromItsProfile) {
    auto profile = machine_profile("win10-desktop-wired");
    // The outer braces make an array with a single process, hence "Running Processes: 1".
    profile["metrics"]["processes"] = {{{"pid", 4}, {"name", "System"}, {"cpu_percent", 0.2}, {"rss", 155648}}};
    ScenarioRun run(profile);
    // Busy memory and a disk at 5 % free only advise; nothing counts as a problem.
    EXPECT_EQ(run(find_diagnostic("system_not_responding")),
              not_responding_summary({"No hung processes detected.", "High memory usage: 92.0%",
                                      "Low disk space on C: 5.0% free"},
                                     {"Consider closing some applications to free memory.",
                                      "Consider cleaning up drive C:."}));
    const auto details = run.details(DETAILS);
    // Each section is searched for separately, so a failure names the missing one. The process
    // list is not among them.
    for (const std::string& lines : std::vector<std::string>{
             "Applications Not Responding:\nNone\n\n",
             "CPU Usage: 50.0%\nMemory Usage: 92.0% (7.4 GB / 8.0 GB)\nRunning Processes: 1\n\n",
             "Critical System Errors (last 7 days, newest 100):\nNo critical errors in the last 7 days\n\n",
             "Disk Space Information:\nC: 93.2 GB free of 1863.0 GB (5.0% free)\n\n",
             "Windows Update Status:\nNo pending restart required\n\n"}) {
        EXPECT_TRUE(has_lines(details, lines)) << lines << "\n---\n" << details;
    }
}

// Checks sorting, ties and the cut at ten. Shares above 100 % are printed as they are, not divided
// by the number of processors: 250.0 stays 250.0.
TEST(NotRespondingScenario, TopTenByProcessorShareAsTheFacilityReportsIt) {
    auto profile = idle_machine();
    ordered_json processes = ordered_json::array();
    // Twelve processes; 9 and 10 tie with 3, and 11 could not be sampled.
    const double shares[] = {250.0, 0.5, 7.0, 3.0, 0.0, 101.5, 1.0, 2.0, 0.3, 3.0, 3.0};
    for (int pid = 0; pid < 11; ++pid) {
        // 1717986918 bytes is 1.6 GiB, one tenth of the quiet machine's 16 GiB, so each line shows
        // 10.0 %.
        processes.push_back({{"pid", pid}, {"name", "p" + std::to_string(pid) + ".exe"}, {"cpu_percent", shares[pid]},
                             {"rss", 1717986918}});
    }
    // Has no cpu_percent key at all. It still counts towards the 12 running processes, but must
    // not appear in the list or make the measurement fail.
    processes.push_back({{"pid", 11}, {"name", "gone.exe"}, {"rss", 1}});
    profile["metrics"]["processes"] = processes;
    ScenarioRun run(profile);
    // The summary is not needed here; the call is made for the details file it writes.
    run(find_diagnostic("system_not_responding"));
    EXPECT_TRUE(has_lines(run.details(DETAILS), "Running Processes: 12\n\n"
                                                "Top 10 CPU-consuming processes:\n"
                                                "PID 0: p0.exe - CPU: 250.0%, Memory: 10.0%\n"
                                                "PID 5: p5.exe - CPU: 101.5%, Memory: 10.0%\n"
                                                "PID 2: p2.exe - CPU: 7.0%, Memory: 10.0%\n"
                                                "PID 3: p3.exe - CPU: 3.0%, Memory: 10.0%\n"
                                                "PID 9: p9.exe - CPU: 3.0%, Memory: 10.0%\n"
                                                "PID 10: p10.exe - CPU: 3.0%, Memory: 10.0%\n"
                                                "PID 7: p7.exe - CPU: 2.0%, Memory: 10.0%\n"
                                                "PID 6: p6.exe - CPU: 1.0%, Memory: 10.0%\n"
                                                "PID 1: p1.exe - CPU: 0.5%, Memory: 10.0%\n"
                                                "PID 8: p8.exe - CPU: 0.3%, Memory: 10.0%\n\n"
                                                "Critical System Errors"))
        << run.details(DETAILS);
}

// A check that could not run is not checked, with the advice that lets it run, and the machine is not
// called normal; its error stays in the details.
TEST(NotRespondingScenario, FailingChecksAreNotCheckedAndLeaveTheirErrorInTheDetails) {
    using Change = std::function<void(ordered_json&)>;
    // Like the table above, with one more field for the details. That text is searched for as a
    // fragment, so it may stop in the middle of a line where the rest does not matter.
    struct Case {
        const char* name;
        Change change;
        std::string details;  // lines that must appear
        std::vector<std::string> results;
        std::vector<std::string> recommendations;
    };
    const std::string hung = "No hung processes detected.";
    // The expected advice for the failures here that are neither a timeout nor a program that
    // cannot be started; those two have advice of their own.
    const std::string admin = "Run as administrator to let this check run.";
    // A change makes a source fail by putting an object with an "error" key where the data was, by
    // altering or emptying the commands, or by removing the registry. The process list and the
    // memory figure belong to one check: if either fails, a single "processor and memory load"
    // line appears. The last row is the contrast: skipped drives do not count as a failed check,
    // so the machine is still called normal.
    const std::vector<Case> cases = {
        {"hung-window listing fails",
         [](ordered_json& m) { m["hung_windows"] = {{"error", "EnumWindows failed: access denied"}}; },
         "Hung window check failed: EnumWindows failed: access denied\nApplications Not Responding:\n"
         "Not checked: EnumWindows failed: access denied\n\n",
         {"Not checked: hung applications (EnumWindows failed: access denied)"}, {admin}},
        {"event query refused",
         [](ordered_json& m) {
             // A failed command is reported by its stderr text. The recorded line break at the end
             // must not reach the summary, where the text stands inside parentheses.
             m["commands"][0] = {{"contains", "wevtutil"}, {"stderr", "Failed to read events. Access is denied.\r\n"},
                                 {"exit_code", 5}};
         },
         "Critical System Errors (last 7 days, newest 100):\nError: Failed to read events. Access is denied.\n\n",
         {hung, "Not checked: critical system errors (Failed to read events. Access is denied.)"}, {admin}},
        {"event query timed out", [](ordered_json& m) { m["commands"][0] = {{"contains", "wevtutil"}, {"timeout", true}}; },
         "Critical System Errors (last 7 days, newest 100):\nError: command timed out after 30s\n\n",
         {hung, "Not checked: critical system errors (command timed out after 30s)"},
         {"Run the diagnosis again when the system is less busy."}},
        {"wevtutil missing", [](ordered_json& m) { m["commands"] = ordered_json::array(); },
         "Critical System Errors (last 7 days, newest 100):\nError: ",
         {hung, "Not checked: critical system errors (wevtutil could not be started: cannot start wevtutil qe System "
                "/q:\"*[System[(Level=1 or Level=2) and TimeCreated[timediff(@SystemTime) <= 604800000]]]\" /c:100 "
                "/rd:true /f:text: not in the machine profile)"},
         {"Install wevtutil or allow it to start, then run the diagnosis again."}},
        {"process list fails",
         [](ordered_json& m) { m["metrics"]["processes"] = {{"error", "process snapshot failed"}}; },
         "Applications Not Responding:\nNone\n\nPerformance Analysis:\n"
         "Error measuring performance: process snapshot failed\n\nCritical System Errors",
         {hung, "Not checked: processor and memory load (process snapshot failed)"}, {admin}},
        {"memory figure fails",
         [](ordered_json& m) { m["metrics"]["virtual_memory"] = {{"error", "GlobalMemoryStatusEx failed"}}; },
         "Performance Analysis:\nError measuring performance: GlobalMemoryStatusEx failed\n\n",
         {hung, "Not checked: processor and memory load (GlobalMemoryStatusEx failed)"}, {admin}},
        {"partition list fails",
         [](ordered_json& m) { m["metrics"]["disk_partitions"] = {{"error", "GetLogicalDrives failed"}}; },
         "Disk Space Information:\nDisk Space Analysis:\nError checking disk space: GetLogicalDrives failed\n\n",
         {hung, "Not checked: disk space (GetLogicalDrives failed)"}, {admin}},
        {"restart keys unreadable", [](ordered_json& m) { m.erase("registry"); },
         "Windows Update Status:\nError checking update status: the registry key could not be read: ",
         {hung, "Not checked: pending restart (the registry key could not be read: "
                "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update, "
                "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing)"},
         {admin}},
        {"unreadable and optical drives are skipped",
         [](ordered_json& m) {
             // Three drives that must be left out stand before C:, so skipping one must not end
             // the loop: the details are expected to show C: alone.
             m["metrics"]["disk_partitions"] = {
                 {{"device", "E:\\"}, {"mountpoint", "E:\\"}, {"fstype", "CDFS"}, {"options", "ro,cdrom"}},
                 {{"device", "F:\\"}, {"mountpoint", "F:\\"}, {"fstype", ""}, {"options", "rw,removable"}},
                 {{"device", "G:\\"}, {"mountpoint", "G:\\"}, {"fstype", "NTFS"}, {"options", "rw,fixed"}},
                 {{"device", "C:\\"}, {"mountpoint", "C:\\"}, {"fstype", "NTFS"}, {"options", "rw,fixed"}}};
             // Completely full, as is F: below. If either drive were not skipped, 0 % free would
             // bring a "Critical low disk space" result and the row would fail.
             m["metrics"]["disk_usage"]["E:\\"] = usage(1, 100);
             m["metrics"]["disk_usage"]["F:\\"] = usage(1, 100);
             // A usage query that fails for one drive drops that drive without a message, whereas
             // a failing partition list makes the whole disk check "Not checked".
             m["metrics"]["disk_usage"]["G:\\"] = {{"error", "device not ready"}};
         },
         "Disk Space Information:\nC: 307.2 GB free of 512.0 GB (60.0% free)\n\n",
         {hung, "No system responsiveness issues detected."}, RUNNING_NORMALLY},
    };
    for (const auto& c : cases) {
        auto profile = idle_machine();
        c.change(profile);
        ScenarioRun run(profile);
        EXPECT_EQ(run(find_diagnostic("system_not_responding")), not_responding_summary(c.results, c.recommendations)) << c.name;
        // Read after the run in the line above, which writes the file. On failure the whole file
        // is printed, because a missing fragment alone says little.
        EXPECT_TRUE(has_lines(run.details(DETAILS), c.details)) << c.name << "\n" << run.details(DETAILS);
    }
}

// Losing the details must not cost the user the diagnosis: the warning comes first, and the usual
// results and advice follow unchanged.
TEST(NotRespondingScenario, AnUnwritableDetailsFileIsOnlyAWarning) {
    ScenarioRun run(idle_machine());
    // A directory that already has the file's name makes opening it for writing fail, whatever
    // rights the test runs with. It has to exist before the run starts.
    std::filesystem::create_directory(run.folder() / DETAILS);
    const auto printed = run(find_diagnostic("system_not_responding"));
    // Only the beginning and the end of the output are compared, since the reason after the
    // warning's colon is left open.
    EXPECT_TRUE(printed.starts_with("=== Diagnosing System Not Responding ===\n"
                                    "Warning: Could not save technical details: "))
        << printed;
    EXPECT_TRUE(printed.ends_with("Result:\n- No hung processes detected.\n- No system responsiveness issues detected.\n"
                                  "Recommendation:\n- System appears to be running normally.\n"
                                  "- If you experience freezes, restart the computer.\n"
                                  "- Monitor Task Manager for any unusual process activity.\n"))
        << printed;
}

}  // namespace
}  // namespace pexlo::scenarios
