/*
 * Builds the HTML of diagnosis reports, stamps their names and times, and writes them to disk.
 * Text flows from the captured output through marked_output_html, which escapes and colours it,
 * into sections, then into a body that html_document frames, and finally to write_report or
 * write_new_report. Writers report failure by printing a warning and returning nothing, so a
 * caller must test the returned path before using it. Times come from report_time, whose
 * replaceable clock is the only state shared here and is guarded by a mutex.
 */
#include "runs/reports.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <utility>

#include "app/constants.h"
#include "history/history.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/output.h"
#include "platform/text.h"
#include "probe/text.h"

namespace pexlo::runs {

using probe::escape_html;

namespace {

// Guards installed_clock. report_time calls the installed clock while holding this lock, so that
// clock must not itself call report_time or create a ReportClockGuard: the mutex is not recursive.
std::mutex clock_mutex;
ReportClock installed_clock;

// Gives failures to claim a name the same wording as a failed open in write_report.
std::string warning_text(const WriteWarning& warning, const std::string& path, const std::string& reason) {
    std::string text = std::string(warning.lead) + "cannot open " + path + " for writing";
    if (warning.with_reason) text += ": " + reason;
    return text;
}

}  // namespace

ReportTime report_time() {
    std::lock_guard lock(clock_mutex);
    return installed_clock ? installed_clock() : std::chrono::system_clock::now();
}

ReportClockGuard::ReportClockGuard(ReportClock clock) {
    std::lock_guard lock(clock_mutex);
    // The clock in force before is kept, so guards can nest. They must end in reverse order of
    // creation, or an outer clock would be put back too early.
    previous_ = std::exchange(installed_clock, std::move(clock));
}

ReportClockGuard::~ReportClockGuard() {
    std::lock_guard lock(clock_mutex);
    installed_clock = std::move(previous_);
}

std::string file_stamp(ReportTime moment) {
    return platform::local_time_text(std::chrono::system_clock::to_time_t(moment), "%Y%m%d_%H%M%S");
}

std::string report_name_stamp(ReportTime moment) {
    // to_time_t may round; the whole second is taken from the floor so that the milliseconds belong to it.
    const auto second = std::chrono::floor<std::chrono::seconds>(moment);
    // For 09:30:15.042 the floor is 09:30:15 and the remainder 42, which is padded to "_042". The
    // fixed width keeps names from the same second in time order when sorted as text.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(moment - second).count();
    return fmt::format("{}_{:03}", file_stamp(second), milliseconds);
}

std::string generated_time() {
    return platform::local_time_text(std::chrono::system_clock::to_time_t(report_time()), "%Y-%m-%d %H:%M:%S");
}

// Anything that is not an ASCII letter ends a run, digits and UTF-8 bytes included, so "wi-fi 6e"
// becomes "Wi-Fi 6E".
std::string title_case(std::string_view text) {
    std::string out(text);
    bool in_letters = false;
    for (char& c : out) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) c = in_letters ? platform::lower_char(c) : static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        in_letters = letter;
    }
    return out;
}

