// Text at the Win32 boundary: UTF-8 in the core, UTF-16 in the API, code pages in child output.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace pexlo::platform::windows {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// Bytes in the given code page (CP_ACP, CP_OEMCP, ...) as UTF-8. Strict: bytes the code page does not
// define make the result nullopt; otherwise they are replaced.
std::optional<std::string> decode_code_page(std::string_view bytes, UINT code_page, DecodeErrors errors);

// A child's output as UTF-8, by the request's decoding option, with Windows' own code pages.
std::optional<std::string> decode_output(std::string_view bytes, Decoding decoding, DecodeErrors errors);

// "0x80041010": the form in which failures of COM calls are reported (lower-case digits).
std::string hresult_text(HRESULT hr);

// The system's message for a Win32 error code, e.g. "The system cannot find the file specified." (with
// the code appended), for error texts that say why a call failed.
std::string win32_error_text(DWORD code);

}  // namespace pexlo::platform::windows
