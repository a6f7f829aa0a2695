/*
 * Runs the program's scans and checks while a recording host stands in for the process-wide one,
 * and writes what was recorded as one JSON profile. The target path is tested first, then the host
 * is swapped, the steps run in a temporary working directory, and the previous host is put back
 * before anything is written. With redaction on, hooks on the recording host feed each question
 * and answer to one redactor during the run. Replacement waits until the end, so an identifier
 * learned in the last step is also replaced in the first step's output.
 */
#include "record/record.h"

#include <fmt/format.h>

#include <exception>
#include <sstream>
#include <system_error>

#include "app/constants.h"
#include "app/engine_protocol.h"
#include "app/scenarios.h"
#include "diagnostics/components/catalogue.h"
#include "diagnostics/components/console_mode.h"
#include "diagnostics/components/runtime.h"
#include "diagnostics/scenarios/extended.h"
#include "engine/pipeline.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/recording/recording_host.h"
#include "platform/temp_folder.h"
#include "redact/redactor.h"

namespace pexlo::record {

namespace record_steps {

using json = nlohmann::ordered_json;

struct Step {
    std::string name;
    std::function<std::string()> run;  // the report's HTML for a scan, else empty
};

// A report that cannot be read gives an empty text, so the step itself does not fail over it.
std::string read_report(const std::filesystem::path& report) {
    return platform::read_file(report).value_or(std::string());
}

// The whole list is built before the first step runs, which gives the progress callback its total.
// Order counts: the component start step comes ahead of the single component checks.
std::vector<Step> steps() {
    std::vector<Step> out;
    out.push_back({"Full scan", [] { return read_report(engine::run_main()); }});
    for (const auto& scenario : app::SCENARIOS) {
        // The key is copied into the closure, which runs long after this loop has ended.
        out.push_back({fmt::format("Scenario: {}", scenario.engine_title), [key = scenario.key] {
                           (void)engine::run_scenario_scan(key);
                           return std::string();
                       }});
    }
    out.push_back({"Component checks: start", [] {
                       components::start_component_diagnostics();
                       return std::string();
                   }});
    for (const auto& row : components::catalogue()) {
        // This closure holds a reference, not a copy, so the catalogue's rows must stay in place
        // until the step has run.
        out.push_back({fmt::format("Component check: {}", row.menu_label), [&row] {
                           components::run_check(row);
                           return std::string();
                       }});
    }
    out.push_back({"Scan of all components", [] {
                       components::run_scan_all();
                       return std::string();
                   }});
    for (const auto& [number, text] : scenarios::further_checks()) {
        out.push_back({fmt::format("Further check: {}", text), [number = number] {
                           (void)scenarios::run_scenario_check(number);
                           return std::string();
                       }});
    }
    return out;
}

// The steps write their reports and details files into the working directory: a private folder
// for the time of the recording, so that nothing of it is left behind.
class WorkingFolder {
  public:
    // The working directory belongs to the whole process, so relative paths resolve differently
    // while this object lives.
    WorkingFolder() : folder_("pexlo-record"), previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder_.path());
    }
    ~WorkingFolder() {
        // The destructor body runs before the members are destroyed, so the process has left the
        // folder by the time folder_ goes; some systems refuse to remove a current directory. The
        // error_code overload keeps a failed return from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

  private:
    platform::PrivateTempFolder folder_;
    std::filesystem::path previous_;
};

// Why the profile could not be written there, found before a long recording starts.
std::optional<std::string> unwritable(const std::filesystem::path& target) {
    const auto shown = platform::path_to_utf8(target);
    std::error_code error;
    // The is_directory calls take an error_code, so a path that cannot be examined counts as no
    // folder instead of throwing.
    if (std::filesystem::is_directory(target, error)) return "cannot write " + shown + ": it is a folder";
    const auto folder = target.parent_path();
    if (!std::filesystem::is_directory(folder, error))
        return "cannot write " + shown + ": the folder " + platform::path_to_utf8(folder) + " does not exist";
    try {
        // A sibling of the target, written and removed again: the same rights the final write needs.
        const auto probe = folder / (".~" + platform::path_to_utf8(target.filename()) + ".check");
        // For "profile.json" this writes an empty ".~profile.json.check" beside it, leaving an
        // existing profile untouched. A failed removal is ignored, since only the write decides
        // the result.
        platform::write_file_atomic(probe, "");
        std::filesystem::remove(probe, error);
    } catch (const std::system_error& e) {
        return "cannot write " + shown + ": " + e.code().message();
    }
    return std::nullopt;
}

// Commands whose whole output is one identifier.
struct WholeAnswer {
    std::string_view command;
    redact::IdentifierKind kind;
};
constexpr WholeAnswer WHOLE_ANSWERS[] = {
    {"hostname", redact::IdentifierKind::ComputerName},
    {"hostname -s", redact::IdentifierKind::ComputerName},
    {"hostname -f", redact::IdentifierKind::ComputerName},
    {"hostname -d", redact::IdentifierKind::DomainName},
    {"whoami", redact::IdentifierKind::UserName},
    {"id -un", redact::IdentifierKind::UserName},
};

void learn_from_whole_answer(redact::Redactor& redactor, std::string_view question, const json& answer) {
    const auto stdout_text = answer.find("stdout");
    if (stdout_text == answer.end() || !stdout_text->is_string()) return;
    for (const auto& whole : WHOLE_ANSWERS) {
        // The question must equal the command exactly, because the entire stdout is taken as the
        // identifier; "hostname -s" and "hostname" therefore need rows of their own.
        if (question == whole.command) redactor.add_known(whole.kind, stdout_text->get<std::string>());
    }
}

// nmcli's terse rows name networks without labels: "yes:Orchard-5G:84:..." under "-f ACTIVE,SSID,...".
void learn_from_terse_rows(redact::Redactor& redactor, std::string_view question, const json& answer) {
    if (!question.starts_with("nmcli ") || question.find(" -t") == std::string_view::npos) return;
    const auto fields_at = question.find(" -f ");
    const auto stdout_text = answer.find("stdout");
    if (fields_at == std::string_view::npos || stdout_text == answer.end() || !stdout_text->is_string())
        return;
    // Skips the four characters of " -f " and reads to the next space: "nmcli -t -f ACTIVE,SSID
    // dev wifi" leaves "ACTIVE,SSID". Without a further space, find gives npos and substr keeps
    // the rest.
    auto fields_text = question.substr(fields_at + 4);
    fields_text = fields_text.substr(0, fields_text.find(' '));
    std::vector<std::string> fields;
    // A missing comma counts as one at the end, so "ACTIVE,SSID" (11 characters) is cut at 6 and
    // 11, and start becomes 12, which ends the loop. The "<=" keeps an empty last name after a
    // trailing comma, so names and columns stay aligned.
    for (std::size_t start = 0; start <= fields_text.size();) {
        const auto comma = std::min(fields_text.find(',', start), fields_text.size());
        fields.emplace_back(fields_text.substr(start, comma - start));
        start = comma + 1;
    }
    std::istringstream rows(stdout_text->get<std::string>());
    for (std::string row; std::getline(rows, row);) {
        // Colons inside a value are escaped as "\:".
        std::vector<std::string> values(1);
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The escaped character is taken literally and skipped, so "a\:b:84" gives "a:b" and
            // "84". A lone backslash at the end of the row is kept as text.
            if (row[i] == '\\' && i + 1 < row.size()) {
                values.back().push_back(row[++i]);
            } else if (row[i] == ':') {
                values.emplace_back();
            } else if (row[i] != '\r') {
                values.back().push_back(row[i]);
            }
        }
        // Names and values are paired by position, up to the shorter of the two lists.
        for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i)
            redactor.add_field(fields[i], values[i]);
    }
}

