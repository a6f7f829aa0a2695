// The update scan on the real Windows backend (under wine): every step runs a real child, and the
// steps that cannot succeed here (no winget, wine's silent PowerShell) come back as error texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "platform/host.h"
#include "update/update_scan.h"

namespace pexlo::update {
namespace {

TEST(WindowsUpdateScan, CompletesAndReportsFailingStepsAsTexts) {
    ASSERT_EQ(platform::host().os(), platform::OsKind::Windows);
    std::vector<std::pair<int, std::string>> steps;
    ScanContext context;
    context.progress = [&steps](int percent, const std::string& message) { steps.emplace_back(percent, message); };
    const auto results = run_update_scan(false, context);

    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), (std::pair<int, std::string>{100, "Scan completed!"}));
    EXPECT_TRUE(results.notes.empty()) << "Windows' own sources";
    for (const auto& error : results.errors) {
        std::cout << "step error: " << error << "\n";  // what this machine lacks, for the log
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    // Without a last check, the Windows Update step must have said why.
    const bool windows_update_told =
        !results.wu_last_checked.empty() || std::any_of(results.errors.begin(), results.errors.end(), [](const auto& e) {
            return e.starts_with("Windows Update");
        });
    EXPECT_TRUE(windows_update_told) << "no last check and no error";
    for (const auto& device : results.problem_devices) EXPECT_FALSE(device.problem.empty());

    const auto html = format_update_results(results);
    EXPECT_NE(html.find("📊 Scan Summary"), std::string::npos);
}

TEST(WindowsUpdateScan, WingetMissingIsTheSkippedText) {
    try {
        const auto items = scan_software_updates();
        SUCCEED() << items.size() << " upgrades from a real winget";
    } catch (const ScanError& error) {
        const std::string text = error.what();
        EXPECT_TRUE(text == "Software check skipped: winget (App Installer) is not available on this PC" ||
                    text.starts_with("Software check failed") || text.starts_with("Software check timed out"))
            << text;
    }
}

}  // namespace
}  // namespace pexlo::update
