/*
 * Checks the JSON data files that lie beside reports: how their names are derived, how they are
 * read, and how they disappear with their reports. Reading goes from a report's path to its data
 * file and yields a state, with either the parsed document or an error. An unusable file inside
 * the reports folder is renamed with an .unreadable- mark, while one outside is left in place.
 * Deleting an entry or clearing the history takes the data file along but counts the report alone.
 */
#include <gmock/gmock.h>

#include "history_fixture.h"

namespace pexlo::history::testing {
namespace {

namespace fs = std::filesystem;

// The kept-aside copies of a data file in its folder.
std::vector<std::string> kept_aside(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator doesn't enter sub-folders and gives no fixed order, so the callers compare just
    // the number of names.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (name.find(".unreadable-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// The last extension is replaced whatever it was, and the folder and the rest of the name stay as
// they are.
TEST_F(HistoryTest, ADataFileIsTheReportsNameWithJson) {
    EXPECT_EQ(data_file_of("reports/PEXLO_Comprehensive_Scan_1.html"), "reports/PEXLO_Comprehensive_Scan_1.json");
    EXPECT_EQ(data_file_of("reports/custom_component_scan_1.txt"), "reports/custom_component_scan_1.json");
}

// Valid JSON is not enough: the top level must be an object, so the list [1, 2] is as unusable as
// truncated or empty text.
TEST_F(HistoryTest, ReadingDataKeepsUnusableFilesAside) {
    const struct {
        const char* name;
        const char* content;
        ScanDataRead::State state;
    } cases[] = {
        {"good", R"({"schema_version": 1, "kind": "full_scan"})", ScanDataRead::State::Read},
        {"broken", R"({"schema_version": 1, "kind": )", ScanDataRead::State::Unusable},
        {"list", "[1, 2]", ScanDataRead::State::Unusable},
        {"empty", "", ScanDataRead::State::Unusable},
    };
    for (const auto& c : cases) {
        const std::string report = std::string("reports/") + c.name + ".html";
        write(report, "<html></html>");
        write(std::string("reports/") + c.name + ".json", c.content);
        const auto read = read_scan_data(report);
        EXPECT_EQ(read.state, c.state) << c.name;
        // A file that was read has no error and no kept copy to check, so the remaining steps are
        // for the unusable ones.
        if (c.state == ScanDataRead::State::Read) {
            EXPECT_EQ(read.document["kind"], "full_scan");
            continue;
        }
        EXPECT_FALSE(read.error.empty()) << c.name;
        // Kept aside, so that a later run never reads it as data again; the report itself stays.
        EXPECT_FALSE(fs::exists(data / "reports" / (std::string(c.name) + ".json"))) << c.name;
        ASSERT_FALSE(read.kept_as.empty()) << c.name;
        // kept_as is relative to the data folder, and the renamed copy must hold the original
        // bytes.
        EXPECT_EQ(platform::read_file(data / read.kept_as), c.content) << c.name;
        EXPECT_TRUE(fs::exists(data / report)) << c.name;
    }
    // Of the four cases, all but the good one leave a copy. A report without a data file gives a
    // state of its own, Missing, and not an error.
    EXPECT_EQ(kept_aside(data / "reports").size(), 3U);
    EXPECT_EQ(read_scan_data("reports/no_such_report.html").state, ScanDataRead::State::Missing);
}

TEST_F(HistoryTest, AnOversizedDataFileIsKeptAsideUnread) {
    write("reports/huge.html", "<html></html>");
    const auto file = write("reports/huge.json", "{}");
    // One byte over the limit is the smallest size that must be refused. The content {} would
    // parse, so the size alone decides.
    fs::resize_file(file, MAX_SCAN_DATA_BYTES + 1);  // sparse: nothing of it is read
    const auto read = read_scan_data("reports/huge.html");
    EXPECT_EQ(read.state, ScanDataRead::State::Unusable);
    EXPECT_THAT(read.error, ::testing::HasSubstr("too large"));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(kept_aside(data / "reports").size(), 1U);
}

// Reading outside the folder is allowed, but renaming there is not: kept_as stays empty and the
// file keeps its name and bytes.
TEST_F(HistoryTest, AnUnusableDataFileOutsideTheReportsFolderIsLeftWhereItIs) {
    const auto outside = root.write("Documents/scan.json", "not json");
    const auto read = read_scan_data((root.path() / "Documents" / "scan.html").string());
    EXPECT_EQ(read.state, ScanDataRead::State::Unusable);
    EXPECT_TRUE(read.kept_as.empty());
    EXPECT_EQ(platform::read_file(outside), "not json");
}

TEST_F(HistoryTest, DataFilesGoWithTheirReports) {
    const auto outside_data = root.write("Documents/taxes.json", "keep me");
    root.write("Documents/taxes.html", "keep me");
    write("reports/one.html", "1");
    write("reports/one.json", "{}");
    write("reports/two.html", "2");
    write("reports/two.json", "{}");
    write("reports/sub/three.txt", "3");
    write("reports/sub/three.json", "{}");
    write("reports/four.html", "4");  // an older report without data
    // The last entry names a report outside the reports folder, so neither that report nor the
    // data file beside it may be touched.
    write_history(ordered_json::array({
        entry("2024-05-01T10:00:00", "Full System Scan", "reports/one.html"),
        entry("2024-05-01T10:00:01", "Full System Scan", "reports/four.html"),
        entry("2024-05-01T10:00:02", "Disk Scan", "reports/sub/three.txt"),
        entry("2024-05-01T10:00:03", "Disk Scan", (root.path() / "Documents" / "taxes.html").string()),
    }));
    const auto items = get_diagnosis_history();
    for (const auto& item : items) {
        if (item.report_file == "reports/one.html" || item.report_file == "reports/four.html") {
            // file_deleted speaks of the report: four.html has no data file and its deletion still
            // succeeds.
            EXPECT_TRUE(delete_diagnosis_entry(item).file_deleted) << *item.report_file;
        }
    }
    EXPECT_FALSE(fs::exists(data / "reports" / "one.json"));
    // Deleting one entry must not take the data of another report in the same folder.
    EXPECT_TRUE(fs::exists(data / "reports" / "two.json"));

    const auto result = clear_diagnosis_history(ClearChoice::Everything);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.files_deleted, 2);  // two.html (by the folder) and three.txt (by its entry): reports only
    EXPECT_FALSE(fs::exists(data / "reports" / "two.json"));
    // No pattern reaches the sub-folder, so this data file goes because its report was named by an
    // entry.
    EXPECT_FALSE(fs::exists(data / "reports" / "sub" / "three.json"));
    EXPECT_EQ(platform::read_file(outside_data), "keep me");
}

}  // namespace
}  // namespace pexlo::history::testing