// The header keys are set first because ordered_json keeps insertion order, which puts them at the
// top of the file.
json finished_profile(json recorded, bool redacted) {
    json profile = json::object();
    profile["name"] = "recorded machine";
    profile["description"] =
        fmt::format("Recorded by {} {} with --record-profile", app::APP_NAME, app::APP_VERSION);
    profile["os"] = recorded["os"];
    profile["redacted"] = redacted;
    if (redacted) {
        json kinds = json::array();
        for (const auto& row : redact::identifier_kinds()) kinds.push_back(row.key);
        profile["redaction"] = {{"kinds", std::move(kinds)}};
    }
    for (auto& [key, value] : recorded.items()) {
        // Keys already set win over recorded ones of the same name. The value can be moved out
        // because this function owns its copy of the recording.
        if (!profile.contains(key)) profile[key] = std::move(value);
    }
    return profile;
}

}  // namespace record_steps

// Steps run one after another, each with its own captured output. For three steps the callback
// gets 0, 1 and 2 of 3, then "Done" with 3 of 3.
std::vector<StepOutput> run_record_steps(const RecordProgressCallback& progress) {
    record_steps::WorkingFolder working_folder;
    const auto all = record_steps::steps();
    std::vector<StepOutput> outputs;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& step = all[i];
        if (progress) progress({step.name, static_cast<int>(i), static_cast<int>(all.size())});
        StepOutput output{step.name, {}, {}};
        {
            // The capture covers the error lines below too, so a failure shows in the step's text.
            // Its scope ends before the next progress call, which keeps output of the callback out
            // of the recorded text.
            platform::OutputCapture capture;
            try {
                output.report = step.run();
            } catch (...) {
                // A step that fails as a whole is part of what the machine showed; the others go on.
                try {
                    // Rethrows the exception being handled, so that its type can be sorted out in
                    // one place; the report stays empty.
                    throw;
                } catch (const std::exception& e) {
                    platform::say(std::string("Error: ") + e.what());
                } catch (...) {
                    platform::say("Error: unknown failure");
                }
            }
            output.text = capture.text();
        }
        outputs.push_back(std::move(output));
    }
    if (progress) progress({"Done", static_cast<int>(all.size()), static_cast<int>(all.size())});
    return outputs;
}

