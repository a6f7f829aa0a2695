// Paths that arrive as UTF-8 text name the right folders on Windows (user names are often not ASCII).
#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
}  // namespace pexlo
