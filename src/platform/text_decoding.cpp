/*
 * Turns raw bytes into UTF-8 text, with one length check deciding everywhere what counts as valid
 * UTF-8. The portable entry point first picks a decoder for the whole buffer: the two fallback
 * modes scan it for validity, and a single bad sequence sends all of it to a single-byte decoding.
 * The decoders then walk the bytes once, copying valid sequences or re-encoding code points, and
 * the error mode decides whether a bad byte ends the walk or is replaced. No state is kept between
 * calls, so a sequence split across two buffers is invalid in both.
 */
#include "platform/text_decoding.h"

#include <array>
#include <cstdint>

namespace pexlo::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when it is invalid.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // comparisons below.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    const std::uint8_t lead = byte(i);
    const std::size_t left = bytes.size() - i;
    const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
    if (lead < 0x80) return 1;
    // Leads 0xC0 and 0xC1 are left out because they could only encode values below 0x80, which
    // must take one byte.
    if (lead >= 0xC2 && lead <= 0xDF) return left >= 2 && continuation(i + 1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The length test comes first so that a sequence cut off at the end is never read past the
        // view.
        if (left < 3 || !continuation(i + 1) || !continuation(i + 2)) return 0;
        const std::uint8_t second = byte(i + 1);
        if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
        if (lead == 0xED && second > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3)) return 0;
        const std::uint8_t second = byte(i + 1);
        if (lead == 0xF0 && second < 0x90) return 0;  // overlong
        if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Handles values up to 0xFFFF, enough for the table and single bytes; 0x20AC becomes E2 82 AC.
void append_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Windows-1252 bytes 0x80..0x9F; 0 marks the undefined ones.
constexpr std::array<std::uint16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto n = utf8_sequence_length(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::optional<std::string> decode_utf8(std::string_view bytes, DecodeErrors errors) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto n = utf8_sequence_length(bytes, i);
        if (n == 0) {
            if (errors == DecodeErrors::Strict) return std::nullopt;
            out.append(kReplacement);
            // Skipping just one byte lets decoding resume at the next valid character: E2 82 41
            // gives two replacements, then "A".
            ++i;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

std::optional<std::string> decode_windows_1252(std::string_view bytes, DecodeErrors errors) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x80) {
            out.push_back(c);
        } else if (b < 0xA0) {
            const std::uint16_t cp = kCp1252High[b - 0x80];
            if (cp == 0) {
                if (errors == DecodeErrors::Strict) return std::nullopt;
                out.append(kReplacement);
            } else {
                append_code_point(out, cp);
            }
        } else {
            // From 0xA0 up the byte equals its code point, so 0xE9 becomes C3 A9.
            append_code_point(out, b);
        }
    }
    return out;
}

std::optional<std::string> decode_portable(std::string_view bytes, Decoding decoding, DecodeErrors errors) {
    if (decoding == Decoding::Utf8ElseAnsi && !is_valid_utf8(bytes))
        return decode_windows_1252(bytes, errors);
    if (decoding == Decoding::Utf8ElseOem && !is_valid_utf8(bytes)) {
        // No OEM code page here: Latin-1, where every byte is a character.
        std::string out;
        // Without the unsigned cast a signed 0xE9 would widen to 0xFFFFFFE9. The error mode plays
        // no part here, since no byte can fail.
        for (const char c : bytes) append_code_point(out, static_cast<unsigned char>(c));
        return out;
    }
    return decode_utf8(bytes, errors);
}

}  // namespace pexlo::platform