RecordResult record_machine_profile(const std::filesystem::path& path, const RecordOptions& options,
                                    const RecordProgressCallback& progress) {
    RecordResult result;
    result.redacted = options.redact;
    std::error_code error;
    // Must happen before the steps run, because they change the working directory and a relative
    // path would then point into the temporary folder.
    result.path = std::filesystem::absolute(path, error);
    if (error) {
        result.error_text = "cannot write " + platform::path_to_utf8(path) + ": " + error.message();
        return result;
    }
    if (const auto problem = record_steps::unwritable(result.path)) {
        result.error_text = *problem;
        return result;
    }

    // Both hooks below hold a reference to this object, so it has to outlive the recording host.
    redact::Redactor redactor;
    platform::RecordingHost::Options host_options;
    for (const auto name : app::ENGINE_VARIABLES) host_options.unrecorded_variables.emplace(name);
    host_options.unrecorded_variables.emplace(app::MACHINE_PROFILE_VARIABLE);
    // A recording shows nothing and sends nothing.
    host_options.hidden_variables.emplace(app::OPEN_REPORT_VARIABLE);
    host_options.hidden_variables.emplace(app::AUTO_UPLOAD_VARIABLE);
    if (options.redact) {
        // An answer follows its question on the same thread.
        static thread_local std::string last_question;
        host_options.on_question = [&redactor](std::string_view question) {
            // Assigning to the string copies the text, so it is still there when the answer
            // arrives, whatever becomes of the view.
            last_question = question;
            redactor.add_question(question);
        };
        host_options.on_answer = [&redactor](const nlohmann::ordered_json& answer) {
            record_steps::learn_from_terse_rows(redactor, last_question, answer);
            record_steps::learn_from_whole_answer(redactor, last_question, answer);
            redactor.scan(answer);
        };
    }

    // Taking the current host out hands over its ownership; null means none was installed, and a
    // native one is made to answer the questions.
    auto inner = platform::set_host(nullptr);
    if (!inner) inner = platform::make_native_host();
    auto recording_owner =
        std::make_unique<platform::RecordingHost>(std::move(inner), std::move(host_options));
    // Ownership moves to set_host in the next statement, so this pointer is the way back to the
    // recorder; it is valid until recording_back is reset.
    auto* recording = recording_owner.get();
    platform::set_host(std::move(recording_owner));
    try {
        result.outputs = run_record_steps(progress);
    } catch (const std::exception& e) {
        // The exception stops here so that the code below still puts the previous host back; the
        // error return comes only after that.
        result.error_text = std::string("the recording failed: ") + e.what();
    }
    // Profile and answer count are read while the recorder still exists.
    auto profile = recording->profile();
    result.answers = static_cast<int>(recording->answers());
    // The recorder is taken out first, then gives up its inner host for reinstallation, and only
    // then is destroyed; resetting it earlier would leave release_inner working on a dead object.
    auto recording_back = platform::set_host(nullptr);
    platform::set_host(recording->release_inner());
    recording_back.reset();
    if (!result.error_text.empty()) return result;

    profile = record_steps::finished_profile(std::move(profile), options.redact);
    if (options.redact) {
        profile = redactor.json(profile);
        for (auto& output : result.outputs) {
            output.text = redactor.text(output.text);
            output.report = redactor.text(output.report);
        }
    }
    try {
        // The replace handler turns invalid UTF-8 into U+FFFD; the default one would throw a JSON
        // exception, which the catch for system_error does not handle.
        platform::write_file_atomic(
            result.path, profile.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    } catch (const std::system_error& e) {
        result.error_text = "cannot write " + platform::path_to_utf8(result.path) + ": " + e.code().message();
        return result;
    }
    // Set only once the file is written; the earlier returns carry their reason in error_text.
    result.ok = true;
    return result;
}

}  // namespace pexlo::record
