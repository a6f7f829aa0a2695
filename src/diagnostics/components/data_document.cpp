/*
 * Turns component checks into a scan data document. run_component_document either collects one
 * quick verdict per catalogue row or runs a single check with its findings recorded and its output
 * captured, and brings both cases into the same OptionRun shape. component_document then walks the
 * runs: plain_values picks label and value pairs out of the text, finding_check converts the
 * recorded findings, and their recommendations become advice. The text scan skips finding blocks
 * because those findings already arrive through the recording.
 */
#include "diagnostics/components/data_document.h"

#include <array>
#include <utility>

#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/options.h"
#include "diagnostics/components/runtime.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/system_version.h"
#include "probe/text.h"

namespace pexlo::components {

namespace component_data {

using probe::CheckOutcome;

// Prefixes that keep a line from being read as a label and value. The finding markers of
// starts_a_finding are all repeated here, so a marker added there belongs here too.
constexpr std::array<std::string_view, 13> BLOCK_MARKERS = {"\u2713", "\u26a0", "\u2717", "\u2298", "[OK]", "[WARN]",
                                                            "[ERROR]", "[NOT CHECKED]", "\u2192", "===", "\u2022",
                                                            "-", "*"};

// NotChecked leaves the switch, so a level outside the listed cases also ends as NotChecked rather
// than as a pass.
CheckOutcome outcome_of(StatusLevel level) {
    switch (level) {
        case StatusLevel::Ok: return CheckOutcome::Ok;
        case StatusLevel::Warn: return CheckOutcome::Warning;
        case StatusLevel::Error: return CheckOutcome::Error;
        case StatusLevel::NotChecked: break;
    }
    return CheckOutcome::NotChecked;
}

// An Ok check can still carry a recommendation; it leaves the switch and its advice is marked
// optional.
std::string_view severity_of(CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::Error: return "critical";
        case CheckOutcome::Warning: return "recommended";
        case CheckOutcome::NotChecked: return "informative";
        case CheckOutcome::Ok: break;
    }
    return "optional";
}

// Arrows, headings and bullets are left out here: they do not open a block, so plain values after
// them are still collected.
bool starts_a_finding(std::string_view stripped) {
    for (const auto marker : std::array<std::string_view, 8>{"\u2713", "\u26a0", "\u2717", "\u2298", "[OK]", "[WARN]",
                                                               "[ERROR]", "[NOT CHECKED]"}) {
        if (stripped.starts_with(marker)) return true;
    }
    return false;
}

// The plain "Label: value" lines of a text, the lines of a finding's block (its marker line and what
// follows it up to the next empty line) left out: they are the check's own texts.
std::vector<std::pair<std::string, std::string>> plain_values(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    bool in_finding = false;
    for (const auto raw : probe::split_lines(text)) {
        // Colour codes go first, since an escape sequence before a marker would defeat the trim
        // and the prefix tests.
        const auto line = without_color_codes(raw);
        const auto stripped = probe::trim_view(line);
        if (stripped.empty()) {
            // Only an empty line closes a block; a line of nothing but colour codes and blanks
            // counts as empty.
            in_finding = false;
            continue;
        }
        if (starts_a_finding(stripped)) {
            in_finding = true;
            continue;
        }
        if (in_finding) continue;
        if (auto pair = label_and_value(stripped)) out.push_back(std::move(*pair));
    }
    return out;
}

}  // namespace component_data

using namespace component_data;

