// Desktop functions and the identity of the Windows host.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <regex>

#include "platform/host.h"
#include "support/temp_dir.h"

namespace pexlo::platform {
namespace {

// Checks the native host's identity and desktop calls against what Windows itself reports. Each
// test makes its own host and shares no state with the others. Expected values come from the
// COMPUTERNAME variable or a direct token query where the system offers a second source.
TEST(WindowsIdentity, NamesTheSystemItsVersionAndTheComputer) {
    const auto host = make_native_host();
    const auto identity = host->platform_identity();
    EXPECT_EQ(identity.system, "Windows");
    EXPECT_TRUE(std::regex_match(identity.version, std::regex(R"(\d+\.\d+\.\d+)"))) << identity.version;
    EXPECT_FALSE(identity.release.empty());
    // COMPUTERNAME holds the same name in upper case.
    ASSERT_FALSE(identity.node.empty());
    auto upper = identity.node;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    // An unset variable compares as "<unset>", which gives a readable mismatch.
    EXPECT_EQ(upper, host->env("COMPUTERNAME").value_or("<unset>"));
    EXPECT_EQ(host->network_name(), identity.node);
}

TEST(WindowsDesktop, AdministratorTestAgreesWithTheTokensGroups) {
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    ASSERT_TRUE(::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                                           0, 0, 0, 0, &administrators));
    // The null token below stands for the caller's own. Only an enabled group counts, so an
    // administrator running without elevation gives FALSE.
    BOOL member = FALSE;
    ::CheckTokenMembership(nullptr, administrators, &member);
    ::FreeSid(administrators);
    EXPECT_EQ(make_native_host()->is_user_admin(), member != FALSE);
}

TEST(WindowsDesktop, ApplicationUserModelIdIsSet) {
    EXPECT_TRUE(make_native_host()->set_app_user_model_id("VORQUIL.PEXLO"));
}

TEST(WindowsDesktop, NoHungWindowsWhereNoWindowHangs) {
    // Declared outside the macro so that the list can still be checked after the no-throw test.
    std::vector<HungWindow> hung;
    EXPECT_NO_THROW(hung = make_native_host()->hung_windows());
    EXPECT_TRUE(hung.empty());
}

TEST(WindowsDesktop, OpeningSomethingThatDoesNotExistFails) {
    // A fresh folder guarantees that the path is absent.
    testing_support::TempDir dir;
    EXPECT_FALSE(make_native_host()->open_with_default_handler((dir / "no-such-report.html").string()));
}

}  // namespace
}  // namespace pexlo::platform
