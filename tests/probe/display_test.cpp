/*
 * Checks how JSON values become display text and how fields are read from records whose shape is
 * not certain. float_text fixes the spelling of floating-point numbers, display_text covers every
 * kind of value, and the field readers give a fallback or an empty container instead of failing.
 */
#include "probe/display.h"

#include <gtest/gtest.h>

namespace pexlo::probe {
namespace {

TEST(DisplayTest, FloatsInShortestRoundTripForm) {
    // Plain notation holds from 0.0001 up to below 1e16; outside that range an exponent of at
    // least two digits is used. 0.1 + 0.2 needs all 17 digits, because a shorter text would read
    // back as a different double.
    const std::vector<std::pair<double, const char*>> cases = {
        {12.0, "12.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {12.5, "12.5"},
        {-3.25, "-3.25"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.25e-7, "1.25e-07"},
        {1e100, "1e+100"},
        {123456.789, "123456.789"},
        {0.1 + 0.2, "0.30000000000000004"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(float_text(value), text) << text;
    EXPECT_EQ(float_text(std::nan("")), "nan");
    EXPECT_EQ(float_text(-INFINITY), "-inf");
}

TEST(DisplayTest, DisplayTextOfEveryKind) {
    EXPECT_EQ(display_text("as is <b>"), "as is <b>");
    EXPECT_EQ(display_text(42), "42");
    EXPECT_EQ(display_text(-7), "-7");
    EXPECT_EQ(display_text(18446744073709551615u), "18446744073709551615");
    EXPECT_EQ(display_text(61.0), "61.0");
    EXPECT_EQ(display_text(true), "True");
    EXPECT_EQ(display_text(false), "False");
    EXPECT_EQ(display_text(nullptr), "None");
    EXPECT_EQ(display_text(Json::array({"a", 1, 2.0, nullptr, true})), "['a', 1, 2.0, None, True]");
    // Text at the top level is shown as it is, but inside a list or map it is quoted and escaped:
    // the one backslash becomes two and the line break becomes \n.
    EXPECT_EQ(display_text(Json{{"k", "it\\s\n"}, {"n", Json::array()}}), "{'k': 'it\\\\s\\n', 'n': []}");
}

TEST(DisplayTest, FieldReadsWithFallbacks) {
    const Json record = {{"text", "x"}, {"null", nullptr}, {"list", {1}}, {"map", {{"a", 1}}}};
    EXPECT_EQ(field_text(record, "text"), "x");
    // A key that is present with null reads as "None"; the fallback is for a missing key or a
    // value that is no map.
    EXPECT_EQ(field_text(record, "null"), "None");
    EXPECT_EQ(field_text(record, "missing"), "N/A");
    EXPECT_EQ(field_text(record, "missing", ""), "");
    EXPECT_EQ(field_text(Json("not a map"), "text"), "N/A");
    EXPECT_EQ(list_field(record, "list").size(), 1u);
    // A field of the wrong kind gives an empty container of the kind asked for, so a caller can
    // loop over it without checking.
    EXPECT_TRUE(list_field(record, "map").is_array());
    EXPECT_TRUE(map_field(record, "list").is_object());
    EXPECT_TRUE(map_field(nullptr, "x").empty());
    EXPECT_TRUE(non_empty(record));
    EXPECT_FALSE(non_empty(Json::object()));
    EXPECT_FALSE(non_empty(Json("text")));
}

}  // namespace
}  // namespace pexlo::probe
