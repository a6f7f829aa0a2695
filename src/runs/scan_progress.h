// What the full-scan progress display shows for the engine's progress file ("value|step text").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pexlo::runs {

struct ProgressDisplay {
    int value = 0;
    std::string label;
};

// The bar value and label for the file's text; nullopt when the text is not a progress value (a
// half-written or foreign file), in which case the display keeps what it shows.
std::optional<ProgressDisplay> parse_progress_text(std::string_view text);

}  // namespace pexlo::runs
