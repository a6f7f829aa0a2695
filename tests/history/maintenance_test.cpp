/*
 * Checks the upkeep of the diagnosis history: removing duplicates, judging which report paths lie
 * where files may be touched, clearing the history, deleting single entries and refreshing while
 * another thread appends. A typical test writes a history and real files into the fixture's data
 * folder, calls one operation, then compares the returned result, the JSON left on disk, the
 * surviving files and the printed text. The path tests rely on symlinks, so that a check of the
 * path's text alone would give the wrong answer. The last tests run cleaning and listing together,
 * as the history page does.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "history_fixture.h"

namespace pexlo::history::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Keeps the order of the stored array, so a comparison with ElementsAre also checks which entry
// comes first. Each entry must hold scan_type as a string; the conversion throws on any other JSON
// type.
std::vector<std::string> types_of(const ordered_json& history) {
    std::vector<std::string> types;
    for (const auto& e : history) types.push_back(e["scan_type"]);
    return types;
}

// One file holds one report: entries naming it are duplicates whatever their scan types; entries
// without a report are duplicates within one scenario and one second.
TEST_F(HistoryTest, DuplicatesShareTheReportPathInAnyCaseOrTheScenarioAndTheSecond) {
    // The first four entries name one file once slashes and letter case are levelled, so their
    // differing scan types don't save them. The last four have no report: two System Update Scans
    // fall in second 08:00:00, while the Disk Scan of that second and the update scan at 08:00:01
    // each stand alone.
    write_history(ordered_json::array({
        entry("2024-05-03T10:00:00", "Blue screen error", "reports/BSOD_1.html"),
        entry("2024-05-02T10:00:00", "💻 Blue screen error", "reports\\bsod_1.html"),
        entry("2024-05-01T10:00:00", "Blue Screen Analysis", "REPORTS/bsod_1.HTML"),
        entry("2024-05-01T09:00:00", "Full System Scan", "reports/bsod_1.html"),
        entry("2024-04-01T08:00:00.900000", "System Update Scan"),
        entry("2024-04-01T08:00:00.100000", "System Update Scan"),
        entry("2024-04-01T08:00:00", "Disk Scan"),
        entry("2024-04-01T08:00:01", "System Update Scan"),
    }));

    // Three entries go from the set sharing a path and one from the set sharing a second: 3 + 1 =
    // 4, which leaves 8 - 4 = 4.
    EXPECT_EQ(clean_duplicate_entries(), 4);

    const auto kept = history();
    EXPECT_THAT(types_of(kept), ElementsAre("Blue screen error", "System Update Scan", "Disk Scan", "System Update Scan"));
    EXPECT_EQ(kept[0]["timestamp"], "2024-05-03T10:00:00");  // the newest of each set survives
    EXPECT_EQ(kept[1]["timestamp"], "2024-04-01T08:00:00.900000");
    EXPECT_THAT(printed(), HasSubstr("Cleaned diagnosis history: removed 4 duplicate entries\n"));
}

TEST_F(HistoryTest, TheCleanerAlwaysRewritesTheFileInAscii) {
    write_history(ordered_json::array({entry("2024-05-03T10:00:00", "💻 Blue screen error")}));
    EXPECT_EQ(clean_duplicate_entries(), 0);
    EXPECT_THAT(history_text(), HasSubstr(R"("scan_type": "\ud83d\udcbb Blue screen error")"));
    EXPECT_EQ(history()[0]["scan_type"], "💻 Blue screen error");
    // The summary line is printed just when something was removed.
    EXPECT_THAT(printed(), ::testing::Not(HasSubstr("Cleaned")));
}

// A missing file isn't created and a truncated one keeps its exact bytes. The cleaner reports the
// parse error and returns 0; moving a broken history aside is left to the next append.
TEST_F(HistoryTest, TheCleanerLeavesMissingAndBrokenFilesAlone) {
    EXPECT_EQ(clean_duplicate_entries(), 0);
    EXPECT_FALSE(history_exists());

    write("diagnosis_logs/diagnosis_history.json", "[{\"scan_type\": ");
    EXPECT_EQ(clean_duplicate_entries(), 0);
    EXPECT_EQ(history_text(), "[{\"scan_type\": ");
    EXPECT_THAT(printed(), HasSubstr("Error cleaning duplicate entries: "));
}

TEST_F(HistoryTest, ReportsFolderGuardAcceptsOnlyFilesInsideIt) {
    write("reports/a.html", "a");
    write("reports/sub/b.txt", "b");
    write("reports2/c.html", "c");
    write("outside.html", "o");
    // The two links pull in opposite directions: one looks inside but leads out, the other looks
    // outside but leads in. A correct answer therefore needs the resolved path.
    fs::create_symlink(data / "outside.html", data / "reports" / "link.html");
    fs::create_symlink(data / "reports", data / "alias");

    // Relative paths are taken from the data folder, and absolute ones work too. The path must
    // name an existing file, so the reports folder itself, a sub-folder, a missing file and the
    // empty path are all refused.
    const std::pair<std::string, bool> cases[] = {
        {"reports/a.html", true},
        {(data / "reports" / "a.html").string(), true},
        {"reports/sub/b.txt", true},
        {"alias/a.html", true},  // resolves into the reports folder
        {"reports", false},
        {"reports/sub", false},
        {"reports/missing.html", false},
        {"outside.html", false},
        {"reports/../outside.html", false},
        {"reports/link.html", false},  // a link inside that points outside
        {"reports2/c.html", false},    // a sibling whose name merely starts alike
        {"", false},
    };
    for (const auto& [path, inside] : cases) EXPECT_EQ(is_in_reports_dir(path), inside) << path;
}

// Here the limit is the whole data folder, wider than the reports folder, which is why
// bsod_details.txt passes. The file must also exist and have a report's extension in any letter
// case.
TEST_F(HistoryTest, OnlyReportFilesInsideTheDataFolderMayBeOpened) {
    write("reports/a.html", "a");
    write("reports/B.HTM", "b");
    write("bsod_details.txt", "d");
    write("reports/tool.exe", "x");
    write("reports/run.html.bat", "x");
    const auto outside = root.write("elsewhere/report.html", "o");
    // The link has an accepted extension and stays inside the data folder, so its name alone would
    // pass. It is refused because it leads to an .exe file.
    fs::create_symlink(data / "reports" / "tool.exe", data / "reports" / "tool.html");

    // The last extension decides: run.html.bat counts as .bat. The outside report has a fitting
    // extension but fails on its location.
    const std::pair<std::string, bool> cases[] = {
        {"reports/a.html", true},     {"reports/B.HTM", true},         {"bsod_details.txt", true},
        {"reports/tool.exe", false},  {"reports/run.html.bat", false}, {outside.string(), false},
        {"reports/tool.html", false}, {"reports/missing.html", false}, {"reports", false},
    };
    for (const auto& [path, allowed] : cases) EXPECT_EQ(is_openable_report(path), allowed) << path;
}

// The stored list becomes an empty array rather than the file being removed, and even the report
// named by the cleared entry stays on disk.
TEST_F(HistoryTest, HistoryOnlyEmptiesTheListAndKeepsTheFiles) {
    write("reports/a.html", "a");
    write("bsod_details.txt", "d");
    write_history(ordered_json::array({entry("2024-05-01T10:00:00", "Disk Scan", "reports/a.html")}));

    const auto result = clear_diagnosis_history(ClearChoice::HistoryOnly);

    EXPECT_FALSE(result.error);
    EXPECT_EQ(history_text(), "[]");
    EXPECT_TRUE(fs::exists(data / "reports" / "a.html"));
    EXPECT_TRUE(fs::exists(data / "bsod_details.txt"));
    EXPECT_EQ(result.notice().title, "Success");
    EXPECT_EQ(result.notice().text,
              "All diagnosis history has been cleared. Report files have been preserved.");
}

// Files to delete come from three sources: paths named by entries, patterns matched directly in
// the reports folder, and fixed names in the data folder. Entry paths are data from a file, so
// they must not lead to a deletion elsewhere.
TEST_F(HistoryTest, EverythingNeverDeletesOutsideTheReportsFolder) {
    const auto outside = root.write("Documents/taxes.html", "keep me");
    const auto outside_target = root.write("Documents/linked.html", "keep me too");
    write("reports/a.html", "a");                  // named by an entry and matched by *.html
    write("reports/sub/named.html", "n");          // sub-folder, named by an entry
    write("reports/sub/unnamed.html", "u");        // sub-folder, named by nobody
    write("reports/b.txt", "b");                   // matched by *.txt
    write("reports/notes.json", "j");              // matched by nothing
    write("bsod_details.txt", "d");                // fixed name in the working directory
    write("comprehensive_scan_report.html", "c");  // fixed name
    write("comprehensive_scan_report_2.html", "c");
    // A directory whose name matches *.html must survive, since just files are deleted.
    fs::create_directories(data / "reports" / "folder.html");
    fs::create_symlink(outside_target, data / "reports" / "link.html");
    // The third entry names an outside file by its absolute path and the fourth climbs out of the
    // folder with .. steps. The fifth names a link inside the folder: the link may go, but its
    // target must stay.
    write_history(ordered_json::array({
        entry("2024-05-01T10:00:00", "Disk Scan", "reports/a.html"),
        entry("2024-05-01T10:00:01", "Disk Scan", "reports/sub/named.html"),
        entry("2024-05-01T10:00:02", "Disk Scan", outside.string()),
        entry("2024-05-01T10:00:03", "Disk Scan", "reports/../../../Documents/taxes.html"),
        entry("2024-05-01T10:00:04", "Disk Scan", "reports/link.html"),
    }));

    const auto result = clear_diagnosis_history(ClearChoice::Everything);

    // The streamed message is evaluated just when the check fails, so error is dereferenced only
    // if it holds a value.
    EXPECT_FALSE(result.error) << *result.error;
    // a.html is both named by an entry and matched by a pattern, yet it counts once.
    EXPECT_EQ(result.files_deleted, 6);  // a, named, b, link (the link only), bsod, comprehensive
    EXPECT_EQ(history_text(), "[]");
    EXPECT_EQ(platform::read_file(outside), "keep me");
    EXPECT_EQ(platform::read_file(outside_target), "keep me too");
    for (const char* gone : {"reports/a.html", "reports/sub/named.html", "reports/b.txt", "reports/link.html",
                             "bsod_details.txt", "comprehensive_scan_report.html"}) {
        // symlink_status looks at the link itself, so a link left behind would be noticed even if
        // its target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(data / gone))) << gone;
    }
    // The patterns don't descend into sub-folders, so unnamed.html stays while its neighbour
    // named.html goes through its entry. The fixed name must match in full, which spares the _2
    // file.
    for (const char* kept : {"reports/sub/unnamed.html", "reports/notes.json",
                             "comprehensive_scan_report_2.html", "reports/folder.html"}) {
        EXPECT_TRUE(fs::exists(data / kept)) << kept;
    }
    EXPECT_EQ(result.notice().text, "All diagnosis history cleared and 6 report files deleted.");
}

// Clearing writes an empty array over an existing history, but must not bring a file into being
// where there was none.
TEST_F(HistoryTest, ClearingWithoutAHistoryFileCreatesNone) {
    const auto result = clear_diagnosis_history(ClearChoice::Everything);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.files_deleted, 0);
    EXPECT_FALSE(history_exists());
}

TEST_F(HistoryTest, DeletingAnEntryRemovesItsReportOnlyInsideTheReportsFolder) {
    write("reports/scan.html", "s");
    write("bsod_details.txt", "d");
    auto no_key = entry("2024-05-01T10:00:03", "Fan Scan");
    // This entry lacks the key altogether, and must still be listed and deleted like one without a
    // report.
    no_key.erase("report_file");
    write_history(ordered_json::array({
        entry("2024-05-01T10:00:00", "Disk Scan", "reports/scan.html"),
        entry("2024-05-01T10:00:01", "Blue Screen Analysis", "bsod_details.txt"),
        entry("2024-05-01T10:00:02", "System Update Scan"),
        no_key,
    }));
    // The items are a snapshot taken before the first deletion. Later deletions pass items whose
    // place in the file has since shifted, so an entry has to be found by what it holds.
    const auto items = get_diagnosis_history();
    ASSERT_EQ(items.size(), 4u);
    // The type must be in the list, because the found iterator is dereferenced at once. The caller
    // gets a copy.
    const auto item = [&](const std::string& type) {
        return *std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.scan_type == type; });
    };

    auto result = delete_diagnosis_entry(item("Disk Scan"));
    EXPECT_TRUE(result.file_deleted && result.entry_removed);
    EXPECT_FALSE(fs::exists(data / "reports" / "scan.html"));
    EXPECT_EQ(result.notice(delete_label(item("Disk Scan"))).text,
              "'scan.html' and its history entry have been deleted.");

    // The file exists but lies outside the reports folder, so just the entry goes and the notice
    // speaks of the entry alone. Clearing everything does delete this file, through its fixed
    // name.
    result = delete_diagnosis_entry(item("Blue Screen Analysis"));
    EXPECT_FALSE(result.file_deleted);
    EXPECT_TRUE(result.entry_removed);
    EXPECT_TRUE(fs::exists(data / "bsod_details.txt"));
    EXPECT_EQ(result.notice("bsod_details.txt").text,
              "The history entry for 'bsod_details.txt' has been deleted.");

    EXPECT_TRUE(delete_diagnosis_entry(item("System Update Scan")).entry_removed);
    // Without a report the label falls back to the scan type; with one it is the bare file name,
    // as in 'scan.html' above.
    EXPECT_EQ(delete_label(item("System Update Scan")), "System Update Scan");
    EXPECT_TRUE(delete_diagnosis_entry(item("Fan Scan")).entry_removed);
    EXPECT_EQ(history(), ordered_json::array());

    // Deleting the same item again is no error: both flags stay false and the notice says so.
    result = delete_diagnosis_entry(item("Fan Scan"));
    EXPECT_FALSE(result.file_deleted || result.entry_removed);
    EXPECT_EQ(result.notice("Fan Scan").text, "Nothing was found to delete for 'Fan Scan'.");
}

}  // namespace
}  // namespace pexlo::history::testing

namespace pexlo::history::testing {
namespace {

// The history page refreshes on a worker thread while diagnoses append on the interface thread: the
// cleaner's rewrite must never drop an entry appended meanwhile.
TEST_F(HistoryTest, RefreshesOnAnotherThreadLoseNoAppendedEntry) {
    // The default cap of 100 would trim the 200 + 40 entries, and a lost append could not be told
    // from a trimmed one.
    set_history_limit(500);
    auto seed = ordered_json::array();
    // All seeds share one second, so their scan types must differ or the cleaner would remove them
    // as duplicates.
    for (int i = 0; i < 200; ++i) seed.push_back(entry("2024-01-01T00:00:00", "Old " + std::to_string(i)));
    write_history(seed);
    std::atomic<bool> done{false};
    std::thread refresher([&] {
        platform::OutputCapture quiet;
        while (!done) (void)refresh_diagnosis_history();
    });
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(create_diagnosis_log_entry("New " + std::to_string(i)));
    done = true;
    // The worker must have ended before the file is read, so that no rewrite is still under way.
    refresher.join();
    const auto stored = history();
    EXPECT_EQ(stored.size(), 240u);
    EXPECT_EQ(stored[0]["scan_type"], "New 39");
}

// The two USB scans fall in the same second, so one is dropped. The returned list and the file
// must agree on the two entries left.
TEST_F(HistoryTest, ARefreshCleansAndListsFromOneRead) {
    write_history(ordered_json::array({entry("2024-05-04T08:00:00", "USB Scan"), entry("2024-05-04T08:00:00.5", "USB Scan"),
                                       entry("2024-05-03T08:00:00", "Fan Scan")}));
    const auto items = refresh_diagnosis_history();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].scan_type, "USB Scan");
    EXPECT_EQ(history().size(), 2u);
}

}  // namespace
}  // namespace pexlo::history::testing
