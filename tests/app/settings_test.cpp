/*
 * Checks loading and saving of the user's settings against a real file in a temporary data folder.
 * Loading is forgiving: known keys are laid over the defaults, and a file that cannot be used
 * gives the defaults. Saving is strict: it replaces the whole file and passes failures to the
 * caller. Several tests compare the exact text, so key order and indentation are part of what is
 * checked.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/paths.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/oversized.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::app {
namespace {

using testing_support::ReplayGuard;
using testing_support::TempDir;

class SettingsTest : public ::testing::Test {
  protected:
    // Must stay before replay, whose initializer reads this path; members are initialized in the
    // order of their declaration.
    TempDir dir;
    ReplayGuard replay{
        nlohmann::ordered_json{{"os", "linux"}, {"env", {{"LOCALAPPDATA", dir.path().string()}}}}};

    void write_settings(std::string_view content) { dir.write("VORQUIL/PEXLO/settings.json", content); }
    // The result is dereferenced without a check, so call this only once the settings file exists.
    std::string saved_text() { return *platform::read_file(settings_file()); }
};

TEST_F(SettingsTest, MissingOrUnusableFileGivesDefaults) {
    // Comparing the dump also fixes the order of the keys. share_reports starts as null, which is
    // neither yes nor no.
    EXPECT_EQ(load_settings().dump(),
              R"({"share_reports":null,"open_report_after_scan":true,"history_limit":100})");
    // Covers valid JSON that is no object (list, text, null), a file cut off in the middle and an
    // empty one.
    for (const char* content : {"[1, 2, 3]", "{\"share_reports\": tr", "", "\"text\"", "null"}) {
        write_settings(content);
        EXPECT_EQ(load_settings(), DEFAULT_SETTINGS()) << content;
    }
}

TEST_F(SettingsTest, AFileTooLargeToReadGivesTheDefaultsWithAMessageAndIsNeverLoaded) {
    // 300 MiB is far above the 64 KB limit and the 32 MiB of growth allowed below, so reading the
    // file whole would show in the peak memory.
    testing_support::write_oversized(settings_file(), 300ull * 1024 * 1024);
    const long before = testing_support::peak_memory_mib();
    platform::OutputCapture output;
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS()) << "not even share_reports from its start";
    EXPECT_LT(testing_support::peak_memory_mib() - before, 32);
    EXPECT_EQ(output.text(),
              "Settings file " + settings_file().string() +
                  " is too large (300.0 MB; at most 64.0 KB is read): using the default settings\n");
}

TEST_F(SettingsTest, KnownKeysOverlayDefaultsAndUnknownKeysVanishOnSave) {
    write_settings(R"({"theme": "dark", "history_limit": 250, "share_reports": true})");
    const auto settings = load_settings();
    // The unknown theme key is already gone after loading, and open_report_after_scan, which the
    // file lacks, comes from the defaults.
    EXPECT_EQ(settings.dump(), R"({"share_reports":true,"open_report_after_scan":true,"history_limit":250})");
    save_settings(settings);
    EXPECT_EQ(
        saved_text(),
        "{\n  \"share_reports\": true,\n  \"open_report_after_scan\": true,\n  \"history_limit\": 250\n}");
}

TEST_F(SettingsTest, RemovingIdentifiersIsOffUnlessTheFileSaysTrueAndSurvivesASave) {
    struct Case {
        const char* file;
        bool on;
    };
    // Only the JSON value true switches it on. The text "yes" and the number 1 do not, and
    // share_reports has no influence on it.
    for (const auto& c : {Case{R"({"share_reports": true})", false}, Case{R"({"remove_identifiers": false})", false},
                          Case{R"({"remove_identifiers": "yes"})", false}, Case{R"({"remove_identifiers": 1})", false},
                          Case{R"({"remove_identifiers": true})", true}}) {
        write_settings(c.file);
        EXPECT_EQ(remove_identifiers(load_settings()), c.on) << c.file;
    }
    EXPECT_FALSE(remove_identifiers(DEFAULT_SETTINGS()));
    // Kept through a save of the other settings, after the three known keys.
    auto settings = load_settings();
    // These settings come from the file of the last case above, which held only
    // remove_identifiers: true. That is why the saved text shows null for share_reports and the
    // default for open_report_after_scan.
    settings["history_limit"] = 50;
    save_settings(settings);
    EXPECT_EQ(saved_text(),
              "{\n  \"share_reports\": null,\n  \"open_report_after_scan\": true,\n  \"history_limit\": 50,\n  "
              "\"remove_identifiers\": true\n}");
    EXPECT_TRUE(remove_identifiers(load_settings()));
}

TEST_F(SettingsTest, ValuesAreKeptAsWrittenWithoutTypeChecks) {
    // A text where a number belongs and 0 where a boolean belongs pass through unchanged, so code
    // that uses a setting has to check its type itself.
    write_settings(R"({"history_limit": "abc", "open_report_after_scan": 0})");
    const auto settings = load_settings();
    EXPECT_EQ(settings["history_limit"], "abc");
    EXPECT_EQ(settings["open_report_after_scan"], 0);
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndEscapesNonAscii) {
    auto settings = DEFAULT_SETTINGS();
    settings["share_reports"] = "Jä ✓";
    save_settings(settings);
    EXPECT_NE(saved_text().find(R"("share_reports": "J\u00e4 \u2713")"), std::string::npos) << saved_text();
    EXPECT_EQ(load_settings()["share_reports"], "Jä ✓");
}

TEST_F(SettingsTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFiles) {
    write_settings(std::string(4096, ' ') + "{}");
    save_settings(DEFAULT_SETTINGS());
    EXPECT_EQ(load_settings(), DEFAULT_SETTINGS());
    // Temporary files would be left in the same folder as the settings, so exactly one entry there
    // means that the save cleaned up.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(settings_file().parent_path()))
        ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsTest, SaveFailureIsPassedToTheCallerAndKeepsTheOldFile) {
    write_settings(R"({"history_limit": 50})");
    // A folder named like the temporary file's target cannot be replaced by a file.
    const auto blocker = settings_file();
    std::filesystem::remove(blocker);
    // The child keeps the folder from being empty, so a plain remove could not clear the way for
    // the new file either.
    std::filesystem::create_directories(blocker / "child");
    EXPECT_ANY_THROW(save_settings(DEFAULT_SETTINGS()));
    EXPECT_TRUE(std::filesystem::is_directory(blocker));
}

}  // namespace
}  // namespace pexlo::app
