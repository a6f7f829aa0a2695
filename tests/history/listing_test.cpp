/*
 * Checks how get_diagnosis_history turns stored entries into list items: newest first, with sizes,
 * icons and dates filled in and broken entries skipped with a printed line. Listing can also
 * write, because report files that no entry names are adopted as new entries and saved. The
 * adoption tests therefore compare the returned items with the history file afterwards. File ages
 * are set by hand where the order depends on modification times.
 */
#include <gmock/gmock.h>

#include <chrono>

#include "history_fixture.h"

namespace pexlo::history::testing {
namespace {

using ::testing::HasSubstr;
using namespace std::chrono_literals;

// Moves the modification time into the past, so that the order of adopted files does not hang on
// how fast the test wrote them.
void age(const std::filesystem::path& file, std::chrono::hours by) {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - by);
}

// Returns the first match, or nullptr if there is none. The pointer leads into items and holds
// only while that vector lives unchanged.
const HistoryListItem* find(const std::vector<HistoryListItem>& items, const std::string& scan_type) {
    for (const auto& item : items) {
        if (item.scan_type == scan_type) return &item;
    }
    return nullptr;
}

TEST(SizeText, KilobytesBelowOneMebibyteThenMegabytes) {
    // The unit changes at exactly 1048576 bytes. One byte less is still shown in kilobytes and
    // rounds to 1024.0 KB, and 12595 / 1024 = 12.2998 gives 12.3 KB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0.0 KB"},          {12595, "12.3 KB"},  {1023, "1.0 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 524288, "5.5 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(size_text(bytes), text) << bytes;
}

TEST_F(HistoryTest, ItemsShowTheEntriesNewestFirst) {
    // 3000 / 1024 = 2.93, so the item must say 2.9 KB, although the entry below stores 99 bytes.
    write("reports/kept.html", std::string(3000, 'x'));
    auto without_key = entry("2024-05-01T08:00:00", "Fan Scan");
    // Here the keys are absent, which is a different case from the null report_file of the System
    // Update Scan entry.
    without_key.erase("report_file");
    without_key.erase("status");
    // Stored out of order on purpose, so that a listing in file order would fail. Two entries
    // share 09:00:00 and differ only by a quarter of a second.
    write_history(ordered_json::array({
        entry("2024-05-01T09:00:00.250000", "Disk Scan", "reports/kept.html", 99),
        entry("2024-05-01T10:00:00", "Full System Scan", "reports/deleted.html", 2500000),
        entry("2024-05-01T11:00:00", "Wifi Scan", "reports/also-deleted.html", 0, "Failed"),
        without_key,
        entry("2024-05-01T09:00:00", "System Update Scan"),
    }));

    const auto items = get_diagnosis_history();

    ASSERT_EQ(items.size(), 5u);
    std::vector<std::string> order;
    for (const auto& item : items) order.push_back(item.scan_type);
    // Disk Scan comes before System Update Scan only because the fraction takes part in the
    // sorting.
    EXPECT_THAT(order, ::testing::ElementsAre("Wifi Scan", "Full System Scan", "Disk Scan",
                                              "System Update Scan", "Fan Scan"));

    // An existing report shows its size now, not the stored one.
    const auto* disk = find(items, "Disk Scan");
    EXPECT_EQ(disk->file_size, "2.9 KB");
    EXPECT_TRUE(disk->report_exists);
    EXPECT_EQ(disk->icon, "💾");
    EXPECT_EQ(disk->date, (LocalDateTime{2024, 5, 1, 9, 0, 0, 250000}));
    EXPECT_EQ(disk->timestamp, "2024-05-01T09:00:00.250000");

    // A report deleted outside the program keeps its stored size.
    const auto* full = find(items, "Full System Scan");
    // The file is gone, so the stored 2500000 bytes count: 2500000 / 1048576 = 2.38.
    EXPECT_EQ(full->file_size, "2.4 MB");
    EXPECT_FALSE(full->report_exists);
    EXPECT_TRUE(full->has_report_path());
    // A missing report with a stored size of zero reads 0 KB, not the 0.0 KB that size_text gives
    // for zero.
    EXPECT_EQ(find(items, "Wifi Scan")->file_size, "0 KB");
    EXPECT_EQ(find(items, "Wifi Scan")->status, "Failed");

    // A zero fraction parses like any other timestamp.
    EXPECT_EQ(find(items, "System Update Scan")->date, (LocalDateTime{2024, 5, 1, 9, 0, 0, 0}));
    // A null report_file becomes nullopt, while a missing key becomes an empty string. A missing
    // status counts as Completed.
    EXPECT_EQ(find(items, "System Update Scan")->report_file, std::nullopt);
    EXPECT_EQ(find(items, "Fan Scan")->report_file, "");
    EXPECT_EQ(find(items, "Fan Scan")->status, "Completed");
}

TEST_F(HistoryTest, BrokenEntriesAreSkippedWithALine) {
    auto no_type = entry("2024-05-01T10:00:00", "x");
    no_type.erase("scan_type");
    // Three of the five entries are broken: one has no type, one has a text that is no date, and
    // one is a plain string. Each gets its own message, and the good ones around them are still
    // listed.
    write_history(ordered_json::array({entry("2024-05-01T10:00:00", "Disk Scan"), no_type,
                                       entry("last tuesday", "Fan Scan"), "not an entry",
                                       entry("2024-05-01T11:00:00", "USB Scan")}));
    const auto items = get_diagnosis_history();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].scan_type, "USB Scan");
    EXPECT_THAT(printed(), HasSubstr("Error processing history entry: the entry has no 'scan_type'\n"));
    EXPECT_THAT(printed(),
                HasSubstr("Error processing history entry: Invalid isoformat string: 'last tuesday'\n"));
    EXPECT_THAT(printed(), HasSubstr("Error processing history entry: the entry is not an object"));
}

