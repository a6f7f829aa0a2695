/*
 * Pins down the text helpers: trimming, letter case, whole and decimal numbers, natural ordering
 * and base64. The number parsers return nothing for text that is not a number as a whole, so most
 * of their cases are tables of accepted and refused spellings.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace pexlo::platform {
namespace {

// Bytes outside ASCII must pass through untouched, as changing one byte of a UTF-8 sequence would
// break the character.
TEST(TextTest, TrimAndCaseTouchOnlyAscii) {
    EXPECT_EQ(trim(" \t\r\n\f\vVQ 42\r\n"), "VQ 42");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim_view("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // no-break space is not white space
    EXPECT_EQ(lower("Wi-Fi \xC3\x84 ADAPTER"), "wi-fi \xC3\x84 adapter");
    EXPECT_EQ(upper("To be filled by o.e.m. \xC3\xA4"), "TO BE FILLED BY O.E.M. \xC3\xA4");
}

// White space around the number is dropped, one sign is allowed, and the rest must be digits to
// the end. The last two rows sit on either side of the 64-bit limit.
TEST(TextTest, WholeNumbersFollowTheOneRule) {
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"42", 42},
        {" 250 ", 250},
        {"+9", 9},
        {"-3", -3},
        {"\t-0\n", 0},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"- 5", std::nullopt},
        {"1.5", std::nullopt},
        {"25x", std::nullopt},
        {"1,000", std::nullopt},
        {"0x10", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_integer<std::int64_t>(c.text), c.value) << c.text;
}

TEST(TextTest, OutOfRangeIsNoNumberUnlessTheCallerSaturates) {
    EXPECT_EQ(parse_integer<int>("2147483648"), std::nullopt);
    EXPECT_EQ(parse_integer<int>("2147483647"), 2147483647);
    EXPECT_EQ(parse_integer<std::uint64_t>("-1"), std::nullopt);
    EXPECT_EQ(parse_integer<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_integer<std::int64_t>("99999999999999999999", OutOfRange::Saturate), INT64_MAX);
    EXPECT_EQ(parse_integer<std::int64_t>(" -99999999999999999999 ", OutOfRange::Saturate), INT64_MIN);
    // Saturating only replaces a number that is too large or too small. Malformed text stays no
    // number.
    EXPECT_EQ(parse_integer<std::int64_t>("9x", OutOfRange::Saturate), std::nullopt);
}

TEST(TextTest, ParseNumber) {
    const std::vector<std::pair<const char*, std::optional<double>>> cases = {
        {"85.0", 85.0},        {" 12 ", 12.0},        {"-3", -3.0},         {"+4.5", 4.5},
        {".5", 0.5},           {"5.", 5.0},           {"1e3", 1000.0},      {"2E-1", 0.2},
        {"inf", INFINITY},     {"N/A", std::nullopt}, {"", std::nullopt},   {"12abc", std::nullopt},
        {"1,5", std::nullopt}, {".", std::nullopt},   {"1e", std::nullopt}, {"0x10", std::nullopt},
        {"- 1", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parse_number(text), value) << text;
    // NaN is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE(std::isnan(*parse_number("NaN")));
}

}  // namespace
}  // namespace pexlo::platform

namespace pexlo::platform {
namespace {

TEST(NaturalOrder, DigitRunsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // "05" and "5" have the same value, so neither is less than the other. Both directions are
    // checked, because a sort needs a consistent order.
    for (const auto& c : {Case{"hwmon9", "hwmon10", true}, Case{"hwmon10", "hwmon9", false},
                          Case{"temp2_input", "temp10_input", true}, Case{"port 05", "port 5", false},
                          Case{"port 5", "port 05", false}, Case{"card0", "card0-eDP-1", true},
                          Case{"a", "b", true}, Case{"", "a", true}, Case{"a", "", false}}) {
        EXPECT_EQ(natural_less(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

TEST(Base64, BytesWithPaddingAndBreaks) {
    // The length is given because the expected bytes start with a zero, where a plain C string
    // would end.
    EXPECT_EQ(decode_base64("AP///////wA="), std::string("\0\xff\xff\xff\xff\xff\xff\0", 8));
    EXPECT_EQ(decode_base64("U1NJ\nRDog"), "SSID: ");
    EXPECT_EQ(decode_base64(""), "");
}

}  // namespace
}  // namespace pexlo::platform
