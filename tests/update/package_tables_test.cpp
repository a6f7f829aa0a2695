// The tables of winget and apt, in the shapes they are printed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "update/update_scan.h"

namespace pexlo::update {
namespace {

std::string fixture(const std::string& name) {
    std::ifstream file(std::string(PEXLO_FIXTURES_DIR) + "/update/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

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
    std::erase(unix_lines, '\r');
    EXPECT_EQ(parse_winget_upgrade(unix_lines, 0), THREE);
}

TEST(WingetTable, WithoutAHeader) {
    EXPECT_TRUE(parse_winget_upgrade("", 0).empty());
    EXPECT_TRUE(parse_winget_upgrade("No installed package found matching input criteria.", 1).empty());
    EXPECT_TRUE(parse_winget_upgrade("NO UPGRADES FOUND", 5).empty());
    try {
        parse_winget_upgrade("Failed in attempting to update the source: winget\r\nAn unexpected error occurred", 1);
        ADD_FAILURE() << "no error";
    } catch (const ScanError& error) {
        EXPECT_STREQ(error.what(), "Software check failed: winget output could not be read");
    }
}

TEST(AptList, UpgradableLines) {
    const std::string output =
        "Listing...\n"
        "apt/oldstable-security 2.6.2 amd64 [upgradable from: 2.6.1]\n"
        "base-files/oldstable 12.4+deb12u15 amd64 [upgradable from: 12.4+deb12u11]\n"
        "N: There is 1 additional version. Please use the '-a' switch to see it\n"
        "\n";
    const std::vector<SoftwareItem> expected = {
        {"apt", "apt", "2.6.1", "2.6.2"},
        {"base-files", "base-files", "12.4+deb12u11", "12.4+deb12u15"},
    };
    EXPECT_EQ(parse_apt_upgradable(output), expected);
    EXPECT_TRUE(parse_apt_upgradable("Listing... Done\n").empty());
}

}  // namespace
}  // namespace pexlo::update
