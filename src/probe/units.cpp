/*
 * Formats byte counts and figures as short display texts; sizes are divided by 1024-based units
 * although the texts say GB and MB.
 */
#include "probe/units.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace pexlo::probe {

std::string gib_rounded(std::uint64_t bytes) {
    const double gib = static_cast<double>(bytes) / BYTES_PER_GIB;
    // A small partition (an EFI system partition of 512 MB) is not "0 GB".
    if (bytes > 0 && gib < 0.95) return fmt::format("{:.1f} GB", std::max(gib, 0.1));
    // Zero and sizes from 0.95 GiB up get here; 10 MiB has already left above as "0.1 GB".
    return fmt::format("{:.0f} GB", gib);
}

std::string gib_truncated(std::uint64_t bytes) {
    return fmt::format("{} GB", bytes / static_cast<std::uint64_t>(BYTES_PER_GIB));
}

std::string gib_two_decimals(std::uint64_t bytes) {
    return fmt::format("{:.2f} GB", static_cast<double>(bytes) / BYTES_PER_GIB);
}

std::string video_memory(std::uint64_t bytes) {
    const auto value = static_cast<double>(bytes);
    if (value >= BYTES_PER_GIB) return fmt::format("{:.1f} GB", value / BYTES_PER_GIB);
    // One byte less than 1 GiB still takes this path and rounds to "1024 MB".
    return fmt::format("{:.0f} MB", value / BYTES_PER_MIB);
}

std::string with_thousands(std::uint64_t value) {
    auto digits = std::to_string(value);
    // The position is signed so that short numbers end the loop at once: "12" starts at -1, while
    // "1234567" gets commas at 4 and then at 1.
    for (auto pos = static_cast<std::ptrdiff_t>(digits.size()) - 3; pos > 0; pos -= 3) {
        digits.insert(static_cast<std::size_t>(pos), 1, ',');
    }
    return digits;
}

std::string plain_number(double value) {
    // The 1e15 bound keeps the cast within long long; NaN and infinity go to fmt below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return fmt::format("{}", static_cast<long long>(value));
    }
    return fmt::format("{}", value);
}

std::string gigabytes(std::uint64_t bytes) {
    return fmt::format("{:.1f}", static_cast<double>(bytes) / BYTES_PER_GIB);
}

std::string one_decimal(double value) {
    return fmt::format("{:.1f}", value);
}

}  // namespace pexlo::probe