TEST_F(HistoryTest, AnUnparsableFileContributesNothing) {
    write("diagnosis_logs/diagnosis_history.json", "[{");
    EXPECT_TRUE(get_diagnosis_history().empty());
    EXPECT_THAT(printed(), HasSubstr("Error loading JSON history: "));
    // Nothing was adopted, so nothing was written over it.
    EXPECT_EQ(history_text(), "[{");
}

TEST_F(HistoryTest, StrayComprehensiveReportsAreAdoptedOnce) {
    const auto in_reports = write("reports/comprehensive_scan_report_20240501.html", std::string(4096, 'r'));
    const auto in_data = write("comprehensive_scan_report.html", "c");
    // The next four are decoys: a report already named by the entry, a file with another name, one
    // with another extension, and a folder whose name would match.
    write("reports/comprehensive_scan_report_known.html", "k");
    write("reports/other_report.html", "o");
    write("comprehensive_scan_report.txt", "t");
    std::filesystem::create_directories(data / "reports" / "comprehensive_scan_report_folder.html");
    // Different ages make the order certain: the file in the data folder is the newer of the two.
    age(in_reports, 48h);
    age(in_data, 24h);
    write_history(ordered_json::array(
        {entry("2024-05-01T10:00:00", "Full System Scan", "reports/comprehensive_scan_report_known.html")}));

    const auto items = get_diagnosis_history();

    ASSERT_EQ(items.size(), 3u);
    // Sorted by the files' modification times; the old entry comes last.
    EXPECT_EQ(items[0].report_file, "comprehensive_scan_report.html");
    EXPECT_EQ(items[1].report_file, "reports/comprehensive_scan_report_20240501.html");
    EXPECT_EQ(items[2].scan_type, "Full System Scan");
    EXPECT_EQ(items[1].scan_type, "Comprehensive System Scan");
    EXPECT_EQ(items[1].icon, "🔧");
    // The date comes from the file's modification time, not from the 20240501 in its name.
    EXPECT_EQ(items[1].date, file_modification_time(in_reports));
    EXPECT_EQ(items[1].file_size, "4.0 KB");
    EXPECT_TRUE(items[1].report_exists);

    const auto saved = history();
    ASSERT_EQ(saved.size(), 3u);
    // Adopted entries stand in front of the older one in the file too, in the same order as in the
    // list.
    for (int i : {0, 1}) {
        EXPECT_EQ(saved[i]["scan_type"], "Comprehensive System Scan");
        EXPECT_EQ(saved[i]["additional_info"].dump(), R"({"legacy_import":true})");
    }
    EXPECT_EQ(saved[1]["report_file"], "reports/comprehensive_scan_report_20240501.html");
    EXPECT_EQ(saved[0]["report_file"], "comprehensive_scan_report.html");
    // The item names the entry the adoption wrote, so that it can be deleted.
    EXPECT_EQ(items[0].timestamp, saved[0]["timestamp"]);
    EXPECT_EQ(items[1].timestamp, saved[1]["timestamp"]);

    // On the second listing both files are named by entries, so nothing is adopted again and the
    // count stays at three.
    EXPECT_EQ(get_diagnosis_history().size(), 3u);
    EXPECT_EQ(history().size(), 3u);
}

