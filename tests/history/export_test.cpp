/*
 * Exports the diagnosis history as CSV and checks the outcomes NoData, Cancelled, Exported and
 * Failed together with the notice that belongs to each. The export gets a callback that receives a
 * proposed file name and returns the target path, or nullopt to cancel. Histories are written
 * straight to disk by the fixture, so the expected rows follow from the stored entries and the
 * report files present.
 */
#include <gmock/gmock.h>

#include <regex>

#include "history_fixture.h"

namespace pexlo::history::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(HistoryTest, ExportOfAnEmptyHistoryAsksForNothingAndWritesNothing) {
    bool asked = false;
    // Would return a usable path, so an export that asked in spite of the empty history would set
    // the flag and could leave out.csv behind.
    const auto result = export_diagnosis_history([&](const std::string&) -> std::optional<fs::path> {
        asked = true;
        return data / "out.csv";
    });
    EXPECT_EQ(result.outcome, ExportResult::Outcome::NoData);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(fs::exists(data / "out.csv"));
    ASSERT_TRUE(result.notice());
    EXPECT_EQ(result.notice()->title, "No Data");
    EXPECT_EQ(result.notice()->text, "No diagnosis history found to export.");
}

TEST_F(HistoryTest, ACancelledExportWritesNothingAndSaysNothing) {
    write_history(ordered_json::array({entry("2024-05-01T10:00:00", "Disk Scan")}));
    std::string proposed;
    const auto result = export_diagnosis_history([&](const std::string& name) -> std::optional<fs::path> {
        proposed = name;
        // An empty optional is how the callback says that the user cancelled.
        return std::nullopt;
    });
    EXPECT_EQ(result.outcome, ExportResult::Outcome::Cancelled);
    EXPECT_FALSE(result.notice());
    // The proposal carries eight digits, an underscore and six digits, as in
    // diagnosis_history_20240501_100000.csv.
    EXPECT_TRUE(std::regex_match(proposed, std::regex(R"(diagnosis_history_\d{8}_\d{6}\.csv)"))) << proposed;
    for (const auto& file : fs::directory_iterator(data)) EXPECT_NE(file.path().extension(), ".csv");
}

TEST_F(HistoryTest, ExportWritesUtf8WithBomAndCrLfRows) {
    // The file has 2048 bytes while its entry stores 0. The row says 2.0 KB, so the size on disk
    // wins over the stored one.
    write("reports/custom.txt", std::string(2048, 'c'));
    // The first entry has a comma in its type, which forces quotes, and a fraction that the Time
    // column drops. The second names a missing report, so its stored 3072 bytes give 3.0 KB, and
    // the quotes in its path are doubled. The third has no report, which leaves that column empty.
    write_history(ordered_json::array({
        entry("2024-05-02T08:30:15.123456", "Custom Component Scan (Wifi, Disk)", "reports/custom.txt", 0),
        entry("2024-05-01T10:00:00", "💻 Blue screen error", "reports/say \"hi\".html", 3072, "Failed"),
        entry("2024-04-30T23:59:59", "System Update Scan"),
    }));
    const auto target = data / "export" / "history.csv";
    // The export is not expected to create folders: a target in a missing folder is the failure
    // case further down.
    fs::create_directories(target.parent_path());

    const auto result = export_diagnosis_history([&](const std::string&) { return target; });

    ASSERT_EQ(result.outcome, ExportResult::Outcome::Exported) << result.error;
    // Compared byte for byte, from the byte order mark to the CRLF after the last row.
    EXPECT_EQ(platform::read_file(target),
              "\xEF\xBB\xBF"
              "Date,Time,Scan Type,Status,File Size,Report File,Report Exists\r\n"
              "2024-05-02,08:30:15,\"Custom Component Scan (Wifi, Disk)\",Completed,2.0 "
              "KB,reports/custom.txt,Yes\r\n"
              "2024-05-01,10:00:00,💻 Blue screen error,Failed,3.0 KB,\"reports/say \"\"hi\"\".html\",No\r\n"
              "2024-04-30,23:59:59,System Update Scan,Completed,0 KB,,No\r\n");
    ASSERT_TRUE(result.notice());
    EXPECT_EQ(result.notice()->title, "Export Complete");
    EXPECT_EQ(result.notice()->text, "Diagnosis history exported to:\n" + target.string());
}

TEST_F(HistoryTest, AnExportThatCannotBeWrittenReportsTheError) {
    write_history(ordered_json::array({entry("2024-05-01T10:00:00", "Disk Scan")}));
    const auto result =
        export_diagnosis_history([&](const std::string&) { return data / "no" / "such" / "x.csv"; });
    EXPECT_EQ(result.outcome, ExportResult::Outcome::Failed);
    ASSERT_TRUE(result.notice());
    EXPECT_EQ(result.notice()->kind, Notice::Kind::Critical);
    EXPECT_EQ(result.notice()->title, "Export Error");
    // Only the start is fixed, as the rest carries the error's own text.
    EXPECT_THAT(result.notice()->text, ::testing::StartsWith("Error exporting diagnosis history: "));
}

}  // namespace
}  // namespace pexlo::history::testing
