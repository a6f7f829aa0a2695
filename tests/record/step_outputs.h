// Comparing the outputs of a recorded run with those of its replay: what may differ between two runs
// of the same answers (time stamps, durations, report names) is masked, everything else must match.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "record/record.h"

namespace pexlo::testing_support {

// The text with the figures of the clock masked: dates, times, durations and generated file names.
inline std::string without_clock(std::string text) {
    static const std::vector<std::pair<std::regex, std::string>> masks = {
        {std::regex(R"(\d{4}-\d{2}-\d{2}[ T_]\d{2}[:\-]\d{2}([:\-]\d{2})?(\.\d+)?)"), "<time>"},
        {std::regex(R"(\d{8}_\d{6}(_\d+)*)"), "<time>"},
        {std::regex(R"((^|[^:0-9a-fA-F])\d{1,2}:\d{2}(:\d{2})?( ?[AP]M)?\b)"), "$1<time>"},
        {std::regex(R"(\d+(\.\d+)? ?(seconds|second|ms|s)\b)"), "<duration>"},
        // The separator of the program's own paths is the build's, not the machine's.
        {std::regex(R"(reports\\+)"), "reports/"},
    };
    for (const auto& [pattern, replacement] : masks) text = std::regex_replace(text, pattern, replacement);
    return text;
}

// The text without the lines of live figures: the processor's load is sampled in loops bounded by the
// clock (the stress test samples until its load ends), so a replay, whose samples come at once, meets
// the recorded readings at other calls; the verdicts that follow from them go with them.
inline std::string without_live_figures(const std::string& text) {
    static const std::regex live(
        R"(CPU (usage|Usage|Performance|load|Load)|CPU: |Peak under load|Overall System Health|working properly|System Uptime|running for)");
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        if (!std::regex_search(line, live)) out += line + "\n";
    }
    return out;
}

// The first lines in which two texts differ, for the failure message.
inline std::string first_difference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string la, lb;
    int line = 0;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool gb = static_cast<bool>(std::getline(b, lb));
        ++line;
        if (!ga && !gb) return "no difference";
        if (!ga || !gb || la != lb) {
            return "line " + std::to_string(line) + "\n  recorded: " + (ga ? la : "<end>") +
                   "\n  replayed: " + (gb ? lb : "<end>");
        }
    }
}

inline void expect_same_outputs(const std::vector<record::StepOutput>& recorded,
                                const std::vector<record::StepOutput>& replayed) {
    ASSERT_EQ(recorded.size(), replayed.size());
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(recorded[i].step);
        const auto text_a = without_live_figures(without_clock(recorded[i].text));
        const auto text_b = without_live_figures(without_clock(replayed[i].text));
        EXPECT_EQ(text_a, text_b) << first_difference(text_a, text_b);
        const auto report_a = without_live_figures(without_clock(recorded[i].report));
        const auto report_b = without_live_figures(without_clock(replayed[i].report));
        EXPECT_EQ(report_a, report_b) << first_difference(report_a, report_b);
    }
}

}  // namespace pexlo::testing_support