std::string without_color_codes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops everything from ESC [ through the first ASCII letter, so ESC [31mError becomes
        // Error. A sequence without a letter swallows the rest of the text; an ESC without the
        // bracket is kept.
        if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < text.size() && !probe::is_ascii_letter(text[end])) ++end;
            // The index stops on the closing letter and the loop's increment steps past it.
            i = end;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::optional<std::pair<std::string, std::string>> label_and_value(std::string_view line) {
    const auto stripped = probe::trim_view(line);
    for (const auto marker : BLOCK_MARKERS)
        if (stripped.starts_with(marker)) return std::nullopt;
    // The blank after the colon is required, so a time such as 12:30 is not split, and only the
    // first match counts.
    const auto colon = stripped.find(": ");
    // The limit of 40 counts bytes, so a label with non-ASCII letters reaches it with fewer
    // characters.
    if (colon == std::string_view::npos || colon == 0 || colon > 40) return std::nullopt;
    const auto label = probe::trim(stripped.substr(0, colon));
    const auto value = probe::trim(stripped.substr(colon + 2));
    if (label.empty() || value.empty() || probe::split_words(label).size() > 5) return std::nullopt;
    return std::pair{label, value};
}

probe::DocumentCheck finding_check(const StatusLine& finding) {
    probe::DocumentCheck check;
    check.id = probe::check_id(finding.component);
    check.title = finding.component;
    check.outcome = outcome_of(status_level(finding.status));
    check.texts.push_back(finding.status);
    if (!probe::trim_view(finding.details).empty()) check.texts.push_back(finding.details);
    if (!probe::trim_view(finding.recommendation).empty()) check.texts.push_back(finding.recommendation);
    if (check.outcome == CheckOutcome::NotChecked) {
        // The reason is what follows the NOT_CHECKED prefix, less a leading colon: "Not checked:
        // no access" gives "no access". The size test keeps substr in range. A bare status falls
        // back to the details, then to a fixed sentence, so the reason is never empty.
        auto reason = finding.status.size() > NOT_CHECKED.size() ? probe::trim(finding.status.substr(NOT_CHECKED.size()))
                                                                 : std::string();
        if (reason.starts_with(":")) reason = probe::trim(reason.substr(1));
        if (reason.empty()) reason = probe::trim(finding.details);
        check.reason = reason.empty() ? std::string("the probe did not run") : reason;
    }
    return check;
}

probe::DocumentMachine this_machine() {
    probe::DocumentMachine machine;
    machine.system = is_windows() ? "windows" : "linux";
    machine.computer_name = probe::optional_text(probe::Json(platform::host().network_name()));
    machine.operating_system = probe::optional_text(probe::Json(probe::windows_version_string()));
    return machine;
}

probe::ScanDocument component_document(std::string_view title, const std::vector<OptionRun>& runs) {
    probe::ScanDocument document;
    document.kind = probe::DocumentKind::Component;
    document.created = probe::utc_timestamp_now();
    document.title = std::string(title);
    document.machine = this_machine();
    for (const auto& run : runs) {
        const auto* row = find_component(run.option);
        // An option without a catalogue row still keeps its values, under a general section.
        const std::string section = row ? std::string(row->key) : std::string("components");
        for (auto& [label, value] : plain_values(run.text))
            document.values.push_back(probe::collected_value(section, std::move(label), probe::Json(value)));
        for (const auto& finding : run.findings) {
            // Built before the advice, which takes its severity from the outcome, and moved into
            // the document only afterwards.
            auto check = finding_check(finding);
            if (!finding.recommendation.empty()) {
                document.advice.push_back({finding.component, finding.recommendation, std::string(severity_of(check.outcome))});
            }
            document.checks.push_back(std::move(check));
        }
    }
    // Ids come from component names, so findings of the same component would share one; this has
    // to wait until all checks are gathered.
    probe::make_check_ids_unique(document.checks);
    return document;
}

std::optional<probe::ScanDocument> run_component_document(std::string_view choice) {
    std::vector<OptionRun> runs;
    std::string title;
    if (choice == SCAN_ALL_OPTION) {
        title = std::string(SCAN_ALL_LABEL);
        // The quick checks print nothing of their own; anything a probe says stays out of the document's stream.
        const platform::OutputCapture quiet;
        for (const auto& row : catalogue()) {
            auto [status, details] = run_diagnostic_silent(row.option, row.scan_label);
            // The text stays empty, so a scan of all components yields checks but no values.
            runs.push_back({std::string(row.option), {{std::string(row.scan_label), std::move(status), std::move(details), ""}}, ""});
        }
    } else {
        const auto* row = find_component(choice);
        if (row == nullptr) return std::nullopt;
        title = std::string(row->menu_label);
        OptionRun run{std::string(choice), {}, {}};
        {
            // Both objects live only in this block, so the findings and the text are copied out
            // before it ends.
            const StatusRecording recording;
            const platform::OutputCapture capture;
            run_diagnostic(choice);
            run.findings = recording.lines();
            run.text = capture.text();
        }
        runs.push_back(std::move(run));
    }
    return component_document(title, runs);
}

}  // namespace pexlo::components
