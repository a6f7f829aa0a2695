/*
 * Checks the names, order and emptiness of the sections in fresh scan data, which the report and
 * pipeline start from.
 */
#include "engine/scan_data.h"

#include <gtest/gtest.h>

namespace pexlo::engine {
namespace {

TEST(ScanData, StartsWithTenEmptySectionsInOrder) {
    const auto data = make_empty_scan_data();
    std::vector<std::string> keys;
    for (const auto& [key, value] : data.items()) {
        keys.push_back(key);
        EXPECT_TRUE(value.empty()) << key;
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"system", "performance", "network", "security", "hardware", "drivers",
                                        "software", "processes", "advice", "hardware_diagnostics"}));
    // Both kinds of empty section pass the check above, so the types are tested separately.
    EXPECT_TRUE(data["drivers"].is_array());
    EXPECT_TRUE(data["hardware_diagnostics"].is_object());
}

}  // namespace
}  // namespace pexlo::engine
