/*
 * Runs one scenario diagnostic, captures what it prints, and turns that into a result with a
 * report, a data document and an optional upload. run_scenario leads: it cleans the captured text,
 * counts unchecked results in it, adds the details file if that is fresh, and writes the report
 * before the data that goes beside it. An exception in those steps becomes an error result, while
 * upload trouble is only printed. Callers choose the report path beforehand, and the returned
 * report_file may differ from it.
 */
#include "runs/scenario_run.h"

#include <fmt/format.h>

#include <filesystem>
#include <system_error>

#include "app/scenarios.h"
#include "diagnostics/components/status.h"
#include "history/history.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/text.h"
#include "platform/text_decoding.h"
#include "probe/runners.h"
#include "probe/text.h"
#include "diagnostics/scenarios/data_document.h"
#include "diagnostics/scenarios/runtime.h"
#include "runs/reports.h"
#include "upload/ui_copy.h"

namespace pexlo::runs {
namespace {

namespace fs = std::filesystem;

// The details file only when this run wrote it: its modification time is at most one second before
// the start.
std::string details_of_this_run(const fs::path& file, std::chrono::system_clock::time_point start) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return {};
    const auto modified = fs::last_write_time(file, error);
    if (error) return {};
    // File times may use another epoch than the system clock, so the value is converted before it
    // is compared with start.
    const auto modified_wall = std::chrono::file_clock::to_sys(modified);
    // With a start at 12:00:10.0, a file stamped 12:00:09.2 is accepted and one stamped 12:00:08.9
    // is taken as stale. Missing and stale files give empty text; a fresh file that cannot be read
    // gives a message instead.
    if (modified_wall < start - std::chrono::seconds(1)) return {};
    const auto content = platform::read_file(file);
    if (!content) return "Technical details file could not be read.";
    return platform::decode_utf8(*content, platform::DecodeErrors::Replace).value_or(std::string());
}

// The summary's results ("- ..." lines, or the one "Result: ... Recommendation: ..." line) that say "Not
// checked", and whether every result does.
void note_unchecked(ScenarioRunResult& result) {
    std::size_t results = 0;
    bool in_results = false;
    for (const auto line : probe::split_lines(result.output)) {
        auto text = platform::trim(line);
        if (text == "Result:") {
            in_results = true;
            continue;
        }
        // Ends the list, so that "- " lines among the recommendations are not counted as results.
        if (text == "Recommendation:") in_results = false;
        if (text.starts_with("Result: ")) {
            // The 8 is the length of "Result: ". In "Result: Not checked: no adapter
            // Recommendation: Retry" this leaves "Not checked: no adapter". Without a
            // recommendation npos - 8 is still far beyond the text, so the rest of the line is
            // taken.
            text = text.substr(8, text.find(" Recommendation:") - 8);
        } else if (in_results && text.starts_with("- ")) {
            text = text.substr(2);
        } else {
            continue;
        }
        ++results;
        if (components::is_not_checked(text)) result.not_checked.push_back(text);
    }
    // The results > 0 test keeps a summary without results from counting as wholly unchecked.
    // Three results with three unchecked give true, with two give false.
    result.nothing_checked = results > 0 && result.not_checked.size() == results;
}

// Needs result.report_file to be set, as it is dereferenced without a test. Standard exceptions
// end here as a printed warning, so a finished run stays finished.
void upload_report(const ScenarioRunResult& result) {
    try {
        if (!upload::ui_copy::uploads_allowed()) return;
        platform::say(fmt::format("Uploading {} report to server...", result.scenario_name));
        upload::Json system_info = {{"scenario", result.scenario_name}};
        if (result.output.empty()) system_info["output"] = "no_output";
        const auto uploaded = upload::ui_copy::upload_report_to_server(
            platform::path_from_utf8(*result.report_file), "scenario_" + result.scenario_type, system_info);
        if (uploaded.success) {
            platform::say("✓ Report uploaded successfully: " + uploaded.upload_id);
        } else {
            platform::say("✗ Upload failed: " + uploaded.error);
        }
    } catch (const std::exception& e) {
        platform::say(std::string("Warning: Could not upload report: ") + e.what());
    }
}

}  // namespace

std::string scenario_report_name(const std::string& key, const std::string& stamp) {
    std::string safe = key;
    for (auto& c : safe) {
        if (c == ' ') c = '_';
    }
    return "scenario_" + safe + "_" + stamp + ".html";
}

std::string scenario_report_path(const std::string& key) {
    return history::get_report_path(scenario_report_name(key, report_name_stamp()));
}

ScenarioRunResult run_scenario(const std::string& key, const std::string& name, const ScenarioDiagnosticFn& diagnostic,
                               const std::string& report_path, std::chrono::system_clock::time_point start) {
    ScenarioRunResult result{key, name, {}, {}, std::nullopt, std::nullopt};
    try {
        std::string printed;
        // Created before the diagnostic runs and kept alive past it, because its results and
        // recommendations go into the data document below.
        scenarios::SummaryRecording summary;
        {
            // The inner block limits the capture to the diagnostic, and the text has to be copied
            // out before the block ends.
            platform::OutputCapture capture;
            try {
                diagnostic();
            } catch (...) {
                printed = capture.text();
                throw;
            }
            printed = capture.text();
        }
        result.output = platform::trim(strip_color_codes(printed));
        // Reads result.output, so it must come after the colour codes are stripped: a leading code
        // would hide the "Result:" and "- " prefixes.
        note_unchecked(result);

        const auto* scenario = app::find_scenario(key);
        if (!result.output.empty() && scenario != nullptr) {
            result.technical_details = details_of_this_run(fs::path(scenario->details_file), start);
        }

        // Numbered when the name was taken meanwhile: an earlier report is never replaced.
        result.report_file = write_new_report(
            report_path,
            single_diagnosis_report(name + " - " + file_stamp(), name + " - Diagnostic Report", "Summary Output",
                                    result.output, result.technical_details),
            {.lead = "Warning: Could not save scenario HTML report: ", .with_reason = false});
        write_data_beside(result.report_file,
                          scenarios::scenario_document(key, name, summary.results, summary.recommendations, printed));
    } catch (...) {
        result.error = probe::describe_failure(std::current_exception(), {.name_silent_type = true});
        // A failed run carries only its key, name and error, whichever step threw.
        result.output.clear();
        result.technical_details.clear();
        result.report_file.reset();
        result.not_checked.clear();
        result.nothing_checked = false;
        return result;
    }
    if (result.report_file) upload_report(result);
    return result;
}

}  // namespace pexlo::runs
