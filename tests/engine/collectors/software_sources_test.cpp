/*
 * Feeds hand-written command output to the parsers for macOS application folders and Homebrew
 * formulas, then checks the merge and the sort applied to lists of software records. The records
 * are JSON objects in arrays, and the merge and the sort change their first argument in place.
 */
#include "engine/collectors/software_sources.h"

#include <gtest/gtest.h>

namespace pexlo::engine {
namespace {

using nlohmann::ordered_json;

TEST(SoftwareSources, MacFolders) {
    // Two of the four lines survive: notes.txt has no .app ending, and the last line has the
    // ending but none of the permission, owner and date columns.
    const auto apps = parse_application_folder(
        "drwxr-xr-x@  3 root  admin   96 Mar 13 08:15 Safari.app\n"
        "drwxr-xr-x   3 ada   admin   96 Jan  2  2024 Imagined Editor.app\n"
        "-rw-r--r--   1 root  wheel    0 Mar 13 08:15 notes.txt\n"
        "short .app\n",
        "Apple", "System");
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0], (ordered_json{{"name", "Safari"},
                                     {"version", "N/A"},
                                     {"publisher", "Apple"},
                                     {"install_date", "Mar 13 08:15"},
                                     {"source", "System"}}));
    EXPECT_EQ(apps[1]["name"], "Editor");  // the last word of the line
    const auto brew = parse_homebrew_formulas("git\n\n  wget  \n");
    ASSERT_EQ(brew.size(), 2u);
    EXPECT_EQ(brew[1]["name"], "wget");
    EXPECT_EQ(brew[1]["source"], "Homebrew");
}

TEST(SoftwareSources, UniqueAndSorted) {
    const auto entries = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        ordered_json found = ordered_json::array();
        for (const auto& [name, version] : list) found.push_back({{"name", name}, {"version", version}});
        return found;
    };
    auto software = entries({{"zeta", "1"}, {"Alpha", "1"}});
    // Alpha is already present and the second beta repeats the first one of the same call, so two
    // entries grow to three, not five.
    add_unique(software, entries({{"beta", "2"}, {"Alpha", "2"}, {"beta", "3"}}));
    ASSERT_EQ(software.size(), 3u);
    EXPECT_EQ(software[1]["version"], "1");  // the first source wins
    sort_by_name(software);
    EXPECT_EQ(software[0]["name"], "Alpha");
    EXPECT_EQ(software[1]["name"], "beta");
    EXPECT_EQ(software[2]["name"], "zeta");
}

}  // namespace
}  // namespace pexlo::engine
