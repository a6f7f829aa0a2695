// The pieces the result summaries share: the normalised lines and the parts of the fragment.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pexlo::components::summary {

// A text whose shape the summary of its key cannot read: the summary falls back to the raw text.
class Unreadable : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Line {
    std::string raw;       // as normalised, leading blanks kept
    std::string stripped;  // without surrounding white space
    bool indented() const { return raw.starts_with("   "); }
    bool marked() const;
};

// HTML-escaped, markers rewritten to "[OK]" / "[WARN]" / "[ERROR]" / "[NOT CHECKED]" unless the key keeps
// symbols.
std::string normalise(std::string_view raw, bool keep_symbols);
std::vector<Line> lines_of(const std::string& normalised);

bool has(std::string_view text, std::string_view part);
std::string strip(std::string_view text);
// The text after the last occurrence of the separator, stripped ("" when absent).
std::string after_last(std::string_view text, std::string_view separator);
std::string after_first(std::string_view text, std::string_view separator);
// "s" unless n is 1.
std::string plural(long long n);
// The digits right after "{prefix}" and before "{suffix}" at the first place where the three follow
// each other, e.g. digits_between(line, "Found ", " working device").
std::optional<long long> digits_between(std::string_view text, std::string_view prefix, std::string_view suffix);
// The first (or last) number "12" / "12.5" directly followed by the suffix, as written.
std::optional<std::string> number_before(std::string_view text, std::string_view suffix, bool last = false);
// A whole number, or nullopt.
std::optional<long long> whole_number(std::string_view text);
// A number with an optional fraction, or nullopt.
std::optional<double> decimal_number(std::string_view text);

// The colour of "not checked" in the fragments (grey: neither pass nor fail).
inline constexpr std::string_view NOT_CHECKED_COLOR = "#6c757d";
// "⊘ {text}" in that colour.
std::string not_checked_text(std::string_view text);

// The parts of the fragment.
// The label of every summary's status row.
inline constexpr std::string_view STATUS = "\U0001F4C8 Status";
// The overall states a summary gives.
inline const std::string OK = "\u2705 OK";
inline const std::string WARNING = "\u26a0\ufe0f Warning";
inline const std::string CRITICAL = "\U0001F534 Critical";

std::string result_heading();
std::string row(std::string_view label, int spaces, std::string_view value);
std::string list_section(std::string_view title, int rule, std::string_view text);
std::string recommendations(std::string_view text);
std::string joined(const std::vector<std::string>& parts, std::string_view separator = "<br>");
// "• a<br>• b<br>• c" and "<br>• ... and {n} more" beyond the limit; the fallback when empty.
std::string bullet_list(const std::vector<std::string>& items, std::size_t limit);

// The summaries that the catalogue's rows name (SummaryFn): the lines and the whole normalised text.
std::string hardware_summary(const std::vector<Line>& lines, const std::string& text);
std::string performance_summary(const std::vector<Line>& lines, const std::string& text);
std::string wifi_summary(const std::vector<Line>& lines, const std::string& text);
std::string bluetooth_summary(const std::vector<Line>& lines, const std::string& text);
std::string battery_summary(const std::vector<Line>& lines, const std::string& text);
std::string fan_summary(const std::vector<Line>& lines, const std::string& text);
std::string system_summary(const std::vector<Line>& lines, const std::string& text);
std::string display_summary(const std::vector<Line>& lines, const std::string& text);
std::string usb_summary(const std::vector<Line>& lines, const std::string& text);
std::string disk_summary(const std::vector<Line>& lines, const std::string& text);
std::string keyboard_summary(const std::vector<Line>& lines, const std::string& text);
std::string touchpad_summary(const std::vector<Line>& lines, const std::string& text);
std::string network_summary(const std::vector<Line>& lines, const std::string& text);
std::string audio_summary(const std::vector<Line>& lines, const std::string& text);
std::string webcam_summary(const std::vector<Line>& lines, const std::string& text);

}  // namespace pexlo::components::summary
