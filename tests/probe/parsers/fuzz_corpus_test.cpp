// Replays the corpus the fuzz targets saved (tests/fuzz/corpus), so that every input that once found new
// paths keeps being checked by the ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/fuzz_entries.h"
#include "platform/files.h"

namespace pexlo::fuzz {
namespace {

void replay(const std::string& target, void (*entry)(const std::uint8_t*, std::size_t)) {
    const auto folder = std::filesystem::path(PEXLO_FIXTURES_DIR).parent_path() / "fuzz" / "corpus" / target;
    std::size_t inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const auto bytes = platform::read_file(file.path());
        ASSERT_TRUE(bytes) << file.path();
        entry(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0u) << folder;
}

TEST(FuzzCorpus, BatteryReport) {
    replay("battery_report", battery_report);
}

TEST(FuzzCorpus, NetworkText) {
    replay("network_text", network_text);
}

}  // namespace
}  // namespace pexlo::fuzz
