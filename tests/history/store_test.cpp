/*
 * Checks how diagnosis entries are recorded and how the stored history is read, capped and
 * protected. An append reads the existing list, drops earlier entries for the same report file,
 * puts the new entry first and cuts the end to the limit from the settings. What happens to a file
 * that can't be used depends on its state: oversized or unparsable content is set aside, blank
 * content is replaced, and valid JSON that is no list stops the append. The remaining tests cover
 * report paths, icons and canonical scan names.
 */
#include <gmock/gmock.h>

#include <regex>

#include "history_fixture.h"
#include "support/oversized.h"

namespace pexlo::history::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// "Old 0" stands first, in the newest place, and the highest number last. Trimming from the end
// therefore removes the highest numbers first.
ordered_json entries(int count) {
    auto list = ordered_json::array();
    for (int i = 0; i < count; ++i) list.push_back(entry("2024-01-01T00:00:00", "Old " + std::to_string(i)));
    return list;
}

// The diagnosis_logs folder must exist, or the iterator throws. Sorting gives a fixed order, since
// a directory listing has none.
std::vector<std::filesystem::path> kept_aside_files(const std::filesystem::path& data) {
    std::vector<std::filesystem::path> found;
    for (const auto& file : std::filesystem::directory_iterator(data / "diagnosis_logs")) {
        if (file.path().filename().string().starts_with("diagnosis_history.unreadable-"))
            found.push_back(file.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Listing and cleaning refuse the file by its size and leave it in place. The append is the step
// that moves it aside, because it needs the name for a new history.
TEST_F(HistoryTest, AHistoryTooLargeToReadIsListedAsNothingAndKeptAsideByTheNextAppend) {
    const auto file = data / get_history_file_path();
    testing_support::write_oversized(file, 300ull * 1024 * 1024, "[");
    // A peak never falls, so the reading is taken after the file is written and before the first
    // call. The difference then covers listing, cleaning and appending together.
    const long before = testing_support::peak_memory_mib();

    EXPECT_TRUE(get_diagnosis_history().empty());
    EXPECT_THAT(printed(),
                HasSubstr("Error loading JSON history: the history file diagnosis_logs/"
                          "diagnosis_history.json is too large (300.0 MB; at most 16.0 MB is read)"));
    EXPECT_EQ(clean_duplicate_entries(), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 300ull * 1024 * 1024) << "the cleaner leaves it alone";

    EXPECT_TRUE(create_diagnosis_log_entry("Full System Scan"));
    // Loading the 300 MiB file even once would raise the peak far beyond 32 MiB.
    EXPECT_LT(testing_support::peak_memory_mib() - before, 32);
    const auto aside = kept_aside_files(data);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside[0]), 300ull * 1024 * 1024) << "kept whole, never deleted";
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(HistoryTest, FirstAppendCreatesTheFolderAndAOneEntryArray) {
    write("reports/scan.html", std::string(2048, 'x'));
    ASSERT_FALSE(std::filesystem::exists(data / "diagnosis_logs"));

    EXPECT_TRUE(create_diagnosis_log_entry("Full System Scan", {}, get_report_path("scan.html")));

    const auto saved = history();
    ASSERT_EQ(saved.size(), 1u);
    const auto& e = saved[0];
    std::vector<std::string> keys;
    for (const auto& [key, value] : e.items()) keys.push_back(key);
    // ordered_json keeps insertion order, so this fixes the order of the keys in the file as well
    // as their names.
    EXPECT_THAT(keys, ::testing::ElementsAre("timestamp", "scan_type", "components", "report_file", "status",
                                             "additional_info", "file_size"));
    // The fraction of a second may be absent; if present it has exactly six digits.
    EXPECT_TRUE(std::regex_match(e["timestamp"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?)")))
        << e["timestamp"];
    EXPECT_EQ(e["report_file"], (std::filesystem::path("reports") / "scan.html").string());
    EXPECT_EQ(e["components"], ordered_json::array());
    EXPECT_EQ(e["status"], "Completed");
    EXPECT_EQ(e["additional_info"], ordered_json::object());
    // The size is taken from the report on disk, 2048 bytes as written above, so the report has to
    // exist before the entry is logged.
    EXPECT_EQ(e["file_size"], 2048);
    EXPECT_THAT(printed(), HasSubstr("Diagnosis log entry created: Full System Scan\n"));
}

// Without a report the key is still written, with null as its value and a file size of 0.
TEST_F(HistoryTest, NewestComesFirstAndNonAsciiStaysUtf8Text) {
    create_diagnosis_log_entry("Disk Scan", {"disk"});
    create_diagnosis_log_entry("💻 Blue screen error", {}, std::nullopt, "Failed",
                               {{"scenario", "blue_screen"}, {"error", "Zugriff verweigert"}});

    const auto saved = history();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0]["scan_type"], "💻 Blue screen error");
    EXPECT_EQ(saved[0]["report_file"], nullptr);
    EXPECT_EQ(saved[0]["file_size"], 0);
    EXPECT_EQ(saved[0]["additional_info"].dump(),
              R"({"scenario":"blue_screen","error":"Zugriff verweigert"})");
    EXPECT_EQ(saved[1]["components"], ordered_json::array({"disk"}));
    // The emoji stands in the file as raw UTF-8, unlike after a run of the duplicate cleaner,
    // which escapes it. The line break and four spaces fix the indented layout.
    EXPECT_THAT(history_text(), HasSubstr("\n    \"scan_type\": \"💻 Blue screen error\","));
}

// An entry that names the file a new entry names lost its report to the new run (and deleting it would
// delete the new report): the history keeps one entry per file. On Linux letter case tells files apart.
TEST_F(HistoryTest, AnAppendForAReportFileDropsTheEarlierEntriesThatNamedIt) {
    // The first and third entries name the new report, the first with backslashes, and both go.
    // "Wifi Scan" stays because its path differs in letter case; the duplicate cleaner is looser
    // and ignores case. Five entries less two plus the new one leave four.
    write_history(ordered_json::array({
        entry("2024-05-03T10:00:00", "Custom Component Scan (Usb)", "reports\\custom_component_scan_1.html"),
        entry("2024-05-02T10:00:00", "Disk Scan", "reports/component_disk_1.html"),
        entry("2024-05-01T10:00:00", "Custom Component Scan (Wifi)", "reports/custom_component_scan_1.html"),
        entry("2024-05-01T09:00:00", "Wifi Scan", "reports/Custom_Component_Scan_1.html"),
        entry("2024-04-01T08:00:00", "System Update Scan"),
    }));
    ASSERT_TRUE(create_diagnosis_log_entry("Custom Component Scan (Disk)", {"disk"},
                                           std::string("reports/custom_component_scan_1.html")));
    std::vector<std::string> types;
    for (const auto& kept : history()) types.push_back(kept["scan_type"]);
    EXPECT_THAT(types, ::testing::ElementsAre("Custom Component Scan (Disk)", "Disk Scan", "Wifi Scan", "System Update Scan"));
}

// A report that is gone doesn't stop the entry: its path is kept as given.
TEST_F(HistoryTest, AMissingReportIsLoggedWithSizeZero) {
    create_diagnosis_log_entry("Wifi Scan", {"wifi"}, "reports/gone.html");
    EXPECT_EQ(history()[0]["report_file"], "reports/gone.html");
    EXPECT_EQ(history()[0]["file_size"], 0);
}

// Each append reads the setting anew, so a changed limit takes effect at the next entry. Null and
// 0 count as not set and give 100, while -5 is raised to 1.
TEST_F(HistoryTest, CapComesFromTheHistoryLimitSettingReadAfresh) {
    const struct {
        std::optional<ordered_json> limit;  // nullopt: no settings file
        std::size_t kept;
    } cases[] = {
        {std::nullopt, 100},  {ordered_json(nullptr), 100}, {ordered_json(0), 100}, {ordered_json(-5), 1},
        {ordered_json(3), 3}, {ordered_json(250), 121},     {ordered_json("7"), 7}, {ordered_json(2.9), 2},
    };
    for (const auto& c : cases) {
        // Removing the settings first keeps one case's limit from leaking into the next, and gives
        // the nullopt case its missing file.
        std::filesystem::remove(data / "settings.json");
        if (c.limit) set_history_limit(*c.limit);
        // The append makes 121 entries, so a limit of 250 trims nothing and 121 remain.
        write_history(entries(120));
        ASSERT_TRUE(create_diagnosis_log_entry("Full System Scan"))
            << (c.limit ? c.limit->dump() : "missing");
        const auto saved = history();
        EXPECT_EQ(saved.size(), c.kept) << (c.limit ? c.limit->dump() : "missing");
        EXPECT_EQ(saved[0]["scan_type"], "Full System Scan");
        // The oldest entries fall off the end.
        if (c.kept > 1) {
            EXPECT_EQ(saved[c.kept - 1]["scan_type"], "Old " + std::to_string(c.kept - 2));
        }
    }
}

// An unusable limit must fail before anything is written: guessing a cap could trim entries that
// can't be recovered. The stored text stays the same to the byte.
TEST_F(HistoryTest, AHistoryLimitThatIsNoNumberRecordsNothing) {
    set_history_limit("abc");
    write_history(entries(2));
    const auto before = history_text();

    EXPECT_FALSE(create_diagnosis_log_entry("Full System Scan"));

    EXPECT_EQ(history_text(), before);
    EXPECT_THAT(printed(),
                HasSubstr("Error creating diagnosis log entry: history_limit is not a whole number: 'abc'"));
    EXPECT_THAT(printed(), Not(HasSubstr("Diagnosis log entry created")));
}

// Empty or zero values of any JSON type mean the default of 100. Other values are cut to a whole
// number and raised to at least 1: 0.4 becomes 0 and then 1. The string "0" is not empty, so it is
// parsed and also gives 1. A number too large, such as 1e30, stops at INT64_MAX.
TEST(HistoryCap, ReadsTheSettingLikeAWholeNumber) {
    const struct {
        ordered_json limit;
        std::size_t cap;
    } cases[] = {
        {nullptr, 100},
        {0, 100},
        {false, 100},
        {"", 100},
        {ordered_json::array(), 100},
        {0.0, 100},
        {50, 50},
        {-1, 1},
        {true, 1},
        {0.4, 1},
        {" 250 ", 250},
        {"+9", 9},
        {"0", 1},
        {"-3", 1},
        {500.9, 500},
        {1e30, static_cast<std::size_t>(INT64_MAX)},
    };
    for (const auto& c : cases) EXPECT_EQ(history_cap(c.limit), c.cap) << c.limit.dump();
    // Strings are stricter than numbers: 2.9 as a number is cut to 2, but the text "1.5" is
    // refused. A list or object with content is refused too, although an empty list means the
    // default.
    for (const auto& bad : {ordered_json("abc"), ordered_json("25x"), ordered_json("1.5"), ordered_json("-"),
                            ordered_json::array({1}), ordered_json{{"n", 1}}}) {
        EXPECT_THROW(history_cap(bad), std::invalid_argument) << bad.dump();
    }
}

// The append succeeds with a history of one entry, and the broken text survives in full under a
// name with the date and time.
TEST_F(HistoryTest, AnUnparsableHistoryIsKeptAsideBeforeANewOneStarts) {
    const std::string broken = R"([{"timestamp": "2024-05-01T10:00:00", "scan_type": "Full Sys)";
    write("diagnosis_logs/diagnosis_history.json", broken);

    EXPECT_TRUE(create_diagnosis_log_entry("Disk Scan"));

    EXPECT_EQ(history().size(), 1u);
    auto aside = kept_aside_files(data);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(std::regex_match(aside[0].filename().string(),
                                 std::regex(R"(diagnosis_history\.unreadable-\d{8}-\d{6}\.json)")))
        << aside[0];
    EXPECT_EQ(platform::read_file(aside[0]), broken);
    EXPECT_THAT(printed(), HasSubstr("Kept the unreadable diagnosis history as "));

    // A second breakage within the same second gets a name of its own; nothing is overwritten.
    write("diagnosis_logs/diagnosis_history.json", "not json");
    EXPECT_TRUE(create_diagnosis_log_entry("Fan Scan"));
    aside = kept_aside_files(data);
    ASSERT_EQ(aside.size(), 2u);
    std::set<std::string> contents;
    for (const auto& file : aside) contents.insert(*platform::read_file(file));
    // The contents are compared as a set because the order of the two names isn't part of the
    // rule; what counts is that both texts survive.
    EXPECT_EQ(contents, (std::set<std::string>{broken, "not json"}));
    EXPECT_EQ(history().size(), 1u);
    EXPECT_EQ(history()[0]["scan_type"], "Fan Scan");
}

// Blank text holds nothing worth keeping, so no copy is set aside.
TEST_F(HistoryTest, AnEmptyHistoryFileIsSimplyReplaced) {
    write("diagnosis_logs/diagnosis_history.json", "  \n");
    EXPECT_TRUE(create_diagnosis_log_entry("Disk Scan"));
    EXPECT_EQ(history().size(), 1u);
    EXPECT_TRUE(kept_aside_files(data).empty());
}

// The text parses, so it isn't treated as broken: it is neither moved nor overwritten, and the
// append returns false.
TEST_F(HistoryTest, AHistoryThatIsNotAListIsLeftAloneAndNothingIsRecorded) {
    write("diagnosis_logs/diagnosis_history.json", R"({"timestamp": "2024-05-01T10:00:00"})");
    const auto before = history_text();
    EXPECT_FALSE(create_diagnosis_log_entry("Disk Scan"));
    EXPECT_EQ(history_text(), before);
    EXPECT_THAT(printed(), HasSubstr("Error creating diagnosis log entry: the history file holds object"));
}

TEST_F(HistoryTest, ScanCompletionCarriesScenarioAndComponentsWhenGiven) {
    log_scan_completion("Comprehensive System Scan");
    log_scan_completion("Custom Component Scan (Wifi, Disk)", std::vector<std::string>{"wifi", "disk"});
    log_scan_completion("💻 Blue screen error", std::nullopt, "blue_screen", "reports/bsod.html");
    const auto saved = history();
    // The newest entry is first, so index 2 is the first call. With no scenario or components its
    // additional_info is an empty object, not null.
    EXPECT_EQ(saved[2]["additional_info"], ordered_json::object());
    EXPECT_EQ(saved[1]["components"], ordered_json::array({"wifi", "disk"}));
    // Components given by the caller are stored twice, in the entry's own field and again in
    // additional_info.
    EXPECT_EQ(saved[1]["additional_info"].dump(), R"({"components":["wifi","disk"]})");
    EXPECT_EQ(saved[0]["additional_info"].dump(), R"({"scenario":"blue_screen"})");
    EXPECT_EQ(saved[0]["status"], "Completed");
}

TEST_F(HistoryTest, ReportPathsLieInTheReportsFolder) {
    EXPECT_EQ(get_report_path("a.html"), (std::filesystem::path("reports") / "a.html").string());
    // This is checked before ensure_reports_directory is called, so the folder must already exist
    // once a path has been handed out.
    EXPECT_TRUE(std::filesystem::is_directory(data / "reports"));
    EXPECT_EQ(ensure_reports_directory(), "reports");
    EXPECT_EQ(get_history_file_path(), std::filesystem::path("diagnosis_logs") / "diagnosis_history.json");
}

// Matching is exact, including letter case, with one looser form: "Custom Component Scan (" with a
// closing bracket at the end. The case without that bracket falls back to the default icon, as do
// unknown and empty types.
TEST(ScanIcons, MatchTheWholeTypeExactlyOrTheCustomScansForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"Full System Scan", "🔍"},
        {"Custom Component Scan", "⚙️"},
        {"Custom Component Scan (Wifi)", "⚙️"},
        {"Custom Component Scan (Disk, Wifi", "📊"},
        {"Boot Analysis", "⏱️"},
        {"💻 Blue screen error", "💻"},
        {"Slow boot", "⏱️"},
        {"Wifi Scan", "📶"},
        {"Battery Scan", "🔋"},
        {"Touchpad Scan", "🖱️"},
        // Earlier versions' names keep their icons.
        {"Wi-Fi Scan", "📶"},
        {"Mouse/Touchpad Scan", "🖱️"},
        {"System Check", "🖥️"},
        {"USB Scan", "🔌"},
        {"System Update Scan", "🔄"},
        {"full system scan", "📊"},
        {"wifi scan", "📊"},
        {"", "📊"},
    };
    for (const auto& [type, icon] : cases) EXPECT_EQ(get_scan_icon(type), icon) << type;
}

// Several names for one scenario map to a single name with its icon. The lookup depends on letter
// case, and a type it doesn't know comes back unchanged.
TEST(ScanTypes, ScenarioNamesShareTheirCanonicalName) {
    EXPECT_EQ(canonical_scan_type("Boot Analysis"), "⏱️ Slow boot time");
    EXPECT_EQ(canonical_scan_type("Slow boot"), "⏱️ Slow boot time");
    EXPECT_EQ(canonical_scan_type("Blue screen error"), "💻 Blue screen error");
    EXPECT_EQ(canonical_scan_type("blue screen error"), "blue screen error");
    EXPECT_EQ(canonical_scan_type("Disk Scan"), "Disk Scan");
}

}  // namespace
}  // namespace pexlo::history::testing
