/*
 * Pins how loosely typed JSON values become numbers and texts, and how byte counts become gigabyte
 * labels. The conversion tests pass one value through several sibling functions side by side, so
 * the rows show where these disagree. Refused input comes back as an empty optional, while the
 * field readers give an empty text, a caller's fallback or a JSON null. The tests share no state
 * and can run in any order.
 */
#include "probe/values.h"

#include "probe/units.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace pexlo::probe {
namespace {

// Each row lists what the signed, unsigned and truncating readers make of one value. Truncation
// goes toward zero, so -2.9 gives -2 and not -3. 18446744073709551615 is the largest 64-bit
// unsigned value, so only the unsigned reader takes it; a larger text is refused by all three
// instead of wrapping.
TEST(ValuesTest, WholeNumbersFromEveryShapeARecordHolds) {
    const struct {
        Json value;
        std::optional<std::int64_t> integer;
        std::optional<std::uint64_t> whole_unsigned;
        std::optional<std::int64_t> truncated;
    } cases[] = {
        {42, 42, 42u, 42},
        {-7, -7, std::nullopt, -7},
        {16.0, 16, 16u, 16},
        {2.9, std::nullopt, std::nullopt, 2},
        {-2.9, std::nullopt, std::nullopt, -2},
        {" 17179869184 ", 17179869184, 17179869184u, 17179869184},  // WMI's 64-bit figures are texts
        {"+9", 9, 9u, 9},
        {"-3", -3, std::nullopt, -3},
        {"1.5", std::nullopt, std::nullopt, std::nullopt},  // truncation is for floats, not texts
        {"+-5", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"12 GB", std::nullopt, std::nullopt, std::nullopt},
        {18446744073709551615u, std::nullopt, 18446744073709551615u, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt, std::nullopt},
        {1e30, std::nullopt, std::nullopt, std::nullopt},
        {true, std::nullopt, std::nullopt, std::nullopt},
        {nullptr, std::nullopt, std::nullopt, std::nullopt},
        {Json::array({1}), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(integer_of(c.value), c.integer) << c.value.dump();
        EXPECT_EQ(unsigned_of(c.value), c.whole_unsigned) << c.value.dump();
        EXPECT_EQ(truncated_integer_of(c.value), c.truncated) << c.value.dump();
    }
}

// A text that overflows a double, such as "1e999", counts as no number, just like "inf" and "nan",
// so callers never get an infinity from these texts.
TEST(ValuesTest, NumbersAreFiniteFiguresFromNumbersOrTexts) {
    EXPECT_EQ(number_of(3), 3.0);
    EXPECT_EQ(number_of(2.5), 2.5);
    EXPECT_EQ(number_of(" 1000000000 "), 1e9);
    EXPECT_EQ(number_of("+4.5"), 4.5);
    EXPECT_EQ(number_of("inf"), std::nullopt);
    EXPECT_EQ(number_of("nan"), std::nullopt);
    EXPECT_EQ(number_of("1e999"), std::nullopt);
    EXPECT_EQ(number_of("fast"), std::nullopt);
    EXPECT_EQ(number_of(nullptr), std::nullopt);
    EXPECT_EQ(number_of(false), std::nullopt);
}

// The three forms part ways on null and booleans: null is "null" as JSON but empty in the other
// two, and only value_text capitalizes true. In the last row the byte 0xFF is not valid UTF-8, and
// every form shows the replacement character EF BF BD in its place.
TEST(ValuesTest, TextFormsOfAValue) {
    const struct {
        Json value;
        const char* json;
        const char* text;
        const char* value_text;
    } cases[] = {
        {"VQ 42", "VQ 42", "VQ 42", "VQ 42"},
        {nullptr, "null", "", ""},
        {true, "true", "true", "True"},
        {12, "12", "12", "12"},
        {12.5, "12.5", "12.5", "12.5"},
        {Json::array({"a", 1}), R"(["a",1])", R"(["a",1])", R"(["a",1])"},
        {Json::array({"\xff"}), "[\"\xEF\xBF\xBD\"]", "[\"\xEF\xBF\xBD\"]", "[\"\xEF\xBF\xBD\"]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_text(c.value), c.json);
        EXPECT_EQ(text_of(c.value), c.text);
        EXPECT_EQ(value_text(c.value), c.value_text);
    }
}

TEST(ValuesTest, FieldReadsWithFallbacks) {
    const Json record = {{"name", " VQ "}, {"blank", "  "}, {"null", nullptr}, {"on", true}, {"n", 7}};
    EXPECT_EQ(record_text(record, "name"), " VQ ");
    EXPECT_EQ(record_text(record, "on"), "True");
    EXPECT_EQ(record_text(record, "missing"), "");
    EXPECT_EQ(record_text(Json("no map"), "name"), "");
    EXPECT_EQ(record_text_or(record, "null", "N/A"), "N/A");
    // A blank text counts as present here and keeps its spaces; text_or below trims first, so the
    // same field falls back to "N/A".
    EXPECT_EQ(record_text_or(record, "blank", "N/A"), "  ");
    EXPECT_EQ(text_or(record, "name", "N/A"), "VQ");
    EXPECT_EQ(text_or(record, "blank", "N/A"), "N/A");
    EXPECT_EQ(text_or(record, "n", "N/A"), "7");
    EXPECT_EQ(text_or(Json::array(), "name", "N/A"), "N/A");
    EXPECT_EQ(field_or_null(record, "n"), 7);
    EXPECT_TRUE(field_or_null(record, "missing").is_null());
}

}  // namespace
}  // namespace pexlo::probe

namespace pexlo::probe {
namespace {

// Sizes as the reports round them: whole gigabytes, but a small partition is never "0 GB".
TEST(UnitsTest, GigabytesRounded) {
    // 502565273600 / 1073741824 is about 468.05, hence "468 GB". 1048576 bytes are about 0.001 GB
    // and are lifted to "0.1 GB"; only zero bytes print as "0 GB".
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 GB"},                       // a card reader without media
        {536870912, "0.5 GB"},             // an EFI system partition
        {1048576, "0.1 GB"},               // tiny, still not zero
        {1073741824, "1 GB"},
        {502565273600, "468 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(gib_rounded(bytes), text) << bytes;
}

}  // namespace
}  // namespace pexlo::probe
