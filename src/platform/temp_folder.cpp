/*
 * Ties a scratch folder to an object's lifetime: the constructor creates it under a random name
 * and the destructor deletes it with its contents.
 */
#include "platform/temp_folder.h"

#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#include "platform/backend_files.h"

namespace pexlo::platform {
namespace {

// 128 bits from the operating system's random source, as hex.
std::string random_name_part() {
    // Four 32-bit draws give 32 hex digits, lowest four bits first: 0x1234abcd is written
    // dcba4321.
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
    path_ = backend::create_private_folder(parent, stem);
}

PrivateTempFolder::~PrivateTempFolder() {
    std::error_code ignored;
    // The error_code overload reports file errors without throwing, because an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace pexlo::platform
