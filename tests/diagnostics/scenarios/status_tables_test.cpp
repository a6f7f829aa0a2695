// The Format-Table readers of the security and disk checks, on tables as PowerShell prints them.
#include "diagnostics/scenarios/status_tables.h"

#include <gtest/gtest.h>

namespace pexlo::scenarios {
namespace {

// The header puts the status column at offset 22, yet the first row's "OK" starts at 21, so a
// plain cut at the header's offset would leave its first letter in the name. The second row starts
// exactly at 22.
TEST(StatusTables, DisksAreReadByTheirHeaderColumnsEvenWhenAValueStartsEarly) {
    const auto disks = read_disk_states(
        "\r\nFriendlyName          OperationalStatus\r\n------------          -----------------\r\n"
        "Imagined SSD 512 GB  OK\r\nImagined HDD 2 TB     {Degraded, Predictive Failure}\r\nImagined Card\r\n\r\n");
    // "Imagined Card" ends before the status column and still counts as a disk; header, dashes and
    // blank lines do not.
    ASSERT_EQ(disks.size(), 3u);
    EXPECT_EQ(disks[0].name, "Imagined SSD 512 GB");
    EXPECT_TRUE(disks[0].healthy());
    EXPECT_EQ(disks[1].name, "Imagined HDD 2 TB");
    EXPECT_EQ(disks[1].states, (std::vector<std::string>{"Degraded", "Predictive Failure"}));
    EXPECT_FALSE(disks[1].healthy());
    EXPECT_EQ(describe_disk(disks[1]), "Imagined HDD 2 TB (Degraded, Predictive Failure)");
    // A short row gives its last word to the status; a name alone has none and is unknown, not failing.
    const auto short_rows = read_disk_states("FriendlyName      OperationalStatus\nDisk OK\nImagined Disk\n");
    // Both rows end before the status column at offset 18, so the last word is split off:
    // "Imagined Disk" leaves the name "Imagined".
    ASSERT_EQ(short_rows.size(), 2u);
    EXPECT_TRUE(short_rows[0].healthy());
    EXPECT_EQ(short_rows[1].name, "Imagined");
    EXPECT_TRUE(read_disk_states("").empty());
}

TEST(StatusTables, DefenderNeedsItsAntivirusAndRealTimeColumns) {
    // The values stand at the right edge of their columns, so they are found by the column's
    // range, not by the header's first character.
    const auto right_aligned = read_defender_state(
        "AMServiceEnabled AntivirusEnabled RealTimeProtectionEnabled\r\n---------------- ---------------- "
        "-------------------------\r\n            True            False                     False\r\n");
    ASSERT_TRUE(right_aligned);
    EXPECT_EQ(right_aligned->service, true);
    EXPECT_EQ(right_aligned->antivirus, false);
    EXPECT_EQ(right_aligned->real_time, false);
    // A table with the service column alone gives no state at all rather than a partly filled one.
    EXPECT_FALSE(read_defender_state("AMServiceEnabled\r\n----\r\nTrue\r\n"));
    EXPECT_FALSE(read_defender_state("Get-MpComputerStatus : The service is not running"));
}

TEST(StatusTables, FirewallProfilesAreReadOneByOne) {
    const auto profiles = read_firewall_profiles("\r\nName    Enabled\r\n----    -------\r\nDomain     True\r\nPrivate    True\r\n"
                                                 "Public    False\r\n\r\n");
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[2].name, "Public");
    EXPECT_FALSE(profiles[2].enabled);
    EXPECT_TRUE(profiles[0].enabled);
    // An error message holds no table, so it gives no profile instead of one that reads as
    // switched off.
    EXPECT_TRUE(read_firewall_profiles("Get-NetFirewallProfile : Access denied").empty());
}

}  // namespace
}  // namespace pexlo::scenarios
