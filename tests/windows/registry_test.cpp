// The real registry API: values written with reg.exe into a test key read back with their kinds.
#include <gtest/gtest.h>
#include <windows.h>

#include "platform/host.h"

namespace pexlo::platform {
namespace {

using Json = nlohmann::ordered_json;

// Each test writes to a scratch key under HKCU by running the reg command as a child process, then
// reads it back through the host's own registry calls, so the writing and reading sides check each
// other. SetUp creates the key before the test body and TearDown deletes it afterwards; both go
// through the same host object. The tests cover value kinds, listing, absent items, which must
// come back as empty results and not as exceptions, and a read from the machine hive.
class Registry : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side apart: process 4120 works
        // under run4120. Tests within one process share the path, so each relies on the TearDown
        // before it.
        key_ = "HKCU\\Software\\VORQUIL\\PexloTests\\run" + std::to_string(::GetCurrentProcessId());
        reg({"add", key_, "/f"});
    }
    // The /f switch suppresses the confirmation prompt, which would wait for input, and the delete
    // takes subkeys and values along. The result is not checked, so a failed cleanup does not fail
    // the test.
    void TearDown() override { host_->run(ProcessRequest::args({"reg", "delete", key_, "/f"})); }

    void reg(std::vector<std::string> args) {
        args.insert(args.begin(), "reg");
        const auto result = host_->run(ProcessRequest::args(args));
        // A fatal assertion returns from this helper, not from its caller. After a failed write in
        // a test body the test is marked failed but carries on.
        ASSERT_TRUE(result.succeeded()) << result.error_text << result.out << result.err;
    }

    std::unique_ptr<Host> host_ = make_native_host();
    std::string key_;
};

TEST_F(Registry, ValuesOfEveryKindReadBackWithTheirTypes) {
    struct Case {
        const char* name;
        const char* reg_type;
        const char* data;
        RegistryKind kind;
        Json expected;
    };
    // The data is chosen to expose wrong conversions. 4294967295 would read as -1 if taken as
    // signed, the Qword is too large for a double to hold exactly, and %SystemRoot% must come back
    // unexpanded. In the Multi row the C++ escape passes a backslash and a zero, which reg takes
    // as its separator between strings.
    const std::vector<Case> cases = {
        {"Text", "REG_SZ", "Grüße, VORQUIL", RegistryKind::String, "Grüße, VORQUIL"},
        {"Expand", "REG_EXPAND_SZ", "%SystemRoot%\\pexlo", RegistryKind::ExpandString, "%SystemRoot%\\pexlo"},
        {"Multi", "REG_MULTI_SZ", "one\\0two words\\0three", RegistryKind::MultiString,
         Json::array({"one", "two words", "three"})},
        {"Dword", "REG_DWORD", "4294967295", RegistryKind::Dword, 4294967295u},
        {"SmallDword", "REG_DWORD", "7", RegistryKind::Dword, 7},
        {"Qword", "REG_QWORD", "0x123456789ABCDEF0", RegistryKind::Qword, 0x123456789ABCDEF0ull},
        {"Binary", "REG_BINARY", "00ff10", RegistryKind::Binary, Json::array({0, 255, 16})},
    };
    for (const auto& c : cases) reg({"add", key_, "/v", c.name, "/t", c.reg_type, "/d", c.data, "/f"});
    for (const auto& c : cases) {
        const auto value = host_->registry_value(key_, c.name);
        ASSERT_TRUE(value.has_value()) << c.name;
        EXPECT_EQ(value->kind, c.kind) << c.name;
        EXPECT_EQ(value->data, c.expected) << c.name;
    }
}

TEST_F(Registry, DefaultValueSubkeysAndValueNames) {
    // The /ve switch writes the key's unnamed default value, which is read back below with an
    // empty name.
    reg({"add", key_, "/ve", "/d", "the default", "/f"});
    reg({"add", key_, "/v", "First", "/d", "1", "/f"});
    reg({"add", key_ + "\\Child One", "/f"});
    reg({"add", key_ + "\\Child Two", "/f"});

    const auto fallback = host_->registry_value(key_, "");
    ASSERT_TRUE(fallback.has_value());
    EXPECT_EQ(fallback->data, "the default");

    auto subkeys = host_->registry_subkeys(key_);
    ASSERT_TRUE(subkeys.has_value());
    // Sorting keeps the comparison independent of the order in which subkeys are listed.
    std::sort(subkeys->begin(), subkeys->end());
    EXPECT_EQ(*subkeys, (std::vector<std::string>{"Child One", "Child Two"}));

    const auto names = host_->registry_value_names(key_);
    ASSERT_TRUE(names.has_value());
    EXPECT_NE(std::find(names->begin(), names->end(), "First"), names->end());

    EXPECT_TRUE(host_->registry_key_exists(key_ + "\\Child One"));
    // The long hive names work as well.
    EXPECT_TRUE(host_->registry_key_exists("HKEY_CURRENT_USER" + key_.substr(4)));
}

TEST_F(Registry, MissingKeysValuesAndHivesAreNothing) {
    EXPECT_FALSE(host_->registry_value(key_, "NoSuchValue").has_value());
    EXPECT_FALSE(host_->registry_value(key_ + "\\NoSuchKey", "x").has_value());
    EXPECT_FALSE(host_->registry_subkeys(key_ + "\\NoSuchKey").has_value());
    EXPECT_FALSE(host_->registry_value_names(key_ + "\\NoSuchKey").has_value());
    EXPECT_FALSE(host_->registry_key_exists(key_ + "\\NoSuchKey"));
    EXPECT_FALSE(host_->registry_key_exists("HKXX\\Software"));
    // An empty key path names no hive, and must also give an empty result.
    EXPECT_FALSE(host_->registry_value("", "x").has_value());
}

TEST_F(Registry, MachineKeysOfTheSystemAreReadable) {
    const auto build =
        host_->registry_value("HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentBuildNumber");
    ASSERT_TRUE(build.has_value());
    // The build number is digits stored as a string, so the kind must follow the stored type and
    // not the look of the data.
    EXPECT_EQ(build->kind, RegistryKind::String);
    EXPECT_FALSE(build->data.get<std::string>().empty());
    const auto subkeys = host_->registry_subkeys("HKLM\\SOFTWARE\\Microsoft");
    ASSERT_TRUE(subkeys.has_value());
    EXPECT_NE(std::find(subkeys->begin(), subkeys->end(), "Windows NT"), subkeys->end());
}

}  // namespace
}  // namespace pexlo::platform
