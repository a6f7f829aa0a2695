/*
 * Checks how earlier scans are found again through the history and the data documents that lie
 * beside their reports. The fixture writes reports, documents and a history, and
 * earlier_full_scans is then asked which of them precede a given current document on the same
 * machine. A data document is located from the report path alone, so the two files must share
 * folder and base name.
 */
#include "changes/stored_scans.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "changes/changes_fixture.h"
#include "history/history_fixture.h"

namespace pexlo::changes {
namespace {

using ::testing::ElementsAre;
using nlohmann::ordered_json;

TEST(DataPathOf, ReplacesTheReportsEnding) {
    struct Case {
        const char* report;
        const char* data;
    };
    // Only an ending after the last dot of the file name is replaced: scan.v2.htm keeps its .v2,
    // while the dot in run.d belongs to a folder, so report simply gains .json.
    for (const auto& c : std::vector<Case>{{"reports/PEXLO_Comprehensive_Scan_1.html", "reports/PEXLO_Comprehensive_Scan_1.json"},
                                           {"reports\\scan.v2.htm", "reports\\scan.v2.json"},
                                           {"reports/run.d/report", "reports/run.d/report.json"},
                                           {"report.txt", "report.json"}}) {
        EXPECT_EQ(data_path_of(c.report), c.data);
    }
}

class StoredScansTest : public history::testing::HistoryTest {
  protected:
    // One history entry with its report and, when given, its data document.
    history::HistoryEntry stored(const std::string& name, const Json* document, const std::string& folder = "reports") {
        write(folder + "/" + name + ".html", "<html></html>");
        if (document != nullptr) write(folder + "/" + name + ".json", document->dump());
        // The timestamp is the same for each entry made here, so a test that needs a scan of a
        // certain age has to set created in the document.
        return {{"timestamp", "2027-01-01T00:00:00"}, {"scan_type", "Full System Scan"},
                {"report_file", folder + "/" + name + ".html"}};
    }

    static Json scan(const char* created) {
        Json document = testing::notebook_document();
        document["created"] = created;
        return document;
    }

    static std::vector<std::string> names(const std::vector<StoredScan>& scans) {
        std::vector<std::string> out;
        for (const auto& scan : scans) out.push_back(scan.report_file);
        return out;
    }
};

TEST_F(StoredScansTest, EarlierFullScansOfThisMachineNewestFirst) {
    const Json current = scan("2027-03-01T00:00:00Z");
    const Json february = scan("2027-02-01T00:00:00Z");
    const Json january = scan("2027-01-01T00:00:00Z");
    Json component = scan("2027-02-15T00:00:00Z");
    component["kind"] = "component";
    Json other_machine = scan("2027-02-20T00:00:00Z");
    other_machine["machine"]["serial_number"] = "EX-0000-9999";
    const Json later = scan("2027-04-01T00:00:00Z");
    // The content is that of a scan that is accepted further down, so the entry naming it is not
    // refused for what its document says.
    write("outside/elsewhere.json", february.dump());

    // Apart from february and january, the entries each break a condition: created after the
    // current scan, another serial number, kind component, no data document, a report outside the
    // reports folder, or a null report path.
    write_history(ordered_json::array({
        stored("later", &later),
        stored("other_machine", &other_machine),
        stored("component", &component),
        stored("no_data", nullptr),
        stored("february", &february),
        {{"timestamp", "2027-01-20T00:00:00"}, {"scan_type", "Full System Scan"}, {"report_file", "outside/elsewhere.html"}},
        {{"timestamp", "2027-01-10T00:00:00"}, {"scan_type", "Full System Scan"}, {"report_file", nullptr}},
        stored("january", &january),
    }));
    write("reports/broken.json", "{ not json");

    EXPECT_THAT(names(earlier_full_scans(current)), ElementsAre("reports/february.html", "reports/january.html"));
}

TEST_F(StoredScansTest, NoHistoryOrAnUnreadableOneGivesNoScans) {
    const Json current = scan("2027-03-01T00:00:00Z");
    EXPECT_TRUE(earlier_full_scans(current).empty());
    // Cut-off JSON has to end in an empty result, just like the missing history above, and not in
    // an exception.
    write("diagnosis_logs/diagnosis_history.json", "[ {");
    EXPECT_TRUE(earlier_full_scans(current).empty());
}

TEST_F(StoredScansTest, TheTrendsReachBackALimitedNumberOfScans) {
    const Json document = scan("2027-01-01T00:00:00Z");
    auto entries = ordered_json::array();
    // Five entries more than the limit, all of them acceptable, so the size checked below can only
    // come from the limit.
    for (std::size_t i = 0; i < TREND_SCANS + 5; ++i) entries.push_back(stored("scan" + std::to_string(i), &document));
    write_history(entries);
    EXPECT_EQ(earlier_full_scans(scan("2027-03-01T00:00:00Z")).size(), TREND_SCANS);
}

}  // namespace
}  // namespace pexlo::changes
