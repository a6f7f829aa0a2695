// The tables of winget and apt, in the shapes they are printed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "update/update_scan.h"

namespace pexlo::update {
namespace {

// Binary mode keeps carriage returns as they are in the file, which the table tests depend on. A
// file that cannot be opened reads as an empty string.
std::string fixture(const std::string& name) {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/update/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Values that winget cut short keep their "…", as the full text is not in the table. In UTF-8 "Ü"
// takes two bytes and "…" three, so a column counted in bytes differs from the one seen on screen.
const std::vector<SoftwareItem> THREE = {
    {"Imagined Photo Studio 2024", "Imagined.PhotoStudio", "24.1.0", "24.3.2"},
    {"Imagined Office Suite - en-us", "Imagined.OfficeSuite", "16.0.17126.20…", "16.0.17231.20…"},
    {"Imagined Ünicode Notes Deluxe Edition f…", "Imagined.UnicodeNotes", "3.2", "3.10"},
};

TEST(WingetTable, ShapesItIsPrintedIn) {
    struct Case {
        std::string file;
        int exit_code;
        std::vector<SoftwareItem> expected;
    };
    const Case cases[] = {
        {"winget-table.txt", 0, THREE},
        // Spinners rewritten by carriage returns before the header, a note after a blank line.
        {"winget-after-spinner.txt", 0, THREE},
        {"winget-no-source.txt", 0, {{"Imagined Photo Studio 2024", "Imagined.PhotoStudio", "24.1.0", "24.3.2"}}},
        // No upgrades, told with a non-zero exit code: an empty list, not an error.
        {"winget-none.txt", -1978335212, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_winget_upgrade(fixture(c.file), c.exit_code), c.expected) << c.file;
    // Lines ending in "\n" alone read the same.
    std::string unix_lines = fixture("winget-table.txt");
    // Takes the "\r" out of the same recording, so the line ending is the one difference from the
    // first case.
    std::erase(unix_lines, '\r');
    EXPECT_EQ(parse_winget_upgrade(unix_lines, 0), THREE);
}

// Without a table the words decide, not the exit code: both messages mean no updates although the
// codes are 1 and 5, and capitals make no difference. Empty output with code 0 is also an empty
// list. Other text is an error, so a failed check is not taken for "nothing to update".
TEST(WingetTable, WithoutAHeader) {
    EXPECT_TRUE(parse_winget_upgrade("", 0).empty());
    EXPECT_TRUE(parse_winget_upgrade("No installed package found matching input criteria.", 1).empty());
    EXPECT_TRUE(parse_winget_upgrade("NO UPGRADES FOUND", 5).empty());
    // Caught by hand because the message matters too: it is a fixed text that does not repeat
    // winget's output.
    try {
        parse_winget_upgrade("Failed in attempting to update the source: winget\r\nAn unexpected error occurred", 1);
        ADD_FAILURE() << "no error";
    } catch (const ScanError& error) {
        EXPECT_STREQ(error.what(), "Software check failed: winget output could not be read");
    }
}

TEST(AptList, UpgradableLinesWithSecurityUpdatesFirst) {
    const std::string output =
        "Listing...\n"
        "base-files/oldstable 12.4+deb12u15 amd64 [upgradable from: 12.4+deb12u11]\n"
        "apt/oldstable-security 2.6.2 amd64 [upgradable from: 2.6.1]\n"
        "tzdata/bookworm-updates 2024b-0+deb12u1 all [upgradable from: 2024a-0+deb12u1]\n"
        "libssl3/bookworm-updates,bookworm-security 3.0.15-1~deb12u1 amd64 [upgradable from: 3.0.14-1~deb12u2]\n"
        "N: There is 1 additional version. Please use the '-a' switch to see it\n"
        "\n";
    // "apt" moves ahead of "base-files" although it is printed after it, since security updates
    // come first. libssl3 counts as one because a single security suite among those separated by
    // commas is enough. The heading, the "N:" note and the blank line give no items.
    const std::vector<SoftwareItem> expected = {
        {"apt", "apt", "2.6.1", "2.6.2", "apt", "oldstable-security", true},
        {"libssl3", "libssl3", "3.0.14-1~deb12u2", "3.0.15-1~deb12u1", "apt", "bookworm-updates,bookworm-security", true},
        {"base-files", "base-files", "12.4+deb12u11", "12.4+deb12u15", "apt", "oldstable", false},
        {"tzdata", "tzdata", "2024a-0+deb12u1", "2024b-0+deb12u1", "apt", "bookworm-updates", false},
    };
    EXPECT_EQ(parse_apt_upgradable(output), expected);
    EXPECT_TRUE(parse_apt_upgradable("Listing... Done\n").empty());
    // A suite that only mentions security in another way is no security suite.
    EXPECT_FALSE(is_security_suite("security-tools"));
    EXPECT_TRUE(is_security_suite("jammy-security"));
}

TEST(AppUpdates, FlatpakAndSnapListings) {
    const std::string flatpak =
        "Imagined Notes\torg.example.Notes\t4.2.1\tstable\tflathub\n"
        "\torg.example.Platform\t\t23.08\tflathub\n"  // a runtime: no name, no version
        "\n";
    // The runtime has neither name nor version, so its ID stands in for the name and its branch,
    // 23.08, for the version. The listing does not tell the installed version, so that value stays
    // empty.
    const std::vector<SoftwareItem> flatpak_items = {
        {"Imagined Notes", "org.example.Notes", "", "4.2.1", "flatpak", "flathub"},
        {"org.example.Platform", "org.example.Platform", "", "23.08", "flatpak", "flathub"},
    };
    EXPECT_EQ(parse_flatpak_updates(flatpak), flatpak_items);
    EXPECT_TRUE(parse_flatpak_updates("").empty());

    const std::string snap =
        "Name      Version   Rev   Size   Publisher     Notes\n"
        "lumen     128.0.2   4012  95MB   imagined✓     -\n"
        "core22    20241119  1722  77MB   canonical✓    base\n";
    // The heading row is skipped, and the publisher takes the place that holds the remote for
    // Flatpak and the suite for apt. Revision, size and notes are not kept.
    const std::vector<SoftwareItem> snap_items = {
        {"lumen", "lumen", "", "128.0.2", "snap", "imagined✓"},
        {"core22", "core22", "", "20241119", "snap", "canonical✓"},
    };
    EXPECT_EQ(parse_snap_refresh_list(snap), snap_items);
    // A message in place of the table means no updates, not an unreadable listing.
    EXPECT_TRUE(parse_snap_refresh_list("All snaps up to date.\n").empty());
}

}  // namespace
}  // namespace pexlo::update
