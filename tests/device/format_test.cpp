/*
 * Pins the text helpers behind the device report by comparing results with fixed strings: sizes,
 * durations, memory types, doubled model names and placeholder identifiers. The helpers get
 * literal values, so no machine data or shared state is involved.
 */
#include "device/format.h"

#include <gtest/gtest.h>

#include "probe/identifiers.h"

namespace pexlo::device {
namespace {

TEST(DeviceFormat, SizeText) {
    // The step to terabytes comes at 1000 GB, but the division is still by 1024: 1000 / 1024 =
    // 0.977, which prints as "1.0 TB".
    const std::vector<std::tuple<std::optional<double>, int, std::string>> cases = {
        {std::nullopt, 1, "Unknown"},
        {0.0, 1, "Unknown"},
        {17179869184.0, 1, "16 GB"},       // a trailing ".0 GB" is dropped
        {16965120819.0, 1, "15.8 GB"},
        {17179869184.0, 0, "16 GB"},
        {2000398934016.0, 1, "1.8 TB"},    // 1863 GB: from 1000 GB on, terabytes
        {2199023255552.0, 1, "2.0 TB"},    // ".0 TB" stays
        {1072668082176.0, 1, "999 GB"},
        {1073741824000.0, 1, "1.0 TB"},  // exactly 1000 GB is already terabytes
    };
    for (const auto& [bytes, decimals, expected] : cases) {
        EXPECT_EQ(fmt_size(bytes, decimals), expected) << (bytes ? *bytes : -1);
    }
}

TEST(DeviceFormat, FirstObjectOfAPowerShellValue) {
    // A list can arrive wrapped in an object, so first_of has to look inside "value" before it
    // takes the first entry.
    const auto wrapped = Json::parse(R"({"value":[{"Name":"A"},{"Name":"B"}],"Count":2})");
    EXPECT_EQ(first_of(Json::array()), Json::object());
    EXPECT_EQ(first_of(wrapped)["Name"], "A");
}

TEST(DeviceFormat, MemoryTypes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {20, "DDR"},    {21, "DDR2"},   {24, "DDR3"},   {26, "DDR4"}, {27, "LPDDR"}, {28, "LPDDR2"},
        {29, "LPDDR3"}, {30, "LPDDR4"}, {34, "DDR5"}, {35, "LPDDR5"}, {0, ""},      {25, ""}};
    for (const auto& [code, type] : cases) EXPECT_EQ(smbios_memory_type(code), type) << code;
}

TEST(DeviceFormat, DoubledNamesCollapse) {
    EXPECT_EQ(collapse_doubled_name("X15_X15"), "X15");
    EXPECT_EQ(collapse_doubled_name(" PX15_PX15 Gen 2 "), "PX15 Gen 2");
    EXPECT_EQ(collapse_doubled_name("PX15_PX16"), "PX15_PX16");
    EXPECT_EQ(collapse_doubled_name("APX15_PX15"), "APX15_PX15");  // not word-bounded at the start
    EXPECT_EQ(collapse_doubled_name(""), "");
}

TEST(DeviceFormat, Durations) {
    EXPECT_EQ(duration_text(0), "0h 0m");
    // 2579 seconds are 42 minutes and 59 seconds: the rest is cut, not rounded up to 43.
    EXPECT_EQ(duration_text(42 * 60 + 59), "0h 42m");
    EXPECT_EQ(duration_text(2 * 86400 + 3 * 3600 + 15 * 60), "2d 3h 15m");
    EXPECT_EQ(shortest_number(1280.0 / 1024), "1.25");
    EXPECT_EQ(shortest_number(8192.0 / 1024), "8");
}

TEST(DeviceIdentifiers, CleanAndFirstIdentifier) {
    using probe::clean_id;
    using probe::first_id;
    EXPECT_EQ(clean_id("  VQ-0042 "), "VQ-0042");
    EXPECT_EQ(clean_id(nullptr), "");
    // Outer spaces and letter case do not hide a placeholder: the all-F UUID is refused in lower
    // case here and in upper case below.
    for (const char* placeholder :
         {"To Be Filled By O.E.M.", "Default string", "00000000-0000-0000-0000-000000000000",
          "03000200-0400-0500-0006-000700080009", "ffffffff-ffff-ffff-ffff-ffffffffffff", " not available ", "0"})
        EXPECT_EQ(clean_id(placeholder), "") << placeholder;
    // The UUID and the null are skipped, and the number 4711 comes back as text before VQ9 is
    // reached.
    EXPECT_EQ(first_id({"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", nullptr, 4711, "VQ9"}), "4711");
    EXPECT_EQ(first_id({"Default string", "System Serial Number"}), "");
    // Adding or removing a placeholder in either table changes this sum, so the number has to
    // follow.
    EXPECT_EQ(probe::PLACEHOLDER_IDS.size() + probe::PLACEHOLDER_UUIDS.size(), 31u);
}

}  // namespace
}  // namespace pexlo::device
