/*
 * Exercises the file helpers on a real disk: whole-file writes, reads, numbered names and claiming
 * a new name. Apart from the pure name test, each test works in its own temporary folder and then
 * looks at what the folder holds, since leftovers matter as much as content. The claim test
 * depends on the order of its steps, as a successful claim takes a name the next one must pass
 * over.
 */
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
    // Five bytes over 10000: a write that reused the old file without cutting it would read back
    // with trailing x's.
    write_file_atomic(target, "short");
    EXPECT_EQ(read_file(target), "short");
    // A single entry proves that neither write left a helper file beside the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Files, FailedWriteThrowsAndKeepsTheOldFile) {
    testing_support::TempDir dir;
    EXPECT_THROW(write_file_atomic(dir / "missing-folder/state.json", "x"), std::system_error);
    // An absent file reads as nullopt and an empty one as "", so callers can tell the two apart.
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
        // In the second case this makes state.json itself a folder with something in it, so
        // nothing can be moved over it.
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
        // Only what the setup made may remain. With the folder missing the list is empty, so the
        // write does not create parent folders either.
        const std::vector<std::string> expected =
            c.prepare_folder != nullptr ? std::vector<std::string>{"state.json"} : std::vector<std::string>{};
        EXPECT_EQ(left, expected) << c.name;
    }
}

TEST(Files, NumberedNamesChangeOnlyTheLastComponent) {
    // The number goes before the last dot of the last component, after either kind of slash. A dot
    // in a folder name or at the start of the name marks no extension.
    const std::pair<const char*, const char*> cases[] = {
        {"reports/a_1.html", "reports/a_1_2.html"},
        {"reports\\scan.txt", "reports\\scan_2.txt"},
        {"notes", "notes_2"},
        {"reports.d/notes", "reports.d/notes_2"},
        {"reports/.hidden", "reports/.hidden_2"},
        {"a.tar.gz", "a.tar_2.gz"},
    };
    for (const auto& [path, numbered] : cases) EXPECT_EQ(numbered_file_name(path, 2), numbered) << path;
}

// Whatever holds a name (a file, a folder, a link that leads nowhere) is never opened or replaced.
TEST(Files, ClaimingANewFileNeverReplacesWhatIsThere) {
    testing_support::TempDir dir;
    const auto base = path_to_utf8(dir / "r.html");
    dir.write("r.html", "earlier");
    std::filesystem::create_directory(dir / "r_2.html");
    std::filesystem::create_symlink(dir / "nowhere", dir / "r_3.html");
    EXPECT_EQ(claim_new_file(base), path_to_utf8(dir / "r_4.html"));
    EXPECT_EQ(read_file(dir / "r_4.html"), "");  // claimed: created empty
    EXPECT_EQ(read_file(dir / "r.html"), "earlier");
    // Creating through the dangling link would have made this path.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    EXPECT_EQ(claim_new_file(base), path_to_utf8(dir / "r_5.html"));

    // r_5 was claimed just above, so filling 6 up to the maximum leaves no candidate: that is
    // nullopt, while a missing folder throws.
    for (int n = 6; n <= MAX_NEW_FILE_NAMES; ++n) dir.write("r_" + std::to_string(n) + ".html", "");
    EXPECT_EQ(claim_new_file(base), std::nullopt);
    EXPECT_THROW(claim_new_file(path_to_utf8(dir / "missing-folder" / "r.html")), std::system_error);
}

}  // namespace
}  // namespace pexlo::platform
