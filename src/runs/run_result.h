// What a diagnosis job hands back and how it reports progress; the window's workers carry these.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace pexlo::runs {

// The printed output, technical details and the report the job wrote, or only an error.
struct TaskResult {
    std::string output;
    std::optional<std::string> technical;
    std::optional<std::string> report_file;
    std::optional<std::string> error;

    static TaskResult failure(std::string message) {
        TaskResult result;
        result.error = std::move(message);
        return result;
    }
};

// Called by a job with a percentage (0-100) and a step message.
using ProgressFn = std::function<void(int, const std::string&)>;

}  // namespace pexlo::runs
