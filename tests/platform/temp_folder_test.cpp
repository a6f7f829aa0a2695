/*
 * Checks a temporary folder that is created under a unique name on construction and deleted with
 * all its content when its owner goes out of scope. The tests use their own parent folder, so they
 * can also see that nothing is left behind.
 */
#include "platform/temp_folder.h"

#include "platform/host.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateTempFolder, UniquePrivateAndRemovedWithItsContent) {
    testing_support::TempDir parent;
    fs::path first_path;
    {
        PrivateTempFolder first("pexlo-battery", parent.path());
        PrivateTempFolder second("pexlo-battery", parent.path());
        first_path = first.path();
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(first.path().parent_path(), parent.path());
        EXPECT_EQ(first.path().filename().string().rfind("pexlo-battery-", 0), 0u);
        // 128 random bits in the name: nobody can claim it first.
        EXPECT_GE(first.path().filename().string().size(), std::string("pexlo-battery-").size() + 32);
        EXPECT_TRUE(fs::is_directory(first.path()));
        // The group and other permission bits are checked only off Windows, where access is
        // governed by ACLs instead.
        if (make_native_host()->os() != OsKind::Windows) {
            const auto others = fs::perms::group_all | fs::perms::others_all;
            EXPECT_EQ(fs::status(first.path()).permissions() & others, fs::perms::none);
        }

        // A file in a nested folder makes sure the removal is recursive. The unnamed stream closes
        // at the end of its statement, before the folder goes.
        fs::create_directory(first.path() / "inner");
        std::ofstream(first.path() / "inner" / "battery-report.html") << "<html></html>";
    }
    EXPECT_FALSE(fs::exists(first_path));
    EXPECT_TRUE(fs::is_empty(parent.path()));
}

TEST(PrivateTempFolder, FailsWhenTheParentIsMissing) {
    testing_support::TempDir parent;
    // A missing parent is reported and not created.
    EXPECT_THROW(PrivateTempFolder("x", parent.path() / "missing"), std::system_error);
}

TEST(PrivateTempFolder, DefaultsToTheSystemTemporaryFolder) {
    PrivateTempFolder folder("pexlo-test");
    EXPECT_EQ(folder.path().parent_path(), fs::temp_directory_path());
}

}  // namespace
}  // namespace pexlo::platform
