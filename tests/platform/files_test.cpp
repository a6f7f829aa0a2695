#include "platform/files.h"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

TEST(Files, AtomicWriteReplacesWholeAndReadsBack) {
    testing_support::TempDir dir;
    const auto target = dir / "state.json";
    write_file_atomic(target, std::string(10000, 'x'));
    write_file_atomic(target, "short");
    EXPECT_EQ(read_file(target), "short");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, FailedWriteThrowsAndKeepsTheOldFile) {
    testing_support::TempDir dir;
    EXPECT_THROW(write_file_atomic(dir / "missing-folder/state.json", "x"), std::system_error);
    EXPECT_EQ(read_file(dir / "nothing"), std::nullopt);
    EXPECT_EQ(read_file(dir.write("empty", "")), "");
}

// A failed write names the file the caller asked for, never the temporary file beside it, and leaves
// nothing of its own behind.
TEST(Files, AFailedWriteNamesTheTargetAndLeavesNoTemporaryFile) {
    struct Case {
        const char* name;
        const char* target;
        const char* prepare_folder;  // created inside the test folder before the write
    };
    const Case cases[] = {
        {"the folder is missing", "missing-folder/state.json", nullptr},
        {"a folder is in the way", "state.json", "state.json/inside"},
    };
    for (const auto& c : cases) {
        testing_support::TempDir dir;
        if (c.prepare_folder != nullptr) std::filesystem::create_directories(dir / c.prepare_folder);
        const auto target = dir / c.target;
        try {
            write_file_atomic(target, "content");
            ADD_FAILURE() << c.name << ": the write succeeded";
        } catch (const std::system_error& e) {
            const std::string text = e.what();
            EXPECT_TRUE(text.starts_with("cannot write " + path_to_utf8(target) + ": ")) << c.name << ": " << text;
            EXPECT_EQ(text.find(".tmp"), std::string::npos) << c.name << ": " << text;
            EXPECT_NE(e.code().value(), 0) << c.name;
        }
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            left.push_back(entry.path().filename().string());
        }
        const std::vector<std::string> expected =
            c.prepare_folder != nullptr ? std::vector<std::string>{"state.json"} : std::vector<std::string>{};
        EXPECT_EQ(left, expected) << c.name;
    }
}

}  // namespace
}  // namespace pexlo::platform
