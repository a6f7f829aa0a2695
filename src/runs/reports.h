// The reports the diagnosis runs write under the reports folder: their names, the one writer and the
// one HTML document frame they share.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "probe/scan_document.h"

namespace pexlo::runs {

// The style of every <pre> block of these reports.
inline constexpr const char* PRE_STYLE = "white-space:pre-wrap; font-family:Consolas, monospace; font-size:12px;";
// The body style of the single-diagnosis reports (component and scenario).
inline constexpr const char* REPORT_BODY_STYLE = "font-family:Segoe UI, Arial, sans-serif; color:#222;";

using ReportTime = std::chrono::system_clock::time_point;
using ReportClock = std::function<ReportTime()>;

// Now, as the report writers read it: the system clock, or the clock a ReportClockGuard installed.
ReportTime report_time();

// Installs a clock for the report names and times while alive (tests: several reports in one second).
class ReportClockGuard {
  public:
    explicit ReportClockGuard(ReportClock clock);
    ~ReportClockGuard();
    ReportClockGuard(const ReportClockGuard&) = delete;
    ReportClockGuard& operator=(const ReportClockGuard&) = delete;

  private:
    ReportClock previous_;
};

// A report's local time to the second (20250314_093015), as report titles show it.
std::string file_stamp(ReportTime moment = report_time());
// The stamp of a report file name: the local time with its milliseconds (20250314_093015_042), so that
// reports written within one second get names of their own.
std::string report_name_stamp(ReportTime moment = report_time());
// The time shown after "Generated:" (2025-03-14 09:30:15).
std::string generated_time();

// The first letter of every run of ASCII letters upper-cased, the rest lower-cased ("wifi" -> "Wifi").
std::string title_case(std::string_view text);
// Every ESC "[" digits-and-semicolons "m" sequence removed.
std::string strip_color_codes(std::string_view text);

// How a failed write is told: the warning's lead ("Warning: Could not save ...: ") and whether the
// system's reason follows the path.
struct WriteWarning {
    std::string_view lead;
    bool with_reason = true;
};

// Writes content as is to path (a report path as the history stores it); on failure prints the
// warning, "cannot open {path} for writing[: reason]" or "cannot write {path}[: reason]", and returns
// nothing.
std::optional<std::string> write_report(const std::string& path, const std::string& content,
                                        const WriteWarning& warning);
// The same for a new report that must not replace anything: when the path is taken, the first free
// numbered name ("_2", "_3", ... before the extension) is written instead, and that path is returned.
// A failure is printed as by write_report, naming the path that was asked for.
std::optional<std::string> write_new_report(const std::string& path, const std::string& content,
                                            const WriteWarning& warning);

// The scan data document of a stored report, beside it under the same name with ".json" (the history
// deletes it with the report). Nothing without a report; a failure prints
// "Warning: Could not save the scan data {file}: {reason}" and the run goes on.
void write_data_beside(const std::optional<std::string>& report, const probe::ScanDocument& document);

// The frame of an HTML document: the title is escaped here, the style sheet and body are HTML.
struct HtmlDocument {
    std::string title{};
    std::string body{};
    std::string style_sheet{};  // inside <style>, when not empty
    std::string body_style{};   // the body's style attribute, when not empty
    std::string lang{};         // the html element's lang attribute, when not empty
};
std::string html_document(const HtmlDocument& document);

// The colour of "not checked" lines in reports and dialogs: grey, neither pass nor fail.
inline constexpr const char* NOT_CHECKED_COLOR = "#6c757d";
// Whether a printed or re-marked line reports a probe that could not run ("⊘ X: Not checked: ...").
bool is_not_checked_line(std::string_view line);
// The text escaped for HTML, each not-checked line in NOT_CHECKED_COLOR.
std::string marked_output_html(std::string_view text);

// "<h3>{heading}</h3>\n<pre style=PRE_STYLE>{marked_output_html(text)}</pre>\n".
std::string pre_section(std::string_view heading, std::string_view text);
// "{generated_time()} by VORQUIL PEXLO {version}": when and by which program a report was written.
std::string generated_text();
// "<p><b>Generated:</b> {generated_text()}</p>\n".
std::string generated_paragraph();

// The report of one component or one scenario: "{heading}" as h2, the time, and either the output and
// the technical details under their headings or the note that nothing was printed.
std::string single_diagnosis_report(std::string_view title, std::string_view heading, std::string_view output_heading,
                                    std::string_view output, std::string_view technical);

}  // namespace pexlo::runs
