#include "platform/temp_folder.h"

#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cerrno>
#include <cstdlib>
#include <vector>
#endif

namespace pexlo::platform {
namespace {

// 128 bits from the operating system's random source, as hex.
std::string random_name_part() {
    std::random_device source;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (int word = 0; word < 4; ++word) {
        auto bits = static_cast<std::uint32_t>(source());
        for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) text.push_back(digits[bits & 0xFU]);
    }
    return text;
}

}  // namespace

PrivateTempFolder::PrivateTempFolder(std::string_view prefix, std::filesystem::path parent) {
    if (parent.empty()) parent = std::filesystem::temp_directory_path();
    const auto stem = std::string(prefix) + "-" + random_name_part();
#ifdef _WIN32
    // The per-user temporary folder is already private to the user; CreateDirectory fails on an existing
    // name, so a name somebody else took first is never reused.
    for (int attempt = 0; attempt < 16; ++attempt) {
        auto candidate = parent / (stem + "-" + std::to_string(attempt));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = std::move(candidate);
            return;
        }
        if (error)
            throw std::system_error(error, "cannot create a temporary folder in " + path_to_utf8(parent));
    }
    throw std::system_error(std::make_error_code(std::errc::file_exists),
                            "cannot create a temporary folder in " + path_to_utf8(parent));
#else
    // mkdtemp creates the folder exclusively with mode 0700.
    auto pattern = (parent / (stem + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a temporary folder in " + parent.string());
    }
    path_ = buffer.data();
#endif
}

PrivateTempFolder::~PrivateTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string path_to_utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pexlo::platform
