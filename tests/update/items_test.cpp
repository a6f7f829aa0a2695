// Device and update items, sizes and the age of Windows' last check.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/local_time.h"
#include "update/update_scan.h"
#include "update/local_text.h"

namespace pexlo::update {
namespace {

// Each row pins a fallback. Code 53 has no wording of its own, so the text carries the number,
// while the code sent as the string "22" is read like the number 22. A null name and a blank one
// both become "Unknown device", and a missing PNPDeviceID becomes an empty string.
TEST(DeviceItems, KnownAndUnknownCodesAndMissingFields) {
    struct Case {
        Json device;
        DeviceItem expected;
    };
    const Case cases[] = {
        {{{"Name", "Imagined Reader"}, {"PNPDeviceID", "USB\\VID_0000"}, {"ConfigManagerErrorCode", 28}},
         {"Imagined Reader", "USB\\VID_0000", "Drivers are not installed"}},
        {{{"Name", "Imagined Card"}, {"PNPDeviceID", "PCI\\VEN_0000"}, {"ConfigManagerErrorCode", 53}},
         {"Imagined Card", "PCI\\VEN_0000", "Device error code 53"}},
        {{{"Name", nullptr}, {"ConfigManagerErrorCode", 43}},
         {"Unknown device", "", "Device reported a problem and was stopped"}},
        {{{"Name", "  "}, {"PNPDeviceID", "ROOT\\0001"}, {"ConfigManagerErrorCode", "22"}},
         {"Unknown device", "ROOT\\0001", "Device is disabled"}},
    };
    for (const auto& c : cases) EXPECT_EQ(make_device_item(c.device), c.expected) << c.device.dump();
    // Pins the size of the table, so adding or removing a code's wording means changing this count
    // too.
    EXPECT_EQ(DEVICE_ERRORS.size(), 17u);
}

TEST(UpdateItems, SizesKbNumbersAndFallbacks) {
    // One decimal is kept and a trailing ".0" dropped. Zero, negative, null and 0.04, which would
    // round to 0.0, count as unknown. The string "7.25" must give 7.3: the value is an exact half,
    // which round-half-to-even formatting would turn into 7.2.
    const std::pair<Json, std::string> sizes[] = {
        {25.0, "25 MB"}, {1.5, "1.5 MB"}, {512.44, "512.4 MB"}, {0.04, "Unknown size"}, {0, "Unknown size"},
        {nullptr, "Unknown size"}, {-3, "Unknown size"}, {"7.25", "7.3 MB"},
    };
    for (const auto& [size, text] : sizes) EXPECT_EQ(size_text(size), text) << size.dump();

    // A KB number that already has its prefix does not get a second one. In the list below,
    // "5099001" gains the prefix, "KB5099002" keeps its own, and the two are joined with a comma.
    EXPECT_EQ(make_update_item({{"Title", "Cumulative Update"}, {"SizeMB", 25}, {"KB", "KB5099001"},
                                {"Severity", "Critical"}, {"Categories", "Security Updates, Windows 11"}}),
              (UpdateItem{"Cumulative Update", "25 MB", "KB5099001", "Security Updates, Windows 11", "Critical"}));
    // Lists as PowerShell may also print them; a missing title and severity.
    EXPECT_EQ(make_update_item({{"KB", {"5099001", "KB5099002"}}, {"Categories", {"Drivers", "Imagined"}},
                                {"Severity", nullptr}}),
              (UpdateItem{"Unknown update", "Unknown size", "KB5099001, KB5099002", "Drivers, Imagined", ""}));
}

using testing_support::local_text;

TEST(LastCheck, StaleFromThreeWholeDaysOrWhenUnreadable) {
    // The text holds whole minutes, and this moment lies 20 seconds past one, so a time exactly
    // three days back reads as three days and 20 seconds old. The last row would lie in the
    // future, which is not stale, so only its extra seconds make it unreadable and therefore
    // stale.
    const std::time_t now = 1796000000;  // a fixed moment
    const auto ago = [&](long long seconds) { return local_text(now - seconds); };
    const std::pair<std::string, bool> cases[] = {
        {ago(2 * 86400 + 23 * 3600), false},
        {ago(3 * 86400), true},
        {ago(3 * 86400 + 60), true},
        {ago(60), false},
        {local_text(now + 86400), false},  // a clock that went back
        {"", true},
        {"yesterday", true},
        {"2026-13-01 10:00", true},
        {"2026-02-30 10:00", true},
        {"2026-12-14 10:00:00", true},
    };
    for (const auto& [text, stale] : cases) EXPECT_EQ(is_stale(text, now), stale) << text;
}

TEST(WindowsUpdateOutput, UpdatesAsObjectArrayOrWrapperAndDriversApart) {
    const Json driver = {{"Title", "Imagined Net"}, {"Type", 2}, {"SizeMB", 1.5}, {"Categories", "Drivers"}};
    const Json security = {{"Title", "Security Update"}, {"Type", 1}, {"SizeMB", 30}, {"KB", "KB1"}};
    const Json shapes[] = {
        {{"LastChecked", "2026-12-13 08:15"}, {"Updates", Json::array({security, driver})}},
        {{"LastChecked", "2026-12-13 08:15"}, {"Updates", {{"value", Json::array({security, driver})}, {"Count", 2}}}},
    };
    for (const auto& shape : shapes) {
        const auto result = parse_windows_update_output(shape.dump(), false);
        EXPECT_EQ(result.last_checked, "2026-12-13 08:15");
        EXPECT_FALSE(result.online);
        ASSERT_EQ(result.windows.size(), 1u);
        EXPECT_EQ(result.windows[0].kb, "KB1");
        ASSERT_EQ(result.drivers.size(), 1u);
        EXPECT_EQ(result.drivers[0].size, "1.5 MB");
    }
    // The driver stands here as a bare object, without an array around it, and must still give one
    // item. A null LastChecked reads as an empty string.
    const auto single = parse_windows_update_output(R"({"LastChecked":null,"Updates":)" + driver.dump() + "}", true);
    EXPECT_TRUE(single.online);
    EXPECT_EQ(single.last_checked, "");
    EXPECT_EQ(single.drivers.size(), 1u);
    EXPECT_TRUE(parse_windows_update_output(R"({"LastChecked":""})", false).windows.empty());
    EXPECT_THROW(parse_windows_update_output("WARNING: not JSON", false), ScanError);
}

}  // namespace
}  // namespace pexlo::update
