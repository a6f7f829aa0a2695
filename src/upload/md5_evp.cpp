// MD5 through OpenSSL's EVP interface, read in chunks so a large report is never held in memory.
#include <array>
#include <memory>

#include <openssl/evp.h>

#include "upload/transfer.h"

namespace pexlo::upload {

// The unique_ptr frees the context on the throwing paths too.
std::string md5_hex(std::istream& data) {
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("cannot start an MD5 digest");
    }
    // clear must come first, because seekg does nothing while failbit is set.
    data.clear();
    data.seekg(0);
    std::array<char, 64 * 1024> buffer{};
    // The last read normally falls short and sets failbit, yet its bytes still count, hence
    // gcount: 150000 bytes arrive as 65536, 65536 and 18928.
    while (data) {
        data.read(buffer.data(), buffer.size());
        const auto got = data.gcount();
        if (got > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got)) != 1) {
            throw std::runtime_error("cannot compute the MD5 digest");
        }
    }
    // eofbit and failbit mark the normal end here, so badbit alone tells of a read error.
    if (data.bad()) throw std::runtime_error("cannot read the report for its MD5 digest");
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) {
        throw std::runtime_error("cannot finish the MD5 digest");
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 becomes "a7".
        hex += HEX[digest[i] >> 4];
        hex += HEX[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace pexlo::upload
