// Paths that arrive as UTF-8 text name the right folders on Windows (user names are often not ASCII).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <system_error>

#include "app/paths.h"
#include "platform/files.h"
#include "platform/temp_folder.h"
#include "support/temp_dir.h"

namespace pexlo {
namespace {

// Checks that UTF-8 text becomes the right wide path and back, and that the data folder is created
// and entered when LOCALAPPDATA contains a non-ASCII name. The second test changes the process's
// environment and working directory, so it puts both back.
TEST(UnicodePaths, Utf8TextAndPathsConvertBothWays) {
    const std::string text = "C:\\Users\\José\\Grüße €";
    const auto path = platform::path_from_utf8(text);
    EXPECT_EQ(path.wstring(), L"C:\\Users\\Jos\u00e9\\Gr\u00fc\u00dfe \u20ac");
    EXPECT_EQ(platform::path_to_utf8(path), text);
}

TEST(UnicodePaths, DataFolderUnderANonAsciiLocalAppData) {
    testing_support::TempDir dir;
    const std::wstring local = dir.path().wstring() + L"\\Jos\u00e9\\AppData\\Local";
    wchar_t previous[MAX_PATH] = {};
    const DWORD had = ::GetEnvironmentVariableW(L"LOCALAPPDATA", previous, MAX_PATH);
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str());
    // Remembers the working directory, which prepare_data_folder moves into the temporary tree. It
    // is destroyed before dir, and Windows does not remove a folder that is still a process's
    // current one.
    testing_support::ScopedCurrentPath keep(std::filesystem::current_path());

    EXPECT_EQ(app::app_data_dir().wstring(), local + L"\\VORQUIL\\PEXLO");
    const auto folder = app::prepare_data_folder();
    const DWORD attributes = ::GetFileAttributesW((local + L"\\VORQUIL\\PEXLO").c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    // equivalent compares the folders themselves, not their spelling, and needs both to exist.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), folder));

    ::SetEnvironmentVariableW(L"LOCALAPPDATA", had > 0 ? previous : nullptr);
}

// MoveFileEx refuses to replace a folder; the error names the user's file in UTF-8, not the temporary.
TEST(UnicodePaths, AFailedAtomicWriteNamesTheTargetInUtf8) {
    testing_support::TempDir dir;
    const auto target = platform::path_from_utf8(platform::path_to_utf8(dir.path()) + "\\José\\state.json");
    std::filesystem::create_directories(target / "in-the-way");
    try {
        platform::write_file_atomic(target, "content");
        ADD_FAILURE() << "the write succeeded";
    } catch (const std::system_error& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text.starts_with("cannot write " + platform::path_to_utf8(target) + ": ")) << text;
        EXPECT_EQ(text.find(".tmp"), std::string::npos) << text;
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(target.parent_path())) ++entries;
    EXPECT_EQ(entries, 1u);  // the folder in the way, and no temporary file beside it
}

// A report claimed as a new file under a non-ASCII folder: a file or a folder holding the name is passed
// over, never opened.
TEST(UnicodePaths, ClaimingANewReportPassesOverWhatHoldsTheName) {
    testing_support::TempDir dir;
    const auto folder = platform::path_to_utf8(dir.path()) + "\\Jos\u00e9";
    std::filesystem::create_directories(platform::path_from_utf8(folder));
    const auto wanted = folder + "\\r.html";
    platform::write_file_atomic(platform::path_from_utf8(wanted), "earlier");
    std::filesystem::create_directory(platform::path_from_utf8(folder + "\\r_2.html"));
    EXPECT_EQ(platform::claim_new_file(wanted), folder + "\\r_3.html");
    EXPECT_EQ(platform::read_file(platform::path_from_utf8(wanted)), "earlier");
    EXPECT_EQ(platform::read_file(platform::path_from_utf8(folder + "\\r_3.html")), "");
    EXPECT_THROW(platform::claim_new_file(folder + "\\missing\\r.html"), std::system_error);
}

}  // namespace
}  // namespace pexlo
