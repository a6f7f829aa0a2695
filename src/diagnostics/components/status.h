// Status lines: how every component check reports a finding. The printed form is an interface: the
// window captures it and summarises it, the console mode shows it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pexlo::components {

// The colour sequences, all empty while colours are off.
struct Colors {
    std::string_view green, red, yellow, blue, end, bold, grey;
};
const Colors& colors();

// Whether status lines carry colour sequences and symbol markers (true) or bracketed word markers.
bool COLORS_ENABLED();
void set_colors_enabled(bool enabled);

inline constexpr std::array<std::string_view, 7> OK_STATUSES = {"OK",        "HEALTHY",   "PLUGGED IN", "CONNECTED",
                                                                "NORMAL",    "EXCELLENT", "GOOD"};
// "UNKNOWN" (a drive that does not report its health) and "NOT IN USE" (an unplugged port beside a
// working link) are neither healthy nor a fault.
// The absence words come last: a probe that ran and found no such device reports hardware the machine
// may simply not have (a desktop's webcam, a notebook without a hard disk), worth a look but no fault.
inline constexpr std::array<std::string_view, 14> WARN_STATUSES = {
    "WARNING",     "DEGRADED",   "HIGH",      "WARM",          "LOW",          "ON BATTERY", "ADMIN REQUIRED",
    "RESTRICTED",  "UNKNOWN",    "NOT IN USE", "NOT PRESENT",  "NOT FOUND",    "NOT DETECTED", "NOT AVAILABLE"};

// NotChecked: the probe could not run (refused, not started, timed out, not on this system). It is
// never healthy and never a hardware fault.
enum class StatusLevel { Ok, Warn, Error, NotChecked };

// The status of a probe that could not run: "Not checked: {reason}".
inline constexpr std::string_view NOT_CHECKED = "Not checked";
std::string not_checked(std::string_view reason);
// Whether a status (or a summary line) says "Not checked", without regard to case.
bool is_not_checked(std::string_view status);

// The level of a status word: "Not checked" (with or without its reason) is NotChecked; whole words of
// the two lists, without regard to case, are Ok or Warn; anything else (the empty word included) is an
// error.
StatusLevel status_level(std::string_view status);
// "ok", "warn", "error" or "not_checked".
std::string_view level_name(StatusLevel level);

// The marker of a level: the coloured symbol with colours, "[OK]" / "[WARN]" / "[ERROR]" /
// "[NOT CHECKED]" without.
std::string level_marker(StatusLevel level);
// The colour sequence of a level (empty without colours).
std::string_view level_color(StatusLevel level);

// One printed finding.
struct StatusLine {
    std::string component;
    std::string status;
    std::string details;         // not printed when empty
    std::string recommendation;  // not printed when empty
};

// The block as print_status writes it, ending in one line feed (the printed line end adds the empty
// line that closes every block).
std::string format_status(const StatusLine& line);
void print_status(std::string_view component, std::string_view status, std::string_view details = {},
                  std::string_view recommendation = {});

// While alive, every print_status of this thread is also kept here, as printed: the scan data document
// is made from the findings themselves, not from their printed form.
class StatusRecording {
  public:
    StatusRecording();
    ~StatusRecording();
    StatusRecording(const StatusRecording&) = delete;
    StatusRecording& operator=(const StatusRecording&) = delete;

    const std::vector<StatusLine>& lines() const { return lines_; }

  private:
    friend void print_status(std::string_view, std::string_view, std::string_view, std::string_view);
    std::vector<StatusLine> lines_;
    StatusRecording* outer_;
};

// One progress line of the console mode: "\r{description} |{bar}| {current}/{total} ({percent}%)".
std::string format_progress_bar(int current, int total, std::string_view description = {}, int width = 50);
void print_progress_bar(int current, int total, std::string_view description = {}, int width = 50);

// Text wrapped in a colour sequence and END (bare without colours).
std::string colored(std::string_view color, std::string_view text);

}  // namespace pexlo::components
