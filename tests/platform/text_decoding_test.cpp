/*
 * Checks UTF-8 validation and the decoding of UTF-8, Windows-1252 and mixed command output, in
 * strict and replacing mode.
 */
#include "platform/text_decoding.h"

#include <gtest/gtest.h>

namespace pexlo::platform {
namespace {

TEST(TextDecoding, Utf8ValidationRejectsMalformedSequences) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    // The malformed cases are a cut-off sequence, an overlong form, a surrogate (U+D800), a value
    // above U+10FFFF and a lone Latin-1 byte.
    for (const auto& c : {Case{"plain", true}, Case{"caf\xC3\xA9", true}, Case{"\xF0\x9F\x93\x81", true},
                          Case{"\xC3", false}, Case{"\xC0\xAF", false}, Case{"\xED\xA0\x80", false},
                          Case{"\xF4\x90\x80\x80", false}, Case{"caf\xE9", false}}) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(TextDecoding, ReplacementAndStrictModes) {
    // The literal is split because b is a hex digit and would otherwise join the \xFF escape.
    EXPECT_EQ(decode_utf8("a\xFF"
                          "b",
                          DecodeErrors::Replace),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(decode_utf8("a\xFF", DecodeErrors::Strict), std::nullopt);
    // Windows-1252 assigns no character to 0x81, so it is replaced here and fails in strict mode.
    EXPECT_EQ(decode_windows_1252("\x80 \xE9 \x81", DecodeErrors::Replace), "€ é \xEF\xBF\xBD");
    EXPECT_EQ(decode_windows_1252("\x81", DecodeErrors::Strict), std::nullopt);
}

TEST(TextDecoding, Utf8ElseAnsiPicksByValidity) {
    EXPECT_EQ(decode_portable("Stärke", Decoding::Utf8ElseAnsi, DecodeErrors::Replace), "Stärke");
    EXPECT_EQ(decode_portable("St\xE4rke", Decoding::Utf8ElseAnsi, DecodeErrors::Replace), "Stärke");
    // ConsoleOem gets no ANSI fallback here, so the byte E4 becomes the replacement character.
    EXPECT_EQ(decode_portable("St\xE4rke", Decoding::ConsoleOem, DecodeErrors::Replace), "St\xEF\xBF\xBDrke");
}

}  // namespace
}  // namespace pexlo::platform
