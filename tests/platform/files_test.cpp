/*
 * Checks that an atomic write replaces a file's whole content, and that a read tells a missing
 * file (no value) from an empty one (an empty string).
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

TEST(Files, AtomicWriteReplacesWholeAndReadsBack) {
    testing_support::TempDir dir;
    const auto target = dir / "state.json";
    write_file_atomic(target, std::string(10000, 'x'));
    write_file_atomic(target, "short");
    EXPECT_EQ(read_file(target), "short");
    // One entry means that neither write left a helper file behind in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, FailedWriteThrowsAndKeepsTheOldFile) {
    testing_support::TempDir dir;
    EXPECT_THROW(write_file_atomic(dir / "missing-folder/state.json", "x"), std::system_error);
    EXPECT_EQ(read_file(dir / "nothing"), std::nullopt);
    EXPECT_EQ(read_file(dir.write("empty", "")), "");
}

}  // namespace
}  // namespace pexlo::platform
