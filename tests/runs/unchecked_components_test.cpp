// Every component on machines where every probe fails in one way: refused, missing, timed out, or not on
// this system. What the check prints, its summary, its report, its lines in the window's scan of all
// components and its console verdict all say "not checked" with the reason, and none claims health or
// names a fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/components/status.h"
#include "diagnostics/components/summaries.h"
#include "platform/output.h"
#include "runs/component_jobs.h"
#include "runs/reports.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::runs {
namespace {

using nlohmann::ordered_json;

bool mentions(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One way of failing, applied to a whole machine. The profile is what the replay answers probes
// with.
struct Mode {
    const char* name;
    ordered_json profile;
    // Components probe by different means, so one mode can lead to several wordings; a reason
    // passes if it contains at least one of these.
    std::vector<std::string> reasons;  // one of them is in every reason given
};

// Gives all four metric readings the same error, so that a component fed by metrics fails in the
// same manner as one that asks WMI or runs a command.
ordered_json failing_metrics(const std::string& error) {
    const ordered_json failed = {{"error", error}};
    return {{"name", "recorded metrics"}, {"sensors_battery", failed}, {"virtual_memory", failed},
            {"cpu_percent", failed},      {"disk_partitions", failed}};
}

// The refused mode has to stay first: the test of the full scans takes modes().front() and expects
// its "access denied" text.
std::vector<Mode> modes() {
    return {
        {"WMI refused",
         {{"os", "windows"},
          {"wmi", {{"error", "0x80041003"}}},
          {"commands", {{{"contains", ""}, {"exit_code", 5}, {"stderr", "Access is denied."}}}},
          {"metrics", failing_metrics("access denied")}},
         {"refused", "denied", "administrator rights"}},
        {"PowerShell missing",
         {{"os", "windows"}, {"metrics", failing_metrics("the performance counters are missing")}},
         {"could not be started", "WMI is not available", "missing"}},
        {"command timed out",
         {{"os", "windows"},
          {"wmi", {{"error", "0x80043001"}}},
          {"commands", {{{"contains", ""}, {"timeout", true}}}},
          {"metrics", failing_metrics("the query timed out")}},
         {"timed out"}},
        {"not available on this system",
         {{"os", "mac"}, {"metrics", failing_metrics("not available on this system")}},
         {"not available on this system"}},
    };
}

// Whether every "Not checked: {reason}" in the text gives a reason of the mode; false without any.
bool reasons_given(const std::string& text, const Mode& mode) {
    const std::string word = "Not checked: ";
    bool any = false;
    for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        // A reason runs to the end of the line or to the next tag, so the function serves printed
        // text and HTML alike. In "x Not checked: refused\n" the phrase is at 2 and is 13 long,
        // the line break is at 22, and 22 - 2 - 13 = 7 characters give "refused". With no end mark
        // the count is huge and substr stops at the end of the text.
        const auto reason = text.substr(at + word.size(), text.find_first_of("\n<", at) - at - word.size());
        bool known = false;
        for (const auto& part : mode.reasons) known = known || mentions(reason, part);
        // A single unexpected reason fails the whole text, even if the others fit the mode.
        if (!known) return false;
        any = true;
    }
    // Without this a text that never says "Not checked: " would pass for lack of anything to
    // compare.
    return any;
}

// Texts that claim health or name a fault.
const char* const VERDICTS[] = {"\u2705", "\u274c", "\U0001F534", "Working", "Healthy", "not working",
                                "have errors", "Not Found", "Connected", "No action required"};

TEST(UncheckedComponents, EveryComponentAndEveryWayAProbeFails) {
    for (const auto& mode : modes()) {
        // The guard lives for one round of the loop, so each mode is examined on its own machine
        // and leaves nothing installed for the next.
        testing_support::ReplayGuard machine(mode.profile);
        {
            // Takes up whatever the start-up prints, and ends with the block so that it does not
            // swallow output of the checks below.
            platform::OutputCapture quiet;
            components::start_component_diagnostics();
        }
        for (const auto& row : components::catalogue()) {
            SCOPED_TRACE(std::string(mode.name) + ", option " + std::string(row.option) + " (" +
                         std::string(row.scan_label) + ")");
            // Only one option is passed, so the text belongs to this row alone and the checks
            // cannot be satisfied by another component.
            const auto printed = run_custom_scan_options({std::string(row.option)});
            EXPECT_TRUE(mentions(printed, "\u2298 ")) << printed;
            EXPECT_TRUE(reasons_given(printed, mode)) << printed;
            EXPECT_FALSE(mentions(printed, "\u2713") || mentions(printed, "\u2717") || mentions(printed, "Not Found")) << printed;

            // Not every row has a summary formatter; for those without one only the printed text,
            // the report and the console verdict are checked.
            if (row.summary != nullptr) {
                const auto summary = components::format_diagnostic_output(row.key, printed);
                EXPECT_TRUE(reasons_given(summary, mode)) << summary;
                EXPECT_TRUE(mentions(summary, "<span style=\"color:#6c757d;\">\u2298 Not checked")) << summary;
                for (const auto* verdict : VERDICTS) EXPECT_FALSE(mentions(summary, verdict)) << verdict << "\n" << summary;
            }

            // The report has to recognise the mark in the plain text and colour it grey, as the
            // summary does.
            const auto report = single_diagnosis_report("t", "h", "Diagnostic Output", printed, "");
            EXPECT_TRUE(mentions(report, "<span style=\"color:#6c757d;\">\u2298 ")) << report;

            // The window's scan rewrites the marks at the start of lines. No line may come out as
            // a success or an error, and at least one must keep both the neutral mark and its
            // reason.
            const auto remarked = remark_lines(printed);
            bool marked = false;
            for (const auto& line : remarked) {
                EXPECT_FALSE(line.starts_with("\u2705") || line.starts_with("\u274c")) << line;
                marked = marked || (line.starts_with("\u2298 ") && mentions(line, "Not checked: "));
            }
            EXPECT_TRUE(marked) << printed;

            components::open_wmi_connection();  // as the console program has it, from its start
            const auto [status, details] = components::run_diagnostic_silent(row.option, row.scan_label);
            // The level is worked out from the status text, so this also checks that the wording
            // is recognised as unchecked and not as a warning or an error.
            EXPECT_EQ(components::status_level(status), components::StatusLevel::NotChecked) << status << " / " << details;
            EXPECT_TRUE(reasons_given(status, mode)) << status;
        }
    }
}

TEST(UncheckedComponents, TheScansOfAllComponentsCountThemApart) {
    const auto mode = modes().front();
    testing_support::ReplayGuard machine(mode.profile);
    // Both scans run with the current path and the data folder inside this temporary folder, so
    // neither depends on files of the real user.
    testing_support::TempDir folder;
    testing_support::ScopedCurrentPath cwd(folder.path());
    machine->set_env("LOCALAPPDATA", (folder / "appdata").string());
    {
        platform::OutputCapture quiet;
        components::start_component_diagnostics();
    }
    // Colours are off because the expected lines are compared as plain text. The setting outlasts
    // the scan, so it is switched back on once the text is taken.
    components::set_colors_enabled(false);
    platform::OutputCapture console;
    components::run_scan_all();
    const auto printed = console.text();
    components::set_colors_enabled(true);
    // The three zeros matter as much as the 18: an unexamined component must not slip into another
    // count. The figure changes with the number of components scanned.
    EXPECT_TRUE(mentions(printed, "\nTotals: 0 OK, 0 warning, 0 error, 18 not checked\n")) << printed;
    EXPECT_TRUE(mentions(printed, "[NOT CHECKED] Power Adapter       : Not checked: the battery reading failed (access denied)\n"))
        << printed;
    EXPECT_TRUE(mentions(printed, "\u2022 Components marked with \u2298 (Not checked) could not be examined")) << printed;

    // The window's scan returns its text in the result, so it is checked apart from the console
    // capture. Its progress reports are ignored here.
    const auto result = comprehensive_scan_job([](int, const std::string&) {});
    EXPECT_TRUE(mentions(result.output, "\U0001F4CA Totals: 0 OK, 0 warning, 0 error, 18 not checked")) << result.output;
    EXPECT_TRUE(mentions(result.output, "\U0001F50C === Power Adapter ===\n\u2298 Power Adapter: Not checked: ")) << result.output;
    EXPECT_FALSE(mentions(result.output, "\u274c")) << result.output;
}

}  // namespace
}  // namespace pexlo::runs
