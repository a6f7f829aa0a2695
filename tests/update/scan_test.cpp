// The scan on replayed Windows machines: the three steps, Windows Update asked cheaply first and its
// bound (the Linux scan: linux_scan_test.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

#include "platform/local_time.h"
#include "support/replay.h"
#include "update/update_scan.h"
#include "update/local_text.h"

namespace pexlo::update {
namespace {

using platform::ProcessRequest;
using platform::ProcessResult;
using platform::ProcessStatus;
using testing_support::ReplayGuard;

// The fixed present moment of the scan tests. Recorder hands it to the scan as its clock, and the
// table below derives its check times from it, so their ages do not depend on the day the tests
// run.
constexpr std::time_t NOW = 1796000000;

using testing_support::local_text;

// Ties a replayed answer to one of the two searches. Both commands name
// Microsoft.Update.AutoUpdate and differ in the Online setting, so a machine can hold one answer
// for the cached search and another for the online one.
Json wu_answer(bool online, Json answer) {
    answer["contains"] = {"Microsoft.Update.AutoUpdate", online ? "$searcher.Online = $true" : "$searcher.Online = $false"};
    return answer;
}

// Builds what a search prints. The object is dumped to a string because the scan reads the
// command's stdout as text and parses it itself. An empty last_checked stands for a PC that has
// not checked yet.
Json wu_output(const std::string& last_checked, Json updates = Json::array()) {
    return {{"stdout", Json{{"LastChecked", last_checked}, {"Updates", std::move(updates)}}.dump()}};
}

Json windows_machine(Json commands) {
    return {{"os", "windows"}, {"commands", std::move(commands)}};
}

// Counts the cached or the online searches among the commands the host has run so far. The count
// is cumulative over the host's life, so a second scan on the same host adds to the first one's
// number.
int searches(const platform::ReplayHost& host, bool online) {
    int count = 0;
    for (const auto& run : host.runs()) {
        const auto text = platform::describe_command(run);
        if (text.find("Microsoft.Update.AutoUpdate") != std::string::npos &&
            text.find(online ? "Online = $true" : "Online = $false") != std::string::npos)
            ++count;
    }
    return count;
}

// Collects the progress calls of a scan in order. The callback made by context() holds a pointer
// to this object, so the recorder has to outlive the scan that uses the context.
struct Recorder {
    std::vector<std::pair<int, std::string>> steps;
    ScanContext context() {
        ScanContext context;
        context.progress = [this](int percent, const std::string& message) { steps.emplace_back(percent, message); };
        context.clock = [] { return NOW; };
        return context;
    }
};

// Reads "YYYY-MM-DD HH:MM" by fixed positions and gives the moment in the PC's own time zone.
// "2026-12-14 08:15" fills year 126 (counted from 1900), month 11 (counted from 0), day 14, 08:15,
// with the seconds left at 0.
std::time_t local_moment(const std::string& text) {
    std::tm parts{};
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(8, 2));
    parts.tm_hour = std::stoi(text.substr(11, 2));
    parts.tm_min = std::stoi(text.substr(14, 2));
    // A negative value lets mktime work out whether daylight saving time applies. A 0 would claim
    // standard time and shift summer moments by an hour.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// Runs the whole scan twice on one replayed notebook: first with the cached answer being enough,
// then with the online search asked for.
TEST(UpdateScan, NotebookWithProblemDevicesSoftwareAndPendingUpdates) {
    ReplayGuard replay(testing_support::machine("win11-notebook-wifi"));
    Recorder recorder;
    auto context = recorder.context();
    // A day after the notebook's last check: its cached answer is fresh.
    context.clock = [] { return local_moment("2026-12-14 08:15"); };
    const auto results = run_update_scan(false, context);

    // The streamed text is evaluated only when the check fails, which is when errors has a first
    // element; front() is not reached on an empty list.
    EXPECT_TRUE(results.errors.empty()) << results.errors.front();
    const std::vector<DeviceItem> devices = {
        {"Imagined Fingerprint Reader", "USB\\VID_0000&PID_00F1\\VQ00000001", "Drivers are not installed"},
        {"Imagined SD Card Reader", "PCI\\VEN_0000&DEV_0C42\\4&00000000&0&00E4", "Device error code 53"},
    };
    EXPECT_EQ(results.problem_devices, devices);
    ASSERT_EQ(results.software.size(), 3u);
    // The version arrives already cut short with an ellipsis, and the entry is kept with it.
    EXPECT_EQ(results.software[1].current, "16.0.17126.20…");
    ASSERT_EQ(results.windows.size(), 2u);
    EXPECT_EQ(results.windows[0].kb, "KB5099001");
    EXPECT_EQ(results.windows[0].severity, "Critical");
    EXPECT_EQ(results.windows[0].size, "512.4 MB");
    EXPECT_EQ(results.windows[1].size, "Unknown size");
    ASSERT_EQ(results.drivers.size(), 1u);
    EXPECT_EQ(results.drivers[0], (UpdateItem{"Imagined Semiconductor - Net - 22.40.0.7", "25 MB", "", "Drivers", ""}));
    EXPECT_FALSE(results.wu_online);
    EXPECT_EQ(results.wu_last_checked, "2026-12-13 08:15");
    EXPECT_TRUE(results.notes.empty());
    EXPECT_EQ(searches(*replay, false), 1);
    EXPECT_EQ(searches(*replay, true), 0);
    // The complete list is compared, so an extra or reordered progress line fails the test as
    // well. No online search runs here, hence no elapsed-time lines between 50 and 100.
    const std::vector<std::pair<int, std::string>> steps = {
        {5, "Checking devices for driver problems..."},
        {20, "Checking installed software for updates (winget)..."},
        {50, "Checking Windows Update..."},
        {100, "Scan completed!"},
    };
    EXPECT_EQ(recorder.steps, steps);

    // Asked for: the online search follows the cached one and its answer is used.
    const auto online = run_update_scan(true, context);
    EXPECT_TRUE(online.wu_online);
    EXPECT_EQ(online.wu_last_checked, "2026-12-14 09:02");
    // The first scan on this host added no online search, so the total of one belongs to the
    // second scan.
    EXPECT_EQ(searches(*replay, true), 1);
}

// On this machine the three steps fail one after another, yet the scan returns its record instead
// of throwing. The errors stand in the order of the steps: devices, software, Windows Update.
TEST(UpdateScan, EveryStepFailingStillDeliversTheRecord) {
    ReplayGuard replay(testing_support::machine("win10-desktop-wired"));
    Recorder recorder;
    const auto results = run_update_scan(false, recorder.context());
    ASSERT_EQ(results.errors.size(), 3u);
    EXPECT_TRUE(results.errors[0].starts_with("PowerShell could not be started")) << results.errors[0];
    EXPECT_EQ(results.errors[1], "Software check skipped: winget (App Installer) is not available on this PC");
    EXPECT_EQ(results.errors[2], "Windows Update search failed: PowerShell could not be started");
    EXPECT_TRUE(results.software.empty());
    EXPECT_EQ(recorder.steps.back().first, 100);
    EXPECT_EQ(searches(*replay, true), 0);  // a failed first search ends the step
}

TEST(WindowsUpdateStep, CachedFirstOnlineWhenAskedOrStale) {
    // One row of the table: the answers to both searches, whether the caller asks for the online
    // one, and what must come out. A row may expect an online search and an error together, when
    // it is the online search that fails.
    struct Case {
        std::string name;
        Json cached;
        Json online_answer;
        bool online;
        int online_searches;
        std::string error;  // empty: the step succeeds
        std::string last_checked;
        std::size_t windows = 0;
    };
    // Two pending entries of which just one counts as a Windows update: Type 2 marks a driver and
    // goes to another list, so the rows that use this expect one entry in windows.
    const auto pending = Json::array({{{"Title", "Security Update"}, {"Type", 1}, {"SizeMB", 30}},
                                      {{"Title", "Imagined GPU driver"}, {"Type", 2}}});
    // The two times lie on either side of the three-day limit. A check 2 days and 23 hours old
    // (255600 s) is still recent; one 3 days old (259200 s) already sends the scan online.
    const std::string recent = local_text(NOW - (2 * 86400 + 23 * 3600));
    const std::string old = local_text(NOW - 3 * 86400);
    const std::string fresh = local_text(NOW - 60);
    // Where an online search succeeds, the expected last_checked is the fresh time, which shows
    // that its answer replaced the cached one. "check too old" also has pending updates in the
    // online answer alone. Error texts take the first line of stderr and drop the "At line" part;
    // without stderr the plain sentence stays. Empty output counts as a failed search, not as
    // "nothing pending".
    const Case cases[] = {
        {"recent check, nothing pending", wu_output(recent), wu_output(fresh), false, 0, "", recent},
        {"recent check, pending", wu_output(recent, pending), wu_output(fresh), false, 0, "", recent, 1},
        {"check too old", wu_output(old), wu_output(fresh, pending), false, 1, "", fresh, 1},
        {"never checked", wu_output(""), wu_output(fresh), false, 1, "", fresh},
        {"asked for", wu_output(recent), wu_output(fresh), true, 1, "", fresh},
        {"search fails", {{"exit_code", 1}, {"stderr", "Exception from HRESULT: 0x8024402C\r\nAt line:1 char:1"}},
         wu_output(fresh), false, 0, "Windows Update search failed: Exception from HRESULT: 0x8024402C", ""},
        {"search prints nothing", {{"stdout", ""}}, wu_output(fresh), false, 0, "Windows Update search failed", ""},
        {"online search fails", wu_output(old), {{"exit_code", 1}}, false, 1, "Windows Update search failed", ""},
        {"cached search past its bound", {{"timeout", true}}, wu_output(fresh), false, 0,
         "Windows Update did not respond within 2 minutes - try again later or open Settings → Windows Update", ""},
        {"online search past its bound", wu_output(""), {{"timeout", true}}, false, 1,
         "Windows Update did not respond within 10 minutes - try again later or open Settings → Windows Update", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both answers are available in each case, so an online search that should not happen
        // would succeed unnoticed if the counts below did not catch it.
        ReplayGuard replay(windows_machine({wu_answer(false, c.cached), wu_answer(true, c.online_answer)}));
        Recorder recorder;
        try {
            const auto result = scan_windows_updates(c.online, recorder.context());
            // Reached only when nothing was thrown, so a row that expects an error fails here. In
            // the other direction, an unexpected error fails in the catch block, where its text is
            // compared with the empty string.
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(result.online, c.online_searches == 1);
            EXPECT_EQ(result.last_checked, c.last_checked);
            EXPECT_EQ(result.windows.size(), c.windows);
        } catch (const ScanError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        // Checked after success and failure alike: the cached search runs exactly once, even when
        // the online one is asked for.
        EXPECT_EQ(searches(*replay, false), 1);
        EXPECT_EQ(searches(*replay, true), c.online_searches);
    }
}

// A failing Windows Update step must not cost the results that the device and software steps have
// already gathered.
TEST(UpdateScan, FailedSearchLeavesTheOtherListsFilled) {
    auto profile = testing_support::machine("win11-notebook-wifi")->profile();
    // Put in front so that it is picked before the notebook's own answer to the same search;
    // appended at the end it would have no effect.
    profile["commands"].insert(profile["commands"].begin(),
                               wu_answer(false, {{"exit_code", 1}, {"stderr", "Exception from HRESULT: 0x80072EE2"}}));
    ReplayGuard replay(profile);
    // The temporary recorder lives until the end of this full expression, so its callback stays
    // valid for the whole scan.
    const auto results = run_update_scan(false, Recorder().context());
    EXPECT_EQ(results.errors, std::vector<std::string>{"Windows Update search failed: Exception from HRESULT: 0x80072EE2"});
    EXPECT_EQ(results.problem_devices.size(), 2u);
    EXPECT_EQ(results.software.size(), 3u);
    EXPECT_TRUE(results.windows.empty());
}

// A host whose online search hangs until it is ended, as a stuck update agent does.
class HangingSearchHost : public platform::ReplayHost {
  public:
    using ReplayHost::ReplayHost;
    // Holds back the online search alone; other commands are replayed as usual, so the cached
    // search can still lead the scan to the hanging one.
    ProcessResult run(const ProcessRequest& request) override {
        if (platform::describe_command(request).find("Online = $true") == std::string::npos)
            return ReplayHost::run(request);
        // A limit in real time: if the stop request does not arrive, the call returns after 20
        // seconds with ended still false, and the test fails instead of hanging.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!request.stop.stop_requested() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = request.stop.stop_requested();
        return ProcessResult::ended_early(false, request, "", "");
    }
    // Tells a stop request apart from the 20-second limit. Atomic because the search can run on
    // another thread than the test that reads it.
    std::atomic<bool> ended{false};
};

TEST(WindowsUpdateStep, OnlineSearchPastItsBoundIsKilledWithProgressEverySlice) {
    // The cached answer has no last check, so the scan goes online by itself and meets the hanging
    // search.
    auto owned = std::make_unique<HangingSearchHost>(windows_machine({wu_answer(false, wu_output(""))}));
    // The scope takes over the ownership, so this pointer is valid until scope is destroyed at the
    // end of the test.
    auto* host = owned.get();
    platform::ScopedHost scope(std::move(owned));
    Recorder recorder;
    auto context = recorder.context();
    // Every slice counts two seconds; the test does not wait for them.
    context.pacing.slice = std::chrono::milliseconds(1);
    auto fake = std::chrono::steady_clock::time_point{};
    // Each reading moves the clock on by two seconds, so the ten-minute bound is reached after
    // about 300 readings. The expected lines rest on one reading per slice; a second one would
    // change their times and number.
    context.pacing.now = [&fake] { return fake += std::chrono::seconds(2); };

    const auto results = run_update_scan(false, context);
    EXPECT_TRUE(host->ended);
    ASSERT_FALSE(results.errors.empty());
    // Windows Update is the last step, so its error is the last one. The other steps have no
    // replayed answers here and may add errors before it.
    EXPECT_EQ(results.errors.back(),
              "Windows Update did not respond within 10 minutes - try again later or open Settings → Windows Update");
    std::vector<std::pair<int, std::string>> searching;
    for (const auto& step : recorder.steps) {
        if (step.second.starts_with("Searching Windows Update online")) searching.push_back(step);
    }
    ASSERT_EQ(searching.size(), 299u);  // 2 s .. 598 s; at 600 s the search is ended instead
    EXPECT_EQ(searching.front(), (std::pair<int, std::string>{50, "Searching Windows Update online... 0:02 (this can take a few minutes)"}));
    // Index 59 is the 60th line, at 60 x 2 = 120 s. The percentage starts at 50 and rises by one
    // every eight seconds: 50 + 120 / 8 = 65. It reaches 50 + 360 / 8 = 95 after six minutes and
    // stays there until the step ends.
    EXPECT_EQ(searching[59], (std::pair<int, std::string>{65, "Searching Windows Update online... 2:00 (this can take a few minutes)"}));
    EXPECT_EQ(searching[179].first, 95);  // six minutes
    EXPECT_EQ(searching.back(), (std::pair<int, std::string>{95, "Searching Windows Update online... 9:58 (this can take a few minutes)"}));
    EXPECT_EQ(recorder.steps.back(), (std::pair<int, std::string>{100, "Scan completed!"}));
}

// A stop from outside must reach the running search and must be reported as a stop, not as a
// search that ran past its bound.
TEST(WindowsUpdateStep, AStopEndsAHangingSearchAtOnce) {
    auto owned = std::make_unique<HangingSearchHost>(windows_machine({wu_answer(false, wu_output(""))}));
    auto* host = owned.get();
    platform::ScopedHost scope(std::move(owned));
    std::stop_source quit;
    ScanContext context;
    context.stop = quit.get_token();
    context.pacing.slice = std::chrono::milliseconds(5);
    // The stop is requested from the progress callback, at the first line that shows the online
    // search is under way.
    context.progress = [&quit](int, const std::string& message) {
        if (message.starts_with("Searching")) quit.request_stop();
    };
    try {
        scan_windows_updates(true, context);
        ADD_FAILURE() << "no error";
    } catch (const ScanError& error) {
        EXPECT_STREQ(error.what(), "Windows Update search stopped");
    }
    EXPECT_TRUE(host->ended);
}

TEST(PowerShellJson, FailuresBecomeTheirTexts) {
    // One answer of PowerShell with either the error text or the number of records it must lead
    // to.
    struct Case {
        Json answer;
        std::string error;  // empty: succeeds
        std::size_t records = 0;
    };
    // The error is the first non-blank line of stderr, or the exit code when stderr is empty.
    // Blank output means no records here, unlike in the Windows Update step. A single result comes
    // from PowerShell as a bare object instead of an array and must count as one record.
    const Case cases[] = {
        {{{"exit_code", 1}, {"stderr", "\r\nGet-CimInstance : Access denied\r\nAt line:1 char:1"}},
         "Get-CimInstance : Access denied"},
        {{{"exit_code", 3}}, "PowerShell command failed (exit code 3)"},
        {{{"stdout", "<html>not json"}}, "PowerShell output could not be read as JSON"},
        {{{"timeout", true}}, "PowerShell did not respond within 60 seconds"},
        {{{"stdout", "  \r\n"}}, "", 0},
        {{{"stdout", R"({"Name":"One"})"}}, "", 1},
        {{{"stdout", R"([{"Name":"One"},{"Name":"Two"}])"}}, "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.dump());
        Json answer = c.answer;
        answer["contains"] = "Win32_PnPEntity";
        ReplayGuard replay(windows_machine({answer}));
        try {
            EXPECT_EQ(scan_problem_devices().size(), c.records);
            EXPECT_EQ(c.error, "");
        } catch (const ScanError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
        const auto runs = replay->runs();
        // One run even after a failure or a time-out: the query is not repeated.
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].timeout, std::chrono::seconds(60));
        // The script's first statement switches the output to UTF-8. Set any later, text printed
        // before it would come in the console's code page.
        EXPECT_TRUE(runs[0].argv.back().starts_with("[Console]::OutputEncoding = [Text.Encoding]::UTF8; "));
    }
}

TEST(SoftwareStep, WingetTimeOutAndItsRun) {
    // The answer is bound to the full argument list. The two options keep winget from stopping at
    // a question that nobody could answer.
    ReplayGuard replay(windows_machine({{{"argv", {"winget", "upgrade", "--accept-source-agreements",
                                                   "--disable-interactivity"}},
                                         {"timeout", true}}}));
    try {
        scan_software_updates();
        ADD_FAILURE() << "no error";
    } catch (const ScanError& error) {
        EXPECT_STREQ(error.what(), "Software check timed out (winget did not respond within 2 minutes)");
    }
    // The 120 seconds given to the process are the "2 minutes" of the error text, so the two have
    // to change together.
    EXPECT_EQ(replay->runs().at(0).timeout, std::chrono::seconds(120));
}

}  // namespace
}  // namespace pexlo::update
