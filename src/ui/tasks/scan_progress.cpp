/*
 * Turns one progress text into a number and a label. The text is cut at its first '|': the left
 * part must be a whole number, or the text is rejected, and the right part becomes the label's
 * step.
 */
#include "ui/tasks/scan_progress.h"

#include <charconv>

namespace pexlo::ui {

namespace {

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A decimal whole number with an optional sign; blanks around it are allowed.
std::optional<int> parse_value(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first unusable character, so "45x" leaves end short and is rejected; a
    // number too large for int sets error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string with_percentage(std::string_view step, int value) {
    std::string label(step);
    // 40 with "Disk" gives "Disk (40%)"; 100 gives just "Disk".
    if (value < 100) label += " (" + std::to_string(value) + "%)";
    return label;
}

}  // namespace

std::optional<ProgressDisplay> parse_progress_text(std::string_view text) {
    text = trim(text);
    const auto bar = text.find('|');
    if (bar == std::string_view::npos) {
        const auto value = parse_value(text);
        if (!value) return std::nullopt;
        // With no step, "40" is labelled " (40%)", leading blank included, and "100" gets an empty
        // label.
        return ProgressDisplay{*value, with_percentage("", *value)};
    }
    const auto value = parse_value(text.substr(0, bar));
    if (!value) return std::nullopt;
    return ProgressDisplay{*value, with_percentage(text.substr(bar + 1), *value)};
}

}  // namespace pexlo::ui
