/*
 * Splits an optional step text from the number before it and builds the label, giving nullopt when
 * that number does not parse as an integer.
 */
#include "runs/scan_progress.h"

#include "platform/text.h"

#include "app/engine_protocol.h"

namespace pexlo::runs {

namespace {

std::string with_percentage(std::string_view step, int value) {
    std::string label(step);
    if (value < 100) label += " (" + std::to_string(value) + "%)";
    return label;
}

}  // namespace

std::optional<ProgressDisplay> parse_progress_text(std::string_view text) {
    text = platform::trim_view(text);
    const auto bar = text.find(app::PROGRESS_SEPARATOR);
    if (bar == std::string_view::npos) {
        const auto value = platform::parse_integer<int>(text);
        if (!value) return std::nullopt;
        // Without a separator there is no step, so "40" gives the label " (40%)" and "100" an
        // empty one.
        return ProgressDisplay{*value, with_percentage("", *value)};
    }
    const auto value = platform::parse_integer<int>(text.substr(0, bar));
    if (!value) return std::nullopt;
    return ProgressDisplay{*value, with_percentage(text.substr(bar + 1), *value)};
}

}  // namespace pexlo::runs
