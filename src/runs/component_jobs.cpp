/*
 * Runs component checks on the calling thread and turns what they print into reports and a
 * TaskResult. The jobs share one path: run_custom_scan_options captures the text and findings of
 * each option, the job wraps the text in an HTML report, and the written path then goes to the
 * upload, to the scan data document and into the result. The scan of all components also sends its
 * text through remark_lines, whose leading icons component_level reads to count outcomes, so those
 * two must agree on the icons. A report that cannot be written does not end a job, because the
 * path is optional and the output is returned either way.
 */
#include "runs/component_jobs.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/technical/technical.h"
#include "history/history.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/text.h"
#include "probe/text.h"
#include "runs/reports.h"
#include "upload/ui_copy.h"

namespace pexlo::runs {

using probe::escape_html;

namespace {

using platform::starts_with_any;

bool is_blank(std::string_view text) {
    return platform::trim_view(text).empty();
}

// A new report under the reports folder (numbered when the name is taken); the warning and its reason
// are printed when it cannot be written.
std::optional<std::string> try_write(const std::string& path, const std::string& content, std::string_view warning) {
    return write_new_report(path, content, {.lead = warning});
}

void upload(const std::optional<std::string>& report, std::string_view scan_type, const upload::Json& system_info) {
    // An empty path means the write failed, so callers can pass on what try_write returned without
    // testing it first.
    if (!report) return;
    upload::ui_copy::upload_report_if_allowed(platform::path_from_utf8(*report), scan_type, system_info);
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    return probe::join(parts, separator);
}

std::vector<std::string> titles_of(const std::vector<std::string>& keys) {
    std::vector<std::string> titles;
    for (const auto& key : keys) titles.push_back(title_case(key));
    return titles;
}

// While alive, the component checks of this thread use a connection of their own; it is closed in
// every case.
class WmiForThisRun {
  public:
    WmiForThisRun() {
        // Opens nothing when the host has no WMI, yet the destructor still calls close, so
        // close_wmi_connection is also called with no connection opened here.
        if (platform::host().wmi_available()) components::open_wmi_connection();
    }
    ~WmiForThisRun() { components::close_wmi_connection(); }
    // A copy would close the same connection a second time, and too early for the original.
    WmiForThisRun(const WmiForThisRun&) = delete;
    WmiForThisRun& operator=(const WmiForThisRun&) = delete;
};

// Shared by remark_lines, which writes it, and component_level, which looks for it at the start of
// a line.
constexpr const char* NOT_CHECKED_ICON = "\u2298";

void erase_all(std::string& text, std::string_view part) {
    // The search resumes at the position of the erased piece, because the text after it has moved
    // there. The part must not be empty: an empty one is found at every position and the loop
    // would not end.
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

}  // namespace

const std::vector<std::string>& component_options(std::string_view key) {
    return components::pill_options(key);
}

// Appends to runs without clearing it, so a job can pass one vector through several calls and
// collect the options of all its components in the order they ran.
std::string run_custom_scan_options(const std::vector<std::string>& options, std::vector<components::OptionRun>* runs) {
    components::ensure_started();
    std::string printed;
    {
        // The inner block ends the connection's life before the text is processed, and also when a
        // check throws.
        const WmiForThisRun wmi;
        for (const auto& option : options) {
            // The recording and the capture are created anew for each option, so its findings and
            // text do not mix with those of the option before. Both are read before the iteration
            // ends and destroys them.
            const components::StatusRecording recording;
            const platform::OutputCapture capture;
            components::run_diagnostic(option);
            printed += capture.text();
            if (runs) runs->push_back({option, recording.lines(), capture.text()});
        }
    }
    // Colour sequences are removed from the returned text only; the entries in runs got the
    // captured text without this step.
    return strip_color_codes(printed);
}

std::vector<std::string> remark_lines(std::string_view text) {
    std::vector<std::string> emitted;
    const auto trimmed = platform::trim_view(text);
    std::size_t start = 0;
    // The comparison includes the size so that a last line without a newline is handled. For
    // "a\nb" (size 3) start goes 0, 2, 4 and the loop ends; an empty text makes one pass, whose
    // blank line is skipped.
    while (start <= trimmed.size()) {
        auto end = trimmed.find('\n', start);
        if (end == std::string_view::npos) end = trimmed.size();
        std::string_view line = trimmed.substr(start, end - start);
        // Lines are split at the newline only, so output with CRLF endings would otherwise carry a
        // carriage return into the report.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (is_blank(line)) continue;
        std::string_view stripped = line;
        while (!stripped.empty() && (stripped.front() == ' ' || stripped.front() == '\t')) stripped.remove_prefix(1);
        // The icon for a bracketed line without a known marker: "[INFO] x" keeps its bracket and
        // gets this icon in front.
        const char* icon = "\u2139\uFE0F";
        if (starts_with_any(stripped, {"\u2713", "[OK]"})) {
            icon = "\u2705";
        } else if (starts_with_any(stripped, {"\u26a0", "[WARN]"})) {
            icon = "\u26a0\uFE0F";
        } else if (starts_with_any(stripped, {"\u2717", "[ERROR]"})) {
            icon = "\u274c";
        } else if (starts_with_any(stripped, {"\u2298", "[NOT CHECKED]"})) {
            icon = NOT_CHECKED_ICON;
        }
        // Tests the line with its indentation, unlike the choice of icon above. "[OK] Fan" becomes
        // a status line, while an indented "  [OK] Fan" in the middle of the text stays a detail
        // line and ends up with four blanks in front.
        if (starts_with_any(line, {"[", "\u2713", "\u26a0", "\u2717", "\u2298"})) {
            std::string rest(line);
            // The markers are erased before the icon is added, since the warning and not-checked
            // icons themselves begin with a marker and would be erased with it.
            for (const auto marker : {"[OK]", "[WARN]", "[ERROR]", "[NOT CHECKED]", "\u2713", "\u26a0", "\u2717", "\u2298"}) {
                erase_all(rest, marker);
            }
            emitted.push_back(std::string(icon) + " " + platform::trim(rest));
        } else {
            // The two blanks also keep a detail line from starting with an icon, so
            // component_level does not count it.
            emitted.push_back("  " + std::string(line));
        }
    }
    return emitted;
}

std::string custom_scan_name(const std::vector<std::string>& keys) {
    return "Custom Component Scan (" + joined(titles_of(keys), ", ") + ")";
}

std::string component_scan_name(const std::string& key) {
    return title_case(key) + " Scan";
}

TaskResult custom_scan_job(const std::vector<std::string>& keys, const ProgressFn& progress, const JobContext& context) {
    const auto n = keys.size();
    std::vector<std::string> blocks;
    std::vector<components::OptionRun> runs;
    for (std::size_t i = 0; i < n; ++i) {
        const auto title = title_case(keys[i]);
        // Multiplying before dividing keeps the integer steps: three components report 10, 36 and
        // 63. As i stays below n, the value stays under 90, and with no keys the loop body and its
        // division are not reached.
        progress(10 + static_cast<int>(80 * i / n), fmt::format("Scanning {}... ({}/{})", title, i + 1, n));
        // An observer that throws ends the job here, before the component runs and before a report
        // is written.
        if (context.before_run) context.before_run(keys[i]);
        const auto text = run_custom_scan_options(component_options(keys[i]), &runs);
        // An unknown key has no options and so prints nothing; it still gets its block, with the
        // substitute text.
        blocks.push_back("=== " + title + " Diagnostic ===\n" + (is_blank(text) ? "No output generated." : text) + "\n");
    }
    const auto output = joined(blocks, "\n");
    progress(95, "Compiling results...");

    const auto titles = joined(titles_of(keys), ", ");
    // The time is taken once, so that the names of both reports and the title carry the same
    // moment.
    const auto now = report_time();
    const auto stamp = file_stamp(now);
    const auto stem = history::get_report_path("custom_component_scan_" + report_name_stamp(now));
    const std::string text_extension = ".txt";
    const auto txt = try_write(stem + text_extension,
                               "Custom Component Scan Report\nGenerated: " + generated_text() +
                                   "\nComponents Scanned: " + titles + "\n" + std::string(60, '=') + "\n\n" + output,
                               "Warning: Could not save TXT report file: ");
    // The HTML report keeps the name the text report got, numbered or not.
    const auto html = try_write(
        (txt ? txt->substr(0, txt->size() - text_extension.size()) : stem) + ".html",
        html_document({.title = "Custom Component Scan - " + stamp,
                       .body = "<h2>Custom Component Scan Report</h2>\n" + generated_paragraph() +
                               "<p><b>Components Scanned:</b> " + escape_html(titles) + "</p>\n<hr>\n<pre style=\"" +
                               PRE_STYLE + "\">" + marked_output_html(output) + "</pre>\n",
                       .body_style = "font-family:Segoe UI, Arial, sans-serif; background:#fff; color:#222;"}),
        "Warning: Could not save HTML report file: ");
    // Only the HTML report is uploaded; when just the text report could be written, nothing is
    // sent.
    upload(html, "custom_component_scan", {{"scan_components", titles_of(keys)}});

    TaskResult result;
    result.output = output;
    // The text report stands in when the HTML report failed; with neither, the result still
    // carries the output.
    result.report_file = html ? html : txt;
    write_data_beside(result.report_file, components::component_document(custom_scan_name(keys), runs));
    return result;
}

namespace {

// The values serve as indexes into the totals of comprehensive_scan_job, so their order must match
// the order in which the totals text prints them.
enum class Outcome { Ok, Warning, Error, NotChecked };

constexpr const char* COMPREHENSIVE_STYLE =
    "body { font-family: 'Segoe UI', Arial, sans-serif; color: #222; margin: 0; padding: 20px; background: #f8f9fa; }\n"
    ".container { max-width: 1200px; margin: 0 auto; background: white; padding: 30px; border-radius: 8px; "
    "box-shadow: 0 2px 10px rgba(0,0,0,0.1); }\n"
    "h1 { color: #0053b3; border-bottom: 3px solid #0053b3; padding-bottom: 10px; }\n"
    "h2 { color: #0053b3; margin-top: 30px; }\n"
    ".scan-info { background: #e7f3ff; padding: 15px; border-radius: 6px; margin-bottom: 20px; }\n"
    ".component-section { margin-bottom: 25px; padding: 15px; border-left: 4px solid #0053b3; background: #f8f9fa; }\n"
    ".technical-section { background: #f1f1f1; padding: 15px; border-radius: 6px; margin-top: 20px; }\n"
    "pre { white-space: pre-wrap; font-family: 'Consolas', monospace; font-size: 12px; background: white; "
    "padding: 15px; border-radius: 4px; border: 1px solid #ddd; overflow-x: auto; }\n";

std::string comprehensive_report(const std::string& stamp, const std::vector<std::pair<const components::Component*,
                                 std::vector<std::string>>>& sections, const std::string& technical,
                                 const std::string& totals) {
    // The number of components is that of the whole catalogue, while the sections and totals cover
    // those that printed something, so the two can differ.
    std::string body =
        "<div class=\"container\">\n<h1>Comprehensive Hardware Scan Report</h1>\n"
        "<div class=\"scan-info\"><b>Generated:</b> " + escape_html(generated_text()) +
        "<br><b>Components scanned:</b> " + std::to_string(components::catalogue().size()) +
        "<br><b>Computer:</b> " + escape_html(platform::host().network_name()) + "</div>\n"
        "<h2>Component Results</h2>\n";
    if (sections.empty()) body += "<p>No component produced any output.</p>\n";
    body += "<p><b>Totals:</b> " + escape_html(totals) + "</p>\n";
    for (const auto& [entry, lines] : sections) {
        body += "<div class=\"component-section\"><h3>" + escape_html(std::string(entry->icon) + " " + std::string(entry->window_name)) +
                "</h3>\n<pre>";
        // The result of marked_output_html goes in as HTML, whereas the technical text below is
        // escaped here.
        for (const auto& line : lines) body += marked_output_html(line) + "\n";
        body += "</pre></div>\n";
    }
    body += "<h2>Technical Details</h2>\n<div class=\"technical-section\"><pre>" + escape_html(technical) +
            "</pre></div>\n</div>\n";
    return html_document({.title = "Comprehensive Hardware Scan - " + stamp,
                          .body = body,
                          .style_sheet = COMPREHENSIVE_STYLE,
                          .lang = "en"});
}

// A component's outcome from its re-marked lines: an error first, then a probe that could not run, then
// a warning, else OK.
Outcome component_level(const std::vector<std::string>& lines) {
    bool warn = false, unchecked = false;
    for (const auto& line : lines) {
        // An error outranks everything and can return at once; the other two are only remembered,
        // since a later line may still be an error. A warning followed by a not-checked line gives
        // NotChecked, and a component with detail lines alone gives Ok.
        if (line.starts_with("\u274c")) return Outcome::Error;
        if (line.starts_with(NOT_CHECKED_ICON)) unchecked = true;
        if (line.starts_with("\u26a0\uFE0F")) warn = true;
    }
    return unchecked ? Outcome::NotChecked : warn ? Outcome::Warning : Outcome::Ok;
}

}  // namespace

TaskResult comprehensive_scan_job(const ProgressFn& progress, const JobContext& context) {
    progress(5, "Initializing comprehensive scan...");
    std::vector<std::string> contributions;
    std::vector<std::pair<const components::Component*, std::vector<std::string>>> sections;
    int totals[4] = {0, 0, 0, 0};  // ok, warning, error, not checked: one count per component
    const auto entries = components::catalogue();
    const auto n = entries.size();
    std::vector<components::OptionRun> runs;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& entry = entries[i];
        progress(10 + static_cast<int>(75 * i / n), fmt::format("Scanning {}... ({}/{})", entry.window_name, i + 1, n));
        if (context.before_run) context.before_run(std::string(entry.option));
        const auto text = run_custom_scan_options({std::string(entry.option)}, &runs);
        // A silent component gets no section and no place in the totals, but its run is already in
        // runs and so reaches the data document. With 12 components of which 2 print nothing, the
        // totals add up to 10.
        if (is_blank(text)) continue;
        auto lines = remark_lines(text);
        std::string contribution = std::string(entry.icon) + " === " + std::string(entry.window_name) + " ===";
        for (const auto& line : lines) contribution += "\n" + line;
        contribution += "\n";
        contributions.push_back(std::move(contribution));
        ++totals[static_cast<int>(component_level(lines))];
        // Moves the lines away, so the contribution and the outcome must be taken from them first.
        // The pointer refers to the catalogue's own entry, which has to stay in place until the
        // report is built.
        sections.emplace_back(&entry, std::move(lines));
    }
    const auto totals_text = fmt::format("{} OK, {} warning, {} error, {} not checked", totals[0], totals[1], totals[2], totals[3]);
    // Added after the loop, so the output holds the totals even when no component printed
    // anything.
    contributions.push_back("\U0001F4CA Totals: " + totals_text + "\n");
    const auto output = joined(contributions, "\n");
    progress(90, "Gathering comprehensive technical details...");
    const auto technical = technical::get_comprehensive_technical_details();
    progress(98, "Writing report...");