std::string strip_color_codes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
            // Only a complete sequence is dropped: ESC"[1;32mOK" gives "OK", while ESC"[2K" has no
            // "m" after its digits and is copied unchanged. Setting i to the "m" lets the loop's
            // increment step past it.
            if (j < text.size() && text[j] == 'm') {
                i = j;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

std::optional<std::string> write_report(const std::string& path, const std::string& content,
                                        const WriteWarning& warning) {
    const auto fail = [&](std::string_view what) {
        // errno is read first, since the formatting and allocation below may change it.
        const int error = errno;
        std::string reason = fmt::format("{} {}", what, path);
        if (what == "cannot open") reason += " for writing";
        if (warning.with_reason) reason += std::string(": ") + std::strerror(error);
        platform::say(std::string(warning.lead) + reason);
        return std::nullopt;
    };
    // Binary mode keeps the bytes as given; text mode on Windows would turn each "\n" into "\r\n".
    std::ofstream out(platform::path_from_utf8(path), std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot open");
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a full disk may show up only here. The stream is therefore
    // tested after the close, not after the write.
    out.close();
    if (!out) return fail("cannot write");
    return path;
}

std::optional<std::string> write_new_report(const std::string& path, const std::string& content,
                                            const WriteWarning& warning) {
    std::optional<std::string> claimed;
    try {
        claimed = platform::claim_new_file(path);
    } catch (const std::system_error& e) {
        platform::say(warning_text(warning, path, e.code().message()));
        return std::nullopt;
    }
    if (!claimed) {
        platform::say(warning_text(warning, path, "this name and its numbered names are all taken"));
        return std::nullopt;
    }
    // The claimed file already exists under its final name, and write_report truncates and fills
    // it.
    auto written = write_report(*claimed, content, warning);
    if (!written) {
        // Only the empty file this call created goes.
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing; the caller gets nothing
        // either way.
        std::filesystem::remove(platform::path_from_utf8(*claimed), ignored);
    }
    return written;
}

// Only the title is escaped. The body, style sheet, body style and lang go in as they are, so
// callers must escape any plain text in them beforehand.
std::string html_document(const HtmlDocument& document) {
    std::string html = "<!DOCTYPE html>\n<html";
    if (!document.lang.empty()) html += " lang=\"" + document.lang + "\"";
    html += "><head><meta charset=\"utf-8\"><title>" + escape_html(document.title) + "</title>";
    if (!document.style_sheet.empty()) html += "\n<style>\n" + document.style_sheet + "</style>";
    html += "</head>\n<body";
    if (!document.body_style.empty()) html += " style=\"" + document.body_style + "\"";
    return html + ">\n" + document.body + "</body></html>\n";
}

// Both the leading mark and the phrase are required, and case counts: "[NOT CHECKED] Disk" alone
// does not match, "[NOT CHECKED] Disk: Not checked: no access" does.
bool is_not_checked_line(std::string_view line) {
    const auto stripped = platform::trim_view(line);
    return (stripped.starts_with("\u2298") || stripped.starts_with("[NOT CHECKED]")) &&
           stripped.find("Not checked") != std::string_view::npos;
}

std::string marked_output_html(std::string_view text) {
    std::string html;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        auto end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(begin, end - begin);
        if (is_not_checked_line(line)) {
            // The line is escaped before it is wrapped, so markup in the output shows as text
            // while the span stays markup.
            html += fmt::format("<span style=\"color:{};\">{}</span>", NOT_CHECKED_COLOR, escape_html(line));
        } else {
            html += escape_html(line);
        }
        if (end == text.size()) break;
        html += '\n';
        begin = end + 1;
    }
    return html;
}

// The heading is inserted unescaped and must already be HTML; the text is escaped.
std::string pre_section(std::string_view heading, std::string_view text) {
    return fmt::format("<h3>{}</h3>\n<pre style=\"{}\">{}</pre>\n", heading, PRE_STYLE, marked_output_html(text));
}

std::string generated_text() {
    return fmt::format("{} by {}", generated_time(), app::APP_NAME_AND_VERSION);
}

std::string generated_paragraph() {
    return "<p><b>Generated:</b> " + escape_html(generated_text()) + "</p>\n";
}

std::string single_diagnosis_report(std::string_view title, std::string_view heading, std::string_view output_heading,
                                    std::string_view output, std::string_view technical) {
    std::string body = "<h2>" + escape_html(heading) + "</h2>\n" + generated_paragraph() + "<hr>\n";
    // Output of nothing but whitespace counts as none, and the technical details are then left out
    // too.
    if (!platform::trim_view(output).empty()) {
        body += pre_section(output_heading, output) + pre_section("Technical Details", technical);
    } else {
        body += "<p>No output was generated by the diagnostic function.</p>\n";
    }
    return html_document({.title = std::string(title), .body = body, .body_style = REPORT_BODY_STYLE});
}

void write_data_beside(const std::optional<std::string>& report, const probe::ScanDocument& document) {
    if (!report) return;
    const auto file = history::data_file_of(*report);
    try {
        platform::write_file_atomic(platform::path_from_utf8(file), probe::write_scan_document(document));
    } catch (const std::exception& e) {
        platform::say("Warning: Could not save the scan data " + file + ": " + e.what());
    }
}

}  // namespace pexlo::runs
