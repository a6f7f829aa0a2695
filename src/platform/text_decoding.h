// Turning a child's output bytes into UTF-8 text, the same way on every platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace pexlo::platform {

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 stays as it is; each invalid byte becomes U+FFFD (Replace) or the result is nullopt (Strict).
std::optional<std::string> decode_utf8(std::string_view bytes, DecodeErrors errors);

// Windows-1252 to UTF-8; the five bytes that code page leaves undefined become U+FFFD or fail.
std::optional<std::string> decode_windows_1252(std::string_view bytes, DecodeErrors errors);

// Decoding for backends without code pages (Linux, macOS, replay): every code page is read as UTF-8,
// except the ANSI fallback of Utf8ElseAnsi, which is Windows-1252.
std::optional<std::string> decode_portable(std::string_view bytes, Decoding decoding, DecodeErrors errors);

}  // namespace pexlo::platform