    const auto now = report_time();
    const auto stamp = file_stamp(now);
    const auto report = try_write(history::get_report_path("comprehensive_scan_report_" + report_name_stamp(now) + ".html"),
                                  comprehensive_report(stamp, sections, technical, totals_text),
                                  "Warning: Could not save comprehensive scan HTML report: ");
    upload(report, "comprehensive_scan", {{"scan_type", "comprehensive_hardware_scan"}});
    write_data_beside(report, components::component_document(COMPREHENSIVE_SCAN_NAME, runs));

    TaskResult result;
    result.output = output;
    result.technical = technical;
    result.report_file = report;
    return result;
}

TaskResult individual_diagnostic_job(const std::string& key, const ProgressFn& progress, const JobContext& context) {
    const auto title = title_case(key);
    progress(25, "Running diagnostic tests...");
    if (context.before_run) context.before_run(key);
    std::vector<components::OptionRun> runs;
    auto output = run_custom_scan_options(component_options(key), &runs);
    progress(60, "Gathering technical details...");
    const auto technical = technical::get_raw_technical_details(key);
    // Only this key adds the stress test, which receives the diagnostic's text and returns the
    // text that replaces it. The test is the one step given the stop token, and it adds nothing to
    // runs, so the data document describes the diagnostic alone.
    if (key == "system") {
        progress(80, "Running stress test...");
        output = components::run_system_stress_test_with_progress(output, progress, context.stop, context.stress_pace);
        progress(95, "Analyzing results...");
    }

    const auto now = report_time();
    const auto stamp = file_stamp(now);
    std::string file_key = key;
    // Blanks are replaced for the file name only: a key "disk drive" gives component_disk_drive_,
    // while the upload type and the component field keep the key as it is.
    std::replace(file_key.begin(), file_key.end(), ' ', '_');
    // Judged after the stress test, so text that the test added counts as output. A blank result
    // is still reported and uploaded, with a field that says so.
    const bool blank = is_blank(output);
    const auto html = single_diagnosis_report(title + " Diagnostic - " + stamp, title + " Diagnostic Report",
                                              "Diagnostic Output", output, technical);
    const auto report =
        try_write(history::get_report_path("component_" + file_key + "_" + report_name_stamp(now) + ".html"), html,
                  "Warning: Could not save component HTML report: ");
    upload::Json system_info = {{"component", key}};
    if (blank) system_info["output"] = "no_output";
    upload(report, key + "_diagnostic", system_info);
    write_data_beside(report, components::component_document(component_scan_name(key), runs));
    progress(100, "Diagnostic complete!");

    TaskResult result;
    result.output = output;
    result.technical = technical;
    result.report_file = report;
    return result;
}

}  // namespace pexlo::runs
