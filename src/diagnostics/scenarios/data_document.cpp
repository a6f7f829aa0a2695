/*
 * Turns the recorded summary of a diagnostic into a scan document. scenario_document makes one
 * check of each non-blank result line, rated by result_outcome from its wording alone, and
 * collects labelled figures from the results and the printed text. The recommendations come last,
 * because their priority depends on whether a result was rated a warning.
 */
#include "diagnostics/scenarios/data_document.h"

#include <array>

#include "diagnostics/components/data_document.h"
#include "probe/text.h"

namespace pexlo::scenarios {

namespace scenario_data {

using probe::CheckOutcome;

// Matched as substrings of lowercased text, so entries must be lower case; the space in "high "
// keeps "highest" from matching. The array size must equal the number of entries, since a
// left-over empty one would match every text.
constexpr std::array<std::string_view, 26> PROBLEM_WORDS = {
    "error",    "fail",        "critical", "crash",    "panic",    "oops",       "taint",   "high ",    "slow",
    "degraded", "not respond", "stuck",    "hung",     "pending",  "disconnect", "missing", "problem",  "warning",
    "unsigned", "low ",        "overheat", "poor",     "weak",     "too many",   "unhealthy", "replace"};
constexpr std::array<std::string_view, 5> NONE_FOUND = {"no ", "every ", "not tainted", "none ", "nothing "};

// The first words of a result, for an id that stays when only figures change at its end.
std::string leading_words(std::string_view text, std::size_t count) {
    const auto words = probe::split_words(text);
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < words.size() && i < count; ++i) kept.emplace_back(words[i]);
    return probe::join(kept, " ");
}

// Strips the whole run of stops and spaces at the end: "87.5%. " becomes "87.5%", and the inner
// point stays.
std::string without_final_stop(std::string text) {
    while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace scenario_data

using namespace scenario_data;

CheckOutcome result_outcome(std::string_view result) {
    const auto text = probe::lower(probe::trim_view(result));
    // Has to come first, because the reason for a skipped check often holds a word such as
    // "error".
    if (text.starts_with("not checked")) return CheckOutcome::NotChecked;
    // Comes before the problem words, which would otherwise turn "No problematic devices
    // detected." into a warning through "problem".
    for (const auto none : NONE_FOUND)
        if (text.starts_with(none) || (none == "not tainted" && text.find(none) != std::string::npos)) return CheckOutcome::Ok;
    for (const auto word : PROBLEM_WORDS)
        if (text.find(word) != std::string::npos) return CheckOutcome::Warning;
    return CheckOutcome::Ok;
}

probe::ScanDocument scenario_document(std::string_view key, std::string_view title, const std::vector<std::string>& results,
                                      const std::vector<std::string>& recommendations, std::string_view printed) {
    probe::ScanDocument document;
    document.kind = probe::DocumentKind::Scenario;
    document.created = probe::utc_timestamp_now();
    document.title = std::string(title);
    document.machine = components::this_machine();
    const std::string section = key.empty() ? std::string("scenario") : std::string(key);

    bool problem = false;
    for (const auto& result : results) {
        if (probe::trim_view(result).empty()) continue;
        const auto pair = components::label_and_value(result);
        probe::DocumentCheck check;
        check.outcome = result_outcome(result);
        // Tested before the label, since "Not checked: ..." has the shape of a labelled value
        // itself.
        if (check.outcome == CheckOutcome::NotChecked) {
            // "Not checked: {what} ({why})": the check is named by what could not run.
            auto reason = probe::trim(result.substr(result.find(':') == std::string::npos ? result.size() : result.find(':') + 1));
            // "Not checked: drivers (timed out)" gives the title "drivers" and the reason "drivers
            // (timed out)". Without a colon the reason is empty, and both fall back to fixed
            // texts.
            check.title = leading_words(reason.substr(0, reason.find(" (")), 6);
            check.reason = reason.empty() ? std::string("the probe did not run") : reason;
        } else if (pair) {
            check.title = pair->first;
            document.values.push_back(probe::collected_value(section, pair->first, probe::Json(without_final_stop(pair->second))));
        } else {
            check.title = without_final_stop(leading_words(result, 6));
        }
        if (check.title.empty()) check.title = "Result";
        check.id = probe::check_id(check.title);
        check.texts.push_back(result);
        // Once set it stays set; a check that could not run does not set it.
        problem = problem || check.outcome == CheckOutcome::Warning;
        document.checks.push_back(std::move(check));
    }
    // The further checks print their findings as "Label: value" lines of their own.
    for (const auto raw : probe::split_lines(printed)) {
        const auto line = components::without_color_codes(raw);
        if (auto pair = components::label_and_value(line))
            document.values.push_back(probe::collected_value(section, pair->first, probe::Json(pair->second)));
    }
    // Needs the complete list, as two results with the same title may produce the same id.
    probe::make_check_ids_unique(document.checks);
    for (const auto& recommendation : recommendations) {
        if (probe::trim_view(recommendation).empty()) continue;
        // One warning makes all the advice "recommended", since nothing ties a recommendation to a
        // particular result.
        document.advice.push_back({std::string(title), recommendation, problem ? "recommended" : "informative"});
    }
    return document;
}

}  // namespace pexlo::scenarios
