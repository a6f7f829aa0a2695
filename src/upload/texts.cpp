/*
 * Decides whether a loosely typed value counts as set, cuts text without splitting a character and
 * blots out secrets. The functions share no state, and none changes its caller's text.
 */
#include "upload/texts.h"

#include "platform/text_decoding.h"

namespace pexlo::upload {

bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<long long>() != 0;
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

std::string first_chars(std::string_view text, std::size_t n) {
    const std::string valid =
        platform::decode_utf8(text, platform::DecodeErrors::Replace).value_or(std::string());
    std::size_t count = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // A code point starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(valid[i]) & 0xC0) != 0x80) {
            // Reaching the start of character n + 1 ends the cut here, so a multi-byte character
            // is kept whole or left out.
            if (count == n) return valid.substr(0, i);
            ++count;
        }
    }
    return valid;
}

std::string redact(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        if (secret.empty()) continue;
        // The search resumes behind the three stars; a secret of "*" would otherwise match its own
        // replacement forever.
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3)) {
            text.replace(at, secret.size(), "***");
        }
    }
    return text;
}

}  // namespace pexlo::upload
