/*
 * Turns raw figures and names into the short texts shown for a device; the functions share no
 * state.
 */
#include "device/format.h"

#include <fmt/format.h>

#include <regex>

#include "probe/text.h"

namespace pexlo::device {

Json first_of(const Json& value) {
    auto list = as_list(value);
    return list.empty() ? Json::object() : std::move(list.front());
}

std::string fmt_size(std::optional<double> bytes, int decimals) {
    if (!bytes || *bytes == 0) return "Unknown";
    const double gb = *bytes / 1073741824.0;
    // The switch comes at 1000 but the divisor is 1024, so 1000 GB reads "1.0 TB" instead of a
    // four-digit GB figure.
    if (gb >= 1000) return fmt::format("{:.{}f} TB", gb / 1024, decimals);
    auto text = fmt::format("{:.{}f} GB", gb, decimals);
    // The five characters of ".0 GB" are cut and the unit is put back: "16.0 GB" becomes "16 GB".
    // TB values keep their decimal.
    if (text.ends_with(".0 GB")) text = text.substr(0, text.size() - 5) + " GB";
    return text;
}

std::string smbios_memory_type(std::int64_t code) {
    switch (code) {
        case 20: return "DDR";
        case 21: return "DDR2";
        case 24: return "DDR3";
        case 26: return "DDR4";
        case 27: return "LPDDR";
        case 28: return "LPDDR2";
        case 29: return "LPDDR3";
        case 30: return "LPDDR4";
        case 34: return "DDR5";
        case 35: return "LPDDR5";
        default: return {};
    }
}

std::string collapse_doubled_name(const std::string& name) {
    // Names are a few dozen characters; the back-reference needs a regular expression.
    static const std::regex doubled(R"(\b(\S+)_\1\b)");
    return probe::trim(std::regex_replace(name, doubled, "$1"));
}

std::string duration_text(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    // Each remainder feeds the next unit, and leftover seconds are dropped: 183900 gives 2 days, 3
    // hours and 5 minutes.
    const auto days = seconds / 86400;
    const auto hours = seconds % 86400 / 3600;
    const auto minutes = seconds % 3600 / 60;
    if (days > 0) return fmt::format("{}d {}h {}m", days, hours, minutes);
    return fmt::format("{}h {}m", hours, minutes);
}

std::string shortest_number(double value) {
    return fmt::format("{}", value);
}

}  // namespace pexlo::device
