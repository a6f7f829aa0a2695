// The power, heat, memory and system options on this Linux machine, through the real host: what the
// machine lacks is "Not Present" or not checked, and the memory figures are /proc/meminfo's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "platform/output.h"

namespace pexlo::components {
namespace linux_power_native_test {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Reads the whole file in one go. A missing file gives an empty string, so a caller can test an
// optional attribute with starts_with and needs no check that it exists.
std::string file_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string printed(const char* option) {
    platform::OutputCapture capture;
    run_diagnostic(option);
    return capture.text();
}

// The error_code overloads keep a missing folder from throwing: the loop is skipped and the answer
// is false. An empty prefix matches any name, so it asks whether the folder holds anything at all.
bool has_entry(const fs::path& folder, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

bool has_battery() {
    std::error_code error;
    for (fs::directory_iterator it("/sys/class/power_supply", error), end; !error && it != end;
         it.increment(error)) {
        // A supply with scope "Device" powers a peripheral such as a mouse, so it does not count
        // as the machine's battery. A battery without a scope file reads as empty text here and
        // does count.
        if (file_text(it->path() / "type").starts_with("Battery") &&
            !file_text(it->path() / "scope").starts_with("Device")) {
            return true;
        }
    }
    return false;
}

class LinuxPowerNative : public ::testing::Test {
  protected:
    void SetUp() override {
        // Catches whatever the start prints, so that it stays out of the test log. Colours go off
        // because the tests compare plain text such as "[WARN] Battery: Not Present".
        platform::OutputCapture quiet;
        start_component_diagnostics();
        set_colors_enabled(false);
    }
};

TEST_F(LinuxPowerNative, EveryOptionEndsWithAFindingFromLinuxSources) {
    for (const char* option : {"1", "2", "7", "8", "9"}) {
        const auto out = printed(option);
        SCOPED_TRACE(std::string("option ") + option + ":\n" + out);
        EXPECT_FALSE(out.empty());
        EXPECT_FALSE(has(out, "Unexpected error"));
        for (const char* windows : {"Windows", "WMI", "PowerShell", "Administrator", "HWiNFO"})
            EXPECT_FALSE(has(out, windows));
    }
}

TEST_F(LinuxPowerNative, MissingHardwareIsNotPresent) {
    if (!has_battery()) {
        EXPECT_TRUE(has(printed("7"), "[WARN] Battery: Not Present\n"));
        // Without a battery the adapter may still be listed, so its absence is expected just when
        // the folder is empty or missing.
        if (!has_entry("/sys/class/power_supply", "")) {
            EXPECT_TRUE(has(printed("1"), "[WARN] Power Adapter: Not Present\n"));
        }
    }
    if (!has_entry("/sys/class/hwmon", "hwmon") && !has_entry("/sys/class/thermal", "thermal_zone")) {
        EXPECT_TRUE(has(printed("8"), "[WARN] Temperature: Not Present\n"));
    }
}

TEST_F(LinuxPowerNative, MemoryTotalIsTheKernelsMemTotal) {
    const auto meminfo = file_text("/proc/meminfo");
    const auto at = meminfo.find("MemTotal:");
    ASSERT_NE(at, std::string::npos);
    // "MemTotal:" is 9 characters long; stod skips the blanks after it and stops before "kB".
    // Dividing by 1048576 turns KiB into GiB: 16089772 kB gives 15.3.
    const double kib = std::stod(meminfo.substr(at + 9));
    const auto out = printed("2");
    EXPECT_TRUE(has(out, fmt::format(" / {:.1f}GB (", kib / 1048576.0))) << out;
    EXPECT_TRUE(has(out, "\n   Available: ")) << out;
}

}  // namespace
}  // namespace linux_power_native_test
}  // namespace pexlo::components
