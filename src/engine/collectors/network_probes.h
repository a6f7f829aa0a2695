// The two public probe targets of the network collector. Both are settings: the environment variables
// PEXLO_PROBE_HOST and PEXLO_PROBE_ADDRESS override the defaults. A value that is not a plain host name
// (or IPv4 address) is ignored, so nothing that reaches nslookup or ping can read as an option.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::engine {

inline constexpr std::string_view DEFAULT_PUBLIC_TEST_HOST = "www.google.com";
inline constexpr std::string_view DEFAULT_PUBLIC_TEST_ADDRESS = "8.8.8.8";
inline constexpr std::string_view PUBLIC_TEST_HOST_VARIABLE = "PEXLO_PROBE_HOST";
inline constexpr std::string_view PUBLIC_TEST_ADDRESS_VARIABLE = "PEXLO_PROBE_ADDRESS";

// The host name nslookup resolves.
std::string public_test_host();
// The IPv4 address ping addresses.
std::string public_test_address();

// Letters, digits, "-" and "." in labels of 1 to 63 characters, none starting or ending with "-".
bool is_plain_host_name(std::string_view text);
// Four decimal numbers from 0 to 255 joined by ".".
bool is_ipv4_address(std::string_view text);

}  // namespace pexlo::engine
