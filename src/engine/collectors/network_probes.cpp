/*
 * Chooses the host name and IPv4 address that the network checks probe, each from an environment
 * variable or its built-in default. Both getters hand their own validator to one helper, which
 * runs it only on a non-empty override. The variables are read again at each call.
 */
#include "engine/collectors/network_probes.h"

#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::engine {

using namespace probe;
namespace {

std::string setting(std::string_view variable, std::string_view fallback, bool (*valid)(std::string_view)) {
    const auto value = platform::host().env(variable);
    // Unset and empty both fall back silently; only a rejected value is reported.
    if (!value || value->empty()) return std::string(fallback);
    if (valid(*value)) return *value;
    platform::say(std::string(variable) + " is not usable (\"" + *value + "\"); probing " +
                  std::string(fallback) + " instead");
    return std::string(fallback);
}

}  // namespace

std::string public_test_host() {
    return setting(PUBLIC_TEST_HOST_VARIABLE, DEFAULT_PUBLIC_TEST_HOST, is_plain_host_name);
}

std::string public_test_address() {
    return setting(PUBLIC_TEST_ADDRESS_VARIABLE, DEFAULT_PUBLIC_TEST_ADDRESS, is_ipv4_address);
}

bool is_plain_host_name(std::string_view text) {
    if (text.empty() || text.size() > 253) return false;
    std::size_t label_length = 0;
    char previous = '.';
    for (const char c : text) {
        if (c == '.') {
            // A dot closes a label, so ".a", "a..b" and "a-.b" fail here.
            if (label_length == 0 || previous == '-') return false;
            label_length = 0;
        } else if (is_ascii_letter(c) || is_ascii_digit(c) || c == '-') {
            if (c == '-' && label_length == 0) return false;
            if (++label_length > 63) return false;
        } else {
            return false;
        }
        previous = c;
    }
    // The last label has no dot to close it, so it is checked here, which also rejects a trailing
    // dot.
    return label_length > 0 && previous != '-';
}

bool is_ipv4_address(std::string_view text) {
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        // Reads up to four digits, so "1234" is seen as too long while the value cannot overflow.
        while (pos < text.size() && is_ascii_digit(text[pos]) && digits < 4) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        // A lone "0" passes, but "08" does not.
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[pos - digits] == '0'))
            return false;
        ++parts;
        if (pos == text.size()) return parts == 4;
        if (text[pos] != '.' || parts == 4) return false;
        ++pos;
    }
}

}  // namespace pexlo::engine
