// Device information on the real Windows backend (under wine): the one encoded PowerShell run, the
// metrics figures and the live tiles. Wine's PowerShell prints nothing, which is the partial path.
#include <gtest/gtest.h>

#include "device/collect.h"
#include "device/live_tiles.h"

namespace pexlo::device {
namespace {

TEST(WindowsDevice, CollectsWithoutFailingAndFallsBackOnTheMetrics) {
    auto& host = platform::host();
    ASSERT_EQ(host.os(), platform::OsKind::Windows);
    DeviceInfo info;
    try {
        info = collect_device_info();
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "no PowerShell here: " << error.what();
    }
    EXPECT_GT(info.summary.threads, 0);
    EXPECT_FALSE(info.summary.model.empty());  // the output's model, else the computer name
    ASSERT_NE(info.section("Processor"), nullptr);
    EXPECT_NE(info.section("Processor")->rows.front().value, "");
    ASSERT_NE(info.section("Memory"), nullptr);
    EXPECT_NE(info.section("Memory")->rows.front().value.find("usable"), std::string::npos);
    EXPECT_NE(info.section("Storage"), nullptr);
}

TEST(WindowsDevice, LiveTilesFromTheWin32Metrics) {
    auto& host = platform::host();
    DeviceSummary summary;
    summary.cores = 2;
    summary.threads = 4;
    const auto first = read_live_figures(host, &summary, 2e9);
    const auto figures = read_live_figures(host, &summary, 2e9);
    ASSERT_TRUE(figures.cpu.has_value()) << figures.failure;
    EXPECT_TRUE(*figures.cpu->percent >= 0 && *figures.cpu->percent <= 100);
    ASSERT_TRUE(figures.memory.has_value()) << figures.failure;
    EXPECT_NE(figures.memory->detail.find("GB in use"), std::string::npos);
    ASSERT_TRUE(figures.disk.has_value()) << figures.failure;
    EXPECT_NE(figures.disk->detail.find("(C:)"), std::string::npos);
    EXPECT_TRUE(figures.uptime.has_value());
    (void)first;
}

}  // namespace
}  // namespace pexlo::device
