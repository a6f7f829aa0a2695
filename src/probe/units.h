// The number formats the collectors print, one helper each.
#pragma once

#include <cstdint>
#include <string>

namespace pexlo::probe {

inline constexpr double BYTES_PER_GIB = 1073741824.0;
inline constexpr double BYTES_PER_MIB = 1048576.0;

// "16 GB": bytes in GiB, rounded to a whole number.
std::string gib_rounded(std::uint64_t bytes);
// "16 GB": bytes in GiB, truncated.
std::string gib_truncated(std::uint64_t bytes);
// "1.25 GB": bytes in GiB with two decimals.
std::string gib_two_decimals(std::uint64_t bytes);
// Video memory: "8.0 GB" from 1 GiB up, else "512 MB".
std::string video_memory(std::uint64_t bytes);
// "1,234,567".
std::string with_thousands(std::uint64_t value);
// A percentage as the facility gives it: "87" for a whole number, else its shortest decimal "87.5".
std::string plain_number(double value);
// Bytes as gigabytes with one decimal, without unit: "16.0".
std::string gigabytes(std::uint64_t bytes);
// A figure with one decimal: "79.9".
std::string one_decimal(double value);

}  // namespace pexlo::probe