TEST_F(HistoryTest, ScenarioDetailsFilesAreAdoptedOnlyForScenariosWithoutEntries) {
    write("bsod_details.txt", std::string(2 * 1048576, 'b'));  // no entry: adopted
    write("slow_boot_details.txt", "boot");                    // "⏱️ Slow boot" entry: not adopted
    write("driver_error_details.txt", "driver");               // named by an entry: not adopted
    write("wireless_connectivity_details.txt", "wifi");        // legacy-name entry: not adopted
    write("reports/battery_problems_details.txt", "battery");  // not in the working directory
    write_history(ordered_json::array({
        entry("2024-05-01T10:00:00", "⏱️ Slow boot"),
        entry("2024-05-01T10:00:01", "Disk Scan", "driver_error_details.txt"),
        entry("2024-05-01T10:00:02", "Wireless Analysis"),
    }));

    const auto items = get_diagnosis_history();

    // Three stored entries plus one adopted file. The other four details files must not add a row.
    ASSERT_EQ(items.size(), 4u);
    const auto* bsod = find(items, "Blue Screen Analysis");
    ASSERT_NE(bsod, nullptr);
    EXPECT_EQ(bsod->report_file, "bsod_details.txt");
    // size_text would show these two mebibytes in megabytes; adopted scenario files are formatted
    // differently.
    EXPECT_EQ(bsod->file_size, "2048.0 KB");  // always in KB
    EXPECT_EQ(bsod->icon, "💻");
    EXPECT_TRUE(bsod->report_exists);
    const auto saved = history();
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0]["scan_type"], "Blue Screen Analysis");
    EXPECT_EQ(saved[0]["report_file"], "bsod_details.txt");
    EXPECT_EQ(saved[0]["additional_info"].dump(), R"({"legacy_import":true})");
}

TEST_F(HistoryTest, AnyNameOfTheScenarioBlocksItsAdoption) {
    write("slow_boot_details.txt", "boot");
    for (const char* name :
         {"Boot Analysis", "⏱️ Slow boot time", "Slow boot time", "⏱️ Slow boot", "Slow boot"}) {
        // Replaces the whole history in each round, so only the current name can block the
        // adoption.
        write_history(ordered_json::array({entry("2024-05-01T10:00:00", name)}));
        EXPECT_EQ(get_diagnosis_history().size(), 1u) << name;
    }
    // In lower case the name is not recognised as the scenario, so the details file is adopted and
    // makes a second item.
    write_history(ordered_json::array({entry("2024-05-01T10:00:00", "slow boot")}));
    EXPECT_EQ(get_diagnosis_history().size(), 2u) << "names match with their letter case";
}

TEST_F(HistoryTest, MoreStraysThanTheCapAreAllShown) {
    // With a cap of two and three strays, the listing returns all three, but the saved history is
    // cut to two.
    set_history_limit(2);
    for (const char* name : {"comprehensive_scan_report_1.html", "comprehensive_scan_report_2.html",
                             "comprehensive_scan_report_3.html"}) {
        write(std::string("reports/") + name, "x");
    }
    EXPECT_EQ(get_diagnosis_history().size(), 3u);
    EXPECT_EQ(history().size(), 2u);
}

}  // namespace
}  // namespace pexlo::history::testing
