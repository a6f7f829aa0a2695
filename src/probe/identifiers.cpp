/*
 * Filters candidate identifiers by comparing each one's trimmed, upper-cased text with the
 * placeholder lists. clean_id checks both lists and signals a rejection with an empty string,
 * which first_id relies on to move to the next candidate. first_real checks PLACEHOLDER_IDS alone.
 */
#include "probe/identifiers.h"

#include <algorithm>

#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::probe {

const std::vector<std::string_view> PLACEHOLDER_IDS = {
    "O.E.M.",
    "SYSTEM SKU",
    "NOT AVAILABLE",
    "NOT SPECIFIED",
    "DEFAULT STRING",
    "NOT APPLICABLE",
    "SYSTEM VERSION",
    "SYSTEM MANUFACTURER",
    "SYSTEM PRODUCT NAME",
    "SYSTEM SERIAL NUMBER",
    "CHASSIS SERIAL NUMBER",
    "TO BE FILLED BY O.E.M",
    "TO BE FILLED BY O.E.M.",
    "BASE BOARD SERIAL NUMBER",
    "",
    "0",
    "NA",
    "OEM",
    "SKU",
    "NONE",
    "DEFAULT",
    "INVALID",
    "UNKNOWN",
    "123456789",
    "0123456789",
    "XXXXXXXXXX",
    "DEFAULT_STRING",
    "N/A",
};

const std::vector<std::string_view> PLACEHOLDER_UUIDS = {
    "00000000-0000-0000-0000-000000000000",
    "03000200-0400-0500-0006-000700080009",
    "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
};

std::string clean_id(const Json& candidate) {
    auto text = trim(text_of(candidate));
    const auto upper_case = upper(text);
    const auto is_one_of = [&](const std::vector<std::string_view>& set) {
        // The whole text has to match, so "Default string" is rejected but "Default string 7" is
        // kept.
        return std::find(set.begin(), set.end(), upper_case) != set.end();
    };
    if (is_one_of(PLACEHOLDER_IDS) || is_one_of(PLACEHOLDER_UUIDS)) return {};
    // Upper case serves the comparison only; the caller gets the original spelling.
    return text;
}

// Order is priority: the search stops at the first usable candidate, so callers put their
// preferred source first.
std::string first_id(const std::vector<Json>& candidates) {
    for (const auto& candidate : candidates) {
        auto text = clean_id(candidate);
        if (!text.empty()) return text;
    }
    return {};
}

std::string first_real(const std::vector<Json>& candidates) {
    for (const auto& candidate : candidates) {
        auto text = trim(text_of(candidate));
        const auto upper_case = upper(text);
        // A placeholder UUID passes here, unlike in first_id.
        if (std::find(PLACEHOLDER_IDS.begin(), PLACEHOLDER_IDS.end(), upper_case) == PLACEHOLDER_IDS.end())
            return text;
    }
    return {};
}

}  // namespace pexlo::probe
