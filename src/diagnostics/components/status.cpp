#include "diagnostics/components/status.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "platform/output.h"
#include "probe/text.h"

namespace pexlo::components {
namespace {

std::atomic<bool> colors_on{true};
thread_local StatusRecording* status_recording = nullptr;

constexpr Colors WITH_COLORS{"\x1b[92m", "\x1b[91m", "\x1b[93m", "\x1b[94m", "\x1b[0m", "\x1b[1m", "\x1b[90m"};
constexpr Colors WITHOUT_COLORS{"", "", "", "", "", "", ""};

bool listed(std::string_view word, const auto& list) {
    for (const auto entry : list) {
        if (entry == word) return true;
    }
    return false;
}

}  // namespace

const Colors& colors() {
    return colors_on ? WITH_COLORS : WITHOUT_COLORS;
}

bool COLORS_ENABLED() {
    return colors_on;
}

void set_colors_enabled(bool enabled) {
    colors_on = enabled;
}

std::string not_checked(std::string_view reason) {
    if (reason.empty()) return std::string(NOT_CHECKED);
    return fmt::format("{}: {}", NOT_CHECKED, reason);
}

bool is_not_checked(std::string_view status) {
    const auto word = probe::upper(status);
    constexpr std::string_view PREFIX = "NOT CHECKED";
    if (!word.starts_with(PREFIX)) return false;
    return word.size() == PREFIX.size() || word[PREFIX.size()] == ':';
}

StatusLevel status_level(std::string_view status) {
    if (is_not_checked(status)) return StatusLevel::NotChecked;
    const auto word = probe::upper(status);
    if (listed(word, OK_STATUSES)) return StatusLevel::Ok;
    if (listed(word, WARN_STATUSES)) return StatusLevel::Warn;
    return StatusLevel::Error;
}

std::string_view level_name(StatusLevel level) {
    switch (level) {
        case StatusLevel::Ok: return "ok";
        case StatusLevel::Warn: return "warn";
        case StatusLevel::NotChecked: return "not_checked";
        case StatusLevel::Error: break;
    }
    return "error";
}

std::string_view level_color(StatusLevel level) {
    const auto& c = colors();
    switch (level) {
        case StatusLevel::Ok: return c.green;
        case StatusLevel::Warn: return c.yellow;
        case StatusLevel::NotChecked: return c.grey;
        case StatusLevel::Error: break;
    }
    return c.red;
}

std::string level_marker(StatusLevel level) {
    if (!COLORS_ENABLED()) {
        switch (level) {
            case StatusLevel::Ok: return "[OK]";
            case StatusLevel::Warn: return "[WARN]";
            case StatusLevel::NotChecked: return "[NOT CHECKED]";
            case StatusLevel::Error: break;
        }
        return "[ERROR]";
    }
    std::string_view symbol = "\u2717";
    switch (level) {
        case StatusLevel::Ok: symbol = "\u2713"; break;
        case StatusLevel::Warn: symbol = "\u26a0"; break;
        case StatusLevel::NotChecked: symbol = "\u2298"; break;  // circled slash: neither pass nor fail
        case StatusLevel::Error: break;
    }
    return colored(level_color(level), symbol);
}

std::string colored(std::string_view color, std::string_view text) {
    if (!COLORS_ENABLED()) return std::string(text);
    // The end sequence resets all attributes, so colouring inside coloured text would end the
    // outer colour too; format_status therefore colours its parts separately.
    return fmt::format("{}{}{}", color, text, colors().end);
}

std::string format_status(const StatusLine& line) {
    const auto level = status_level(line.status);
    const auto& c = colors();
    std::string block = fmt::format("{} {}: {}", level_marker(level), colored(c.bold, line.component),
                                    colored(level_color(level), line.status));
    if (!line.details.empty()) block += "\n   " + line.details;
    if (!line.recommendation.empty()) block += "\n   " + colored(c.blue, "\u2192 " + line.recommendation);
    block += '\n';
    return block;
}

void print_status(std::string_view component, std::string_view status, std::string_view details,
                  std::string_view recommendation) {
    // Our output is UTF-8 throughout (consoles are switched to it at start), so every marker can be
    // written and no second, replaced form is needed.
    StatusLine line{std::string(component), std::string(status), std::string(details), std::string(recommendation)};
    platform::say(format_status(line));
    if (status_recording != nullptr) status_recording->lines_.push_back(std::move(line));
}

StatusRecording::StatusRecording() : outer_(status_recording) {
    status_recording = this;
}

StatusRecording::~StatusRecording() {
    status_recording = outer_;
}

std::string format_progress_bar(int current, int total, std::string_view description, int width) {
    // A total of 0 or less counts as no progress, which also avoids a division by zero.
    const double fraction = total > 0 ? static_cast<double>(current) / total : 0.0;
    const auto percent = static_cast<long long>(std::nearbyint(fraction * 100));
    if (!COLORS_ENABLED()) return fmt::format("\r{} - {}/{} ({}%)", description, current, total, percent);
    // Percent is rounded but the bar is truncated: 2 of 3 at width 50 gives 67% and 33 filled
    // cells. The clamp matters when current exceeds total: 12 of 10 would fill 60 cells and gets
    // 50, while the text still says 120%.
    const int filled = std::clamp(static_cast<int>(width * fraction), 0, width);
    std::string bar;
    for (int i = 0; i < width; ++i) bar += i < filled ? "\u2588" : "\u2591";
    const auto& c = colors();
    std::string line = fmt::format("\r{} |{}| {}/{} ({}%)", colored(c.blue, description), colored(c.green, bar),
                                   current, total, percent);
    if (current == total) line += '\n';
    return line;
}

void print_progress_bar(int current, int total, std::string_view description, int width) {
    platform::say_raw(format_progress_bar(current, total, description, width));
    // An unfinished progress line has no line feed, so it is flushed explicitly to become visible.
    platform::flush_output();
}

}  // namespace pexlo::components
