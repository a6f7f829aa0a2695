/*
 * Hands captured listings from package managers and folders to the software parsers as plain
 * strings and checks the records that come back. A parser turns text into a JSON array with one
 * record per usable line, so most checks are about which lines are dropped and what fills a
 * missing column. The last test joins two parsed lists with add_unique and then sorts them, which
 * depends on the order in which the lists are given.
 */
#include "engine/collectors/software_sources.h"

#include <gtest/gtest.h>

namespace pexlo::engine {
namespace {

using nlohmann::ordered_json;

TEST(SoftwareSources, PackageManagers) {
    // The name and version are required, so "lonely" is dropped. The two words of zlib leave no
    // publisher, which the general text then fills.
    const auto rpm = parse_rpm_packages("bash 5.2.26 Fedora Project\nzlib 1.3\nlonely\n");
    ASSERT_EQ(rpm.size(), 2u);
    EXPECT_EQ(rpm[0]["publisher"], "Fedora");  // the third word
    EXPECT_EQ(rpm[1]["publisher"], "Package Manager");
    EXPECT_EQ(rpm[1]["source"], "RPM");

    // Three columns are enough: "local 1.0 x1" stays with publisher N/A, while "odd 1" has two and
    // is dropped.
    const auto snap = parse_snap_list(
        "Name Version Rev Tracking Publisher Notes\nhello 2.10 42 latest/stable canonical -\nodd 1\nlocal "
        "1.0 x1\n");
    ASSERT_EQ(snap.size(), 2u);                    // the header is skipped, short lines too
    EXPECT_EQ(snap[0]["publisher"], "canonical");  // the publisher column, not the revision
    EXPECT_EQ(snap[1]["publisher"], "N/A");

    // Fields are split at tabs and no header is skipped, so "Name" counts as record 0 and "Editor"
    // is record 1.
    const auto flatpak = parse_flatpak_list("Name\tId\nlonely\n\nEditor\tversion\textra\r\n");
    ASSERT_EQ(flatpak.size(), 2u);
    EXPECT_EQ(flatpak[1]["version"], "version");
    EXPECT_EQ(flatpak[1]["publisher"], "Flatpak");

    EXPECT_EQ(parse_apt_packages("").size(), 0u);
}

TEST(SoftwareSources, MacFolders) {
    const auto apps = parse_application_folder(
        "drwxr-xr-x@  3 root  admin   96 Mar 13 08:15 Safari.app\n"
        "drwxr-xr-x   3 ada   admin   96 Jan  2  2024 Imagined Editor.app\n"
        "-rw-r--r--   1 root  wheel    0 Mar 13 08:15 notes.txt\n"
        "short .app\n",
        "Apple", "System");
    ASSERT_EQ(apps.size(), 2u);
    // Comparing ordered_json objects also compares the order of the keys, so this fixes the layout
    // of a record.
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
    auto software = parse_apt_packages("zeta 1\nAlpha 1\n");
    // Of the three added entries only "beta 2" gets in: Alpha is already there, and "beta 3"
    // repeats a name from its own list.
    add_unique(software, parse_apt_packages("beta 2\nAlpha 2\nbeta 3\n"));
    ASSERT_EQ(software.size(), 3u);
    EXPECT_EQ(software[1]["version"], "1");  // the first source wins
    sort_by_name(software);
    EXPECT_EQ(software[0]["name"], "Alpha");
    EXPECT_EQ(software[1]["name"], "beta");
    EXPECT_EQ(software[2]["name"], "zeta");
}

}  // namespace
}  // namespace pexlo::engine
