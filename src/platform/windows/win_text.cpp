/*
 * Converts text between the program's UTF-8 and the UTF-16 or code-page bytes of Windows, and puts
 * Win32 and COM error codes into words. For a child's output, decode_output picks the code page,
 * decode_code_page turns the bytes into UTF-16 with it, and narrow brings that back to UTF-8;
 * valid or declared UTF-8 skips this detour. No state is kept between calls.
 */
#include "platform/windows/win_text.h"

#include <cstdio>

#include "platform/text_decoding.h"

namespace pexlo::platform::windows {

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. Because the size is passed explicitly, the count includes no
    // terminator: the two bytes of "é" give a length of 1.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), length);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    // The last two arguments must stay null, since the API rejects a default character for
    // CP_UTF8.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

std::optional<std::string> decode_code_page(std::string_view bytes, UINT code_page, DecodeErrors errors) {
    if (bytes.empty()) return std::string();
    // A machine set to UTF-8 as its ANSI or OEM code page: use the exact UTF-8 rules of the core.
    const UINT actual = code_page == CP_ACP ? ::GetACP() : code_page == CP_OEMCP ? ::GetOEMCP() : code_page;
    if (actual == CP_UTF8) return decode_utf8(bytes, errors);
    const DWORD flags = errors == DecodeErrors::Strict ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(bytes.size());
    const int length = ::MultiByteToWideChar(actual, flags, bytes.data(), size, nullptr, 0);
    // Under Strict, a zero length means that a byte is undefined in the code page or that the
    // conversion itself failed; both give nullopt.
    if (length <= 0) {
        if (errors == DecodeErrors::Strict) return std::nullopt;
        return decode_windows_1252(bytes, DecodeErrors::Replace);  // code page not installed
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(actual, flags, bytes.data(), size, wide.data(), length);
    return narrow(wide);
}

std::optional<std::string> decode_output(std::string_view bytes, Decoding decoding, DecodeErrors errors) {
    switch (decoding) {
        case Decoding::Utf8:
            return decode_utf8(bytes, errors);
        case Decoding::Utf8ElseAnsi:
            // UTF-8 is tested first because a single-byte code page accepts nearly any bytes and
            // would turn "é" into two wrong characters.
            if (is_valid_utf8(bytes)) return std::string(bytes);
            return decode_code_page(bytes, CP_ACP, errors);
        case Decoding::Utf8ElseOem:
            if (is_valid_utf8(bytes)) return std::string(bytes);
            return decode_code_page(bytes, CP_OEMCP, errors);
        case Decoding::ConsoleOem:
            return decode_code_page(bytes, CP_OEMCP, errors);
        case Decoding::SystemDefault:
            break;
    }
    return decode_code_page(bytes, CP_ACP, errors);
}

std::string hresult_text(HRESULT hr) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08lx", static_cast<unsigned long>(hr));
    return buffer;
}

std::string win32_error_text(DWORD code) {
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of its own buffer in message, hence the
    // cast and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they are,
    // since no arguments are supplied for them.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text;
    if (length > 0 && message != nullptr) {
        text = narrow(std::wstring_view(message, length));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    if (message != nullptr) ::LocalFree(message);
    if (text.empty()) text = "Windows error";
    return text + " (error " + std::to_string(code) + ")";
}

}  // namespace pexlo::platform::windows
