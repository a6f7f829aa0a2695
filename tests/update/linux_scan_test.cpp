// The update scan on the recorded Linux machines, healthy and troubled (one file or command of the
// profile changed), refreshing the package lists with and without root, and the scan on this machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "support/replay.h"
#include "update/local_text.h"
#include "update/update_scan.h"

namespace pexlo::update::linux_scan_test {

using nlohmann::ordered_json;
using testing_support::local_text;
using testing_support::ReplayGuard;

// The newest package list of each recorded machine.
constexpr std::time_t NOTEBOOK_LISTS = 1798500000;
// Has to equal the newest list time in the desktop recording, because the cases add their offsets
// to it and expect the exact ages that follow.
constexpr std::time_t DESKTOP_LISTS = 1798600000;
constexpr std::time_t DAY = 86400;

// Words of Windows' tools that no Linux result may use.
constexpr std::string_view WINDOWS_WORDS[] = {
    "Device Manager", "Task Manager", "System Properties", "netsh", "ipconfig", "PowerShell", "Administrator",
    "Event Viewer", "Windows Update", "Minidump", "powercfg", "winget", "Windows"};

// Makes the replay answer as if the program were not installed. The whole first argument is
// compared, so dropping "apt" leaves "apt-get" alone. Erasing returns the iterator of the
// following entry, so the loop steps forward only when nothing was erased.
void drop_commands(ordered_json& profile, std::string_view program) {
    auto& commands = profile["commands"];
    for (auto it = commands.begin(); it != commands.end();) {
        if (it->contains("argv") && (*it)["argv"][0] == program)
            it = commands.erase(it);
        else
            ++it;
    }
}

// The entry goes to the front because the recorded answer for the same command stays in the list;
// the cases count on the earlier match being used.
void answer_first(ordered_json& profile, ordered_json answer) {
    profile["commands"].insert(profile["commands"].begin(), std::move(answer));
}

// Returned by value, so what one case changes stays in its own copy of the profile.
ordered_json recorded(const std::string& name) {
    return testing_support::machine(name)->profile();
}

// Keeps the order of the items, so comparing with an expected list checks the sorting as well as
// the contents.
std::vector<std::string> names(const std::vector<SoftwareItem>& items) {
    std::vector<std::string> listed;
    for (const auto& item : items) listed.push_back(item.source + ":" + item.name);
    return listed;
}

// Each case alters a recorded profile, replays it under a fixed clock and checks first the
// results, then the HTML made from them. The cases together fix when "System Up to Date" may
// appear: no updates, no restart pending, lists that are present and not old, and no check that
// failed. A source that is not installed does not prevent it, as the desktop without Flatpak
// shows.
TEST(LinuxUpdateScan, RecordedMachinesHealthyAndTroubled) {
    struct Case {
        std::string name;
        std::string machine;
        std::time_t now;
        // Left empty when the recording is used as it is.
        std::function<void(ordered_json&)> change;
        std::vector<std::string> software;  // source:name, in the order shown
        std::size_t security;
        // NotChecked goes with an entry in the errors, NotInstalled does not. A missing apt counts
        // as NotChecked, because on these machines it is the main source, whereas a missing
        // Flatpak or Snap is only mentioned in the document.
        SourceState apt, flatpak, snap;
        bool stale;
        bool reboot;
        std::vector<std::string> errors;
        std::vector<std::string> shown;  // parts of the results document
        std::vector<std::string> not_shown;
    };
    // The two security updates lead, then apt's other packages, then Flatpak.
    const std::vector<std::string> notebook_software = {"apt:libssl3", "apt:openssl", "apt:gnome-shell", "apt:tzdata",
                                                        "flatpak:Imagined Notes"};
    // Formatted at run time, since the document shows local time and the expected text must match
    // in whatever time zone the test runs.
    const std::string notebook_refreshed = local_text(NOTEBOOK_LISTS);
    const std::string desktop_refreshed = local_text(DESKTOP_LISTS);
    // The desktop was recorded with a restart pending, so a case about anything else takes away
    // both the flag and the list of packages that asked for it.
    const auto no_reboot = [](ordered_json& profile) {
        profile["files"].erase("/var/run/reboot-required");
        profile["files"].erase("/var/run/reboot-required.pkgs");
    };
    // Ages count whole days: five days and one hour is "5 days ago", and two hours is "today".
    // Exactly three days is already old, while one day is not.
    const Case cases[] = {
        {"notebook: security updates pending, lists five days old", "linux-notebook", NOTEBOOK_LISTS + 5 * DAY + 3600,
         // apt's lock is no list, however new it is
         [](ordered_json& profile) { profile["mtimes"]["/var/lib/apt/lists/lock"] = NOTEBOOK_LISTS + 5 * DAY; },
         notebook_software, 2, SourceState::Checked, SourceState::Checked, SourceState::NotInstalled, true, false, {},
         {"⏳ Check is old", "The package lists were last refreshed on " + notebook_refreshed + ", 5 days ago",
          "🛡️ Security Updates (apt)", "<b>libssl3</b><br><small style=\"color: #666;\">Current: 3.0.14-1~deb12u2 → "
          "Available: 3.0.15-1~deb12u1 | stable-security</small>", "📦 Other Package Updates (apt)", "📦 Flatpak Updates",
          "Available: 4.2.1 | flathub | org.example.Notes", "Security updates: 2 found<br>All package updates (apt): 4 found<br>"
          "Flatpak updates: 1 found<br>Snap updates: not installed<br>Package lists: refreshed " + notebook_refreshed +
          " (5 days ago) - check is old<br>Restart required: no<br><b>Total updates available: 5</b>",
          "run <code>sudo apt upgrade</code> and <code>flatpak update</code> in a terminal",
          "Snap is not installed: no Snap packages were checked."},
         {"✅ System Up to Date", "🔁", "snap refresh</code>"}},
        {"notebook: lists refreshed two hours ago", "linux-notebook", NOTEBOOK_LISTS + 7200, nullptr, notebook_software, 2,
         SourceState::Checked, SourceState::Checked, SourceState::NotInstalled, false, false, {},
         {"🕒 Package lists last refreshed on <b>" + notebook_refreshed + "</b> (today).",
          "Package lists: refreshed " + notebook_refreshed + " (today)<br>"},
         {"Check is old", "check is old", "✅ System Up to Date"}},
        {"notebook: three days old is old", "linux-notebook", NOTEBOOK_LISTS + 3 * DAY, nullptr, notebook_software, 2,
         SourceState::Checked, SourceState::Checked, SourceState::NotInstalled, true, false, {}, {"3 days ago"}, {}},
        {"desktop: a restart waits for the new kernel", "linux-desktop", DESKTOP_LISTS + DAY, nullptr, {}, 0,
         SourceState::Checked, SourceState::NotInstalled, SourceState::Checked, false, true, {},
         {"🔁 Restart Required", "(/var/run/reboot-required), asked for by linux-image-6.1.0-29-amd64, linux-base.",
          "sudo reboot", "Snap updates: 0 found<br>", "Restart required: yes<br><b>Total updates available: 0</b>",
          "Flatpak is not installed: no Flatpak applications were checked."},
         {"✅ System Up to Date", "To install them"}},
        {"desktop: up to date with fresh lists", "linux-desktop", DESKTOP_LISTS + DAY, no_reboot, {}, 0,
         SourceState::Checked, SourceState::NotInstalled, SourceState::Checked, false, false, {},
         {"✅ System Up to Date", "No updates were found in the package lists refreshed on " + desktop_refreshed,
          "Security updates: 0 found", "Restart required: no"},
         {"🔁", "Check is old", "❗"}},
        {"desktop: up to date but the lists are old", "linux-desktop", DESKTOP_LISTS + 4 * DAY, no_reboot, {}, 0,
         SourceState::Checked, SourceState::NotInstalled, SourceState::Checked, true, false, {},
         {"⏳ Check is old", "4 days ago"}, {"✅ System Up to Date"}},
        {"desktop: never fetched any list", "linux-desktop", DESKTOP_LISTS,
         [&no_reboot](ordered_json& profile) {
             // Without the pending restart, the missing lists are the one thing left that can hold
             // back the up-to-date message.
             no_reboot(profile);
             // With no file times there is no newest list. That counts as stale, but it is not an
             // error.
             profile.erase("mtimes");
         },
         {}, 0, SourceState::Checked, SourceState::NotInstalled, SourceState::Checked, true, false, {},
         {"There are no package lists", "Package lists: none (never refreshed) - check is old"},
         {"✅ System Up to Date"}},
        {"notebook: apt missing is not checked", "linux-notebook", NOTEBOOK_LISTS + DAY,
         [](ordered_json& profile) { drop_commands(profile, "apt"); }, {"flatpak:Imagined Notes"}, 0,
         SourceState::NotChecked, SourceState::Checked, SourceState::NotInstalled, false, false,
         {"Package updates not checked: apt is not installed on this system"},
         {"❗ Some checks could not be completed", "Security updates: not checked<br>All package updates (apt): not checked",
          "Package lists: not checked"},
         {"✅ System Up to Date", "🕒", "Check is old", "sudo apt upgrade"}},
        {"notebook: apt fails", "linux-notebook", NOTEBOOK_LISTS + DAY,
         [](ordered_json& profile) {
             // The error text must skip the blank line and apt's standing warning and quote the
             // line starting with "E:". Flatpak's item is still listed, so one failing source does
             // not end the scan.
             answer_first(profile, {{"argv", {"apt", "list", "--upgradable"}},
                                    {"exit_code", 100},
                                    {"stderr", "\nWARNING: apt does not have a stable CLI interface.\nE: Could not open "
                                               "file /var/lib/dpkg/status - open (13: Permission denied)\n"}});
         },
         {"flatpak:Imagined Notes"}, 0, SourceState::NotChecked, SourceState::Checked, SourceState::NotInstalled, false,
         false,
         {"Package updates not checked: apt list --upgradable ended with exit code 100: E: Could not open file "
          "/var/lib/dpkg/status - open (13: Permission denied)"},
         {}, {"✅ System Up to Date"}},
        {"notebook: the lists folder cannot be listed", "linux-notebook", NOTEBOOK_LISTS + DAY,
         [](ordered_json& profile) {
             // Only the age is lost: apt's updates are still listed and counted. An unknown age is
             // reported as an error and not as stale, so the document must not call the check old.
             profile["directories"]["/var/lib/apt/lists"] = {{"error", "permission denied"}};
         },
         notebook_software, 2, SourceState::Checked, SourceState::Checked, SourceState::NotInstalled, false, false,
         {"Age of the package lists not checked: cannot list /var/lib/apt/lists: permission denied"},
         {"Package lists: not checked"}, {"🕒", "Check is old"}},
        {"desktop: snapd not running", "linux-desktop", DESKTOP_LISTS + DAY,
         [&no_reboot](ordered_json& profile) {
             no_reboot(profile);
             // A failed listing must not look like "0 found", so Snap becomes NotChecked and the
             // up-to-date message stays away although nothing else is pending.
             answer_first(profile, {{"argv", {"snap", "refresh", "--list"}},
                                    {"exit_code", 1},
                                    {"stderr", "error: cannot communicate with server: Get "
                                               "\"http://localhost/v2/find?select=refresh\": dial unix "
                                               "/run/snapd.socket: connect: no such file or directory\n"}});
         },
         {}, 0, SourceState::Checked, SourceState::NotInstalled, SourceState::NotChecked, false, false,
         {"Snap updates not checked: snap refresh --list ended with exit code 1: error: cannot communicate with "
          "server: Get \"http://localhost/v2/find?select=refresh\": dial unix /run/snapd.socket: connect: no such "
          "file or directory"},
         {"Snap updates: not checked"}, {"✅ System Up to Date"}},
        {"notebook: Flatpak's remote cannot be reached", "linux-notebook", NOTEBOOK_LISTS + DAY,
         [](ordered_json& profile) {
             // The arguments have to be the full ones the scan passes, columns included, or this
             // entry would not match. The message names the command without the columns. As
             // Flatpak gave no updates, the document must not suggest running its update command
             // either.
             answer_first(profile, {{"argv", {"flatpak", "remote-ls", "--updates",
                                              "--columns=name,application,version,branch,origin"}},
                                    {"timeout", true}});
         },
         {"apt:libssl3", "apt:openssl", "apt:gnome-shell", "apt:tzdata"}, 2, SourceState::Checked,
         SourceState::NotChecked, SourceState::NotInstalled, false, false,
         {"Flatpak updates not checked: flatpak remote-ls --updates did not answer within 2 minutes"},
         {"Flatpak updates: not checked"}, {"flatpak update"}},
        {"desktop: the restart flag cannot be read", "linux-desktop", DESKTOP_LISTS + DAY,
         [](ordered_json& profile) {
             // A flag that exists but cannot be read still means a restart is required. No package
             // names are known then, and no error is added.
             profile["files"]["/var/run/reboot-required"] = {{"error", "Input/output error"}};
         },
         {}, 0, SourceState::Checked, SourceState::NotInstalled, SourceState::Checked, false, true, {},
         {"🔁 Restart Required"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = recorded(c.machine);
        // Calling an empty std::function throws, so unchanged recordings skip this. The change has
        // to come before the replay is built from the profile.
        if (c.change) c.change(profile);
        ReplayGuard replay(profile);
        std::vector<std::string> steps;
        ScanContext context;
        context.clock = [&c] { return c.now; };
        context.progress = [&steps](int, const std::string& message) { steps.push_back(message); };
        const auto results = run_update_scan(false, context);

        // Ends the whole test on failure, since the next line dereferences the state.
        ASSERT_TRUE(results.linux_state);
        const auto& state = *results.linux_state;
        EXPECT_EQ(names(results.software), c.software);
        EXPECT_EQ(results.security_count(), c.security);
        EXPECT_EQ(state.apt, c.apt);
        EXPECT_EQ(state.flatpak, c.flatpak);
        EXPECT_EQ(state.snap, c.snap);
        EXPECT_EQ(state.lists.stale, c.stale);
        EXPECT_EQ(state.reboot.required, c.reboot);
        EXPECT_FALSE(state.lists_refreshed_now);
        // Compared as a whole, so an extra error fails the case just as a missing or reworded one
        // does.
        EXPECT_EQ(results.errors, c.errors);
        EXPECT_TRUE(results.windows.empty() && results.drivers.empty() && results.problem_devices.empty());
        EXPECT_EQ(steps.back(), "Scan completed!");

        const auto html = format_update_results(results);
        // The parts must occur exactly, tags included. Where one part spans several summary lines,
        // it also fixes their order.
        for (const auto& part : c.shown) EXPECT_NE(html.find(part), std::string::npos) << part << "\n" << html;
        for (const auto& part : c.not_shown) EXPECT_EQ(html.find(part), std::string::npos) << part << "\n" << html;
        for (const auto word : WINDOWS_WORDS) {
            EXPECT_EQ(html.find(word), std::string::npos) << word;
            for (const auto& step : steps) EXPECT_EQ(step.find(word), std::string::npos) << step;
        }
        // Nothing is refreshed or installed unless asked for: only the listings run.
        for (const auto& run : replay->runs()) {
            EXPECT_NE(run.argv.at(0), "apt-get") << platform::describe_command(run);
            // Programs translate their output to the user's language, and the listings are read in
            // English, so each command must get LC_ALL=C and no other variable.
            EXPECT_EQ(run.environment, (std::vector<std::pair<std::string, std::string>>{{"LC_ALL", "C"}}));
        }
    }
}

TEST(LinuxUpdateScan, ListsAgeAndRestartOfTheRecordedMachines) {
    ReplayGuard notebook(testing_support::machine("linux-notebook"));
    const auto age = read_package_lists_age(NOTEBOOK_LISTS + 5 * DAY + 3600);
    // The empty first value means that nothing kept the age from being read. The extra hour does
    // not make a sixth day, and five days is past the limit of three.
    EXPECT_EQ(age, (PackageListsAge{"", NOTEBOOK_LISTS, local_text(NOTEBOOK_LISTS), 5, true}));
    EXPECT_EQ(read_reboot_required(), RebootState{});

    // The first guard is still in scope; from here on the reads are answered by the newer one.
    ReplayGuard desktop(testing_support::machine("linux-desktop"));
    // A clock behind the lists' time counts as today.
    EXPECT_EQ(read_package_lists_age(DESKTOP_LISTS - 3600).age_days, 0);
    EXPECT_EQ(read_reboot_required(), (RebootState{"", true, {"linux-image-6.1.0-29-amd64", "linux-base"}}));

    // On a system other than Linux the reader gives a reason in not_checked and does not throw.
    ReplayGuard windows(ordered_json{{"os", "windows"}});
    EXPECT_EQ(read_package_lists_age(NOTEBOOK_LISTS).not_checked, "this system's files cannot be read");
}

// Asks for a refresh in each case and varies only the rights and the recorded answer. Whatever
// becomes of the refresh, the scan goes on with the lists already there, so a failure costs one
// error and none of the five items.
TEST(LinuxUpdateScan, RefreshingTheListsRunsAptGetUpdateOnlyWithRoot) {
    struct Case {
        std::string name;
        bool admin;
        ordered_json answer;  // of apt-get update; null: none recorded
        // True also when apt-get is missing, because the attempt to start it is recorded. Only the
        // lack of root rights keeps the command from being tried.
        bool runs;            // apt-get update was started
        std::string error;    // "" when refreshed
    };
    // Of the two "E:" lines in the locked case, the message quotes just the first.
    const Case cases[] = {
        {"root", true, {{"stdout", "Hit:1 http://deb.debian.org/debian bookworm InRelease\nReading package lists...\n"}},
         true, ""},
        {"no root", false, {{"stdout", "unexpected"}}, false,
         "Package lists not refreshed: apt-get update needs administrator (root) rights. Run sudo apt update in a "
         "terminal, then scan again."},
        {"lists locked", true,
         {{"exit_code", 100},
          {"stderr", "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)\n"
                     "E: Unable to lock directory /var/lib/apt/lists/\n"}},
         true,
         "Package lists not refreshed: apt-get update ended with exit code 100: E: Could not get lock "
         "/var/lib/apt/lists/lock. It is held by process 4242 (apt-get)"},
        {"past its bound", true, {{"timeout", true}}, true,
         "Package lists not refreshed: apt-get update did not answer within 10 minutes"},
        {"apt-get missing", true, nullptr, true, "Package lists not refreshed: apt-get is not installed on this system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = recorded("linux-notebook");
        profile["admin"] = c.admin;
        // With no entry for apt-get in the profile, the replay answers that the program is not
        // installed.
        if (!c.answer.is_null()) {
            auto answer = c.answer;
            // A braced list becomes a JSON object only if its elements are all pairs starting with
            // a string; these are plain strings, so it becomes the array that argv needs.
            answer["argv"] = {"apt-get", "update"};
            answer_first(profile, answer);
        }
        ReplayGuard replay(profile);
        ScanContext context;
        context.clock = [] { return NOTEBOOK_LISTS + DAY; };
        std::vector<std::string> steps;
        context.progress = [&steps](int, const std::string& message) { steps.push_back(message); };
        const auto results = run_update_scan(true, context);

        const auto runs = replay->runs();
        ASSERT_FALSE(runs.empty());
        // The refresh has to be the first command, or the listings after it would show the state
        // from before it.
        const bool started = runs[0].argv == std::vector<std::string>{"apt-get", "update"};
        EXPECT_EQ(started, c.runs);
        if (started) {
            // The same bound that the timeout message gives as 10 minutes.
            EXPECT_EQ(runs[0].timeout, std::chrono::seconds(600));
        }
        EXPECT_EQ(results.linux_state->lists_refreshed_now, c.error.empty());
        EXPECT_EQ(results.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        // The lists are read whether or not they could be refreshed.
        EXPECT_EQ(results.linux_state->apt, SourceState::Checked);
        EXPECT_EQ(results.software.size(), 5u);
        // The step is announced before the rights are checked, so it appears even when apt-get is
        // not started.
        EXPECT_EQ(steps.front(), "Refreshing the package lists (apt-get update)... this can take a few minutes");
        const auto html = format_update_results(results);
        // The search is case-sensitive, so the lower-case "administrator (root) rights" in the
        // error passes; only the Windows wording is ruled out.
        EXPECT_EQ(html.find("Administrator"), std::string::npos);
        // Checks both directions: the sentence must be there after a successful refresh and absent
        // after a failed one.
        EXPECT_EQ(html.find("after refreshing the package lists with apt-get update") != std::string::npos,
                  c.error.empty());
    }
}

TEST(LinuxUpdateScan, StepsInOrderAndHistoryCounts) {
    ReplayGuard replay(testing_support::machine("linux-notebook"));
    std::vector<std::pair<int, std::string>> steps;
    ScanContext context;
    context.clock = [] { return NOTEBOOK_LISTS; };
    context.progress = [&steps](int percent, const std::string& message) { steps.emplace_back(percent, message); };
    const auto results = run_update_scan(false, context);
    // Without a refresh the steps begin at apt. Snap has its step although the notebook does not
    // have it installed, so the sequence does not depend on what is found.
    const std::vector<std::pair<int, std::string>> expected = {
        {20, "Checking installed packages for updates (apt)..."},
        {50, "Checking Flatpak applications for updates..."},
        {65, "Checking Snap packages for updates..."},
        {85, "Checking whether a restart is pending..."},
        {100, "Scan completed!"},
    };
    EXPECT_EQ(steps, expected);
    // The counts come before the long list.
    const auto html = format_update_results(results);
    EXPECT_LT(html.find("📊 Scan Summary"), html.find("🛡️ Security Updates (apt)"));
    // Comparing the dumped text fixes the order of the keys too. The total of 5 is four apt
    // packages and one Flatpak application; the 2 security updates are among the four and are not
    // added again.
    EXPECT_EQ(history_counts(results).dump(),
              R"({"updates_found":5,"software":5,"security":2,"flatpak":1,"snap":0,"reboot_required":false})");

    // A stop before the scan leaves every source unasked and says nothing is up to date.
    std::stop_source stop;
    stop.request_stop();
    ScanContext stopped;
    // The token sees the request although it was made earlier, as it shares state with its source.
    // This context has no clock or progress callback, so the scan must also cope without them.
    stopped.stop = stop.get_token();
    const auto nothing = run_update_scan(false, stopped);
    EXPECT_EQ(nothing.linux_state->apt, SourceState::NotAsked);
    EXPECT_EQ(format_update_results(nothing).find("✅ System Up to Date"), std::string::npos);
}

// What apt reports on this machine, read here without the scan's code.
struct AptReport {
    // A set, because apt can list a package once per architecture, and the order plays no part in
    // the comparison. The security count, in contrast, goes by lines.
    std::set<std::string> names;
    std::size_t security = 0;
};

AptReport apt_report() {
    AptReport report;
    // LC_ALL=C keeps the "[upgradable from:" marker in English, and the redirection drops apt's
    // warning about its interface.
    FILE* pipe = ::popen("LC_ALL=C apt list --upgradable 2>/dev/null", "r");
    if (!pipe) return report;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        const std::string text = line;
        if (text.find("[upgradable from:") == std::string::npos) continue;
        report.names.insert(text.substr(0, text.find('/')));
        // For "libssl3/bookworm-updates,bookworm-security 3.0.15-1~deb12u1 amd64 ..." the slash is
        // at 7 and the first space at 42, so the 35 characters from the slash on are the suites.
        // Cutting there keeps the version and the rest of the line out of the search.
        const auto suites = text.substr(text.find('/'), text.find(' ') - text.find('/'));
        if (suites.find("-security") != std::string::npos) ++report.security;
    }
    ::pclose(pipe);
    return report;
}

// The newest list file's time, as the file system tells it.
std::optional<std::time_t> newest_list() {
    std::optional<std::time_t> newest;
    std::error_code error;
    // With the error code passed, a folder that cannot be opened gives an empty loop instead of an
    // exception, and the function returns no time.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(APT_LISTS_FOLDER), error)) {
        const auto name = entry.path().filename().string();
        // The lock file's time says nothing about when a list was fetched, and subfolders such as
        // "partial" are not lists.
        if (name == "lock" || !entry.is_regular_file()) continue;
        // The file clock's epoch is up to the implementation, so the time is converted to the
        // system clock before it can be compared with a time_t. Flooring drops the fraction of a
        // second.
        const auto written = std::chrono::file_clock::to_sys(entry.last_write_time());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(written.time_since_epoch()).count();
        if (!newest || seconds > *newest) newest = static_cast<std::time_t>(seconds);
    }
    return newest;
}

// No replay is set up here, so the scan runs against the real system, and its findings are
// compared with what apt and the file system say when asked directly.
TEST(LinuxUpdateScanOnThisMachine, ListsWhatAptReportsWithTheListsAge) {
    if (platform::host().os() != platform::OsKind::Linux || std::system("command -v apt >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no apt here";
    const auto expected = apt_report();
    // Called without a refresh, so the package lists stay as they were when the report above was
    // taken and the two can be compared.
    const auto results = run_update_scan(false);
    ASSERT_TRUE(results.linux_state);
    std::set<std::string> listed;
    for (const auto& item : results.software) {
        if (item.source == "apt") listed.insert(item.name);
    }
    EXPECT_EQ(listed, expected.names);
    EXPECT_EQ(results.security_count(), expected.security);
    EXPECT_EQ(results.linux_state->apt, SourceState::Checked);
    EXPECT_EQ(results.linux_state->lists.refreshed, newest_list());
    // Whatever this machine lacks (Flatpak, Snap) is named, never an error.
    for (const auto& error : results.errors) ADD_FAILURE() << error;
    const auto html = format_update_results(results);
    for (const auto word : WINDOWS_WORDS) EXPECT_EQ(html.find(word), std::string::npos) << word;
}

}  // namespace pexlo::update::linux_scan_test
