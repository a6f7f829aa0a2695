// What the Linux scenarios of system_scenarios.h collect as they run, and how a probe that could not run
// enters it: "Not checked: {what} ({reason})" with the Linux advice that lets it run.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/components/linux/linux_tools.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/unchecked.h"
#include "probe/text.h"

namespace pexlo::scenarios::linux_system_record {

// Advice as the summaries print it: a sentence with its full stop.
inline std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
    return text;
}

struct LinuxRun {
    std::vector<std::string> results;
    std::vector<std::string> recommendations;
    std::vector<std::string> details;
    bool problem_found = false;
    bool unchecked = false;  // some probe could not run

    void advise(std::string advice) {
        advice = sentence(std::move(advice));
        if (std::find(recommendations.begin(), recommendations.end(), advice) == recommendations.end())
            recommendations.push_back(std::move(advice));
    }
    void problem(std::string result, std::string advice) {
        results.push_back(std::move(result));
        advise(std::move(advice));
        problem_found = true;
    }
    void not_checked(std::string_view what, const components::Unchecked& why) {
        results.push_back(components::not_checked(fmt::format("{} ({})", what, why.reason)));
        advise(why.advice);
        unchecked = true;
    }
    void detail(std::string entry) { details.push_back(std::move(entry)); }
    // The entries of one probe followed by the empty entry that ends it.
    void detail_group(std::initializer_list<std::string> entries) {
        details.insert(details.end(), entries);
        details.emplace_back();
    }
};

// Why a tool that ran gave no answer: it was refused, or it failed with what it wrote.
inline components::Unchecked tool_failed(std::string_view program, const components::Completed& done) {
    if (components::refused_answer(done.exit_code, done.out, done.err))
        return components::program_refused(program);
    auto said = probe::trim(done.err.empty() ? done.out : done.err);
    if (said.empty()) said = fmt::format("exit code {}", done.exit_code);
    // The first line says why; the rest is usage text.
    said = std::string(probe::split_lines(said).front());
    return {fmt::format("{} failed: {}", program, said),
            "Run the diagnosis again; if it keeps failing, run the command yourself to see why"};
}

// A tool's output for the details file: what it printed, or why it did not run.
inline std::string tool_text(const components::linux_tools::ToolRun& run) {
    if (!run.done) return "Not checked: " + run.unchecked.reason;
    auto text = probe::trim(run.done->out + run.done->err);
    if (text.empty()) text = "(no output)";
    if (run.done->exit_code != 0) text = fmt::format("(exit code {}) {}", run.done->exit_code, text);
    return text;
}

}  // namespace pexlo::scenarios::linux_system_record
