// Running one scenario the way the window does: in a working folder of its own, with its printed lines
// captured, then reading the details file it left there.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/scenarios/scenarios.h"
#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::testing_support {

struct ScenarioOutcome {
    std::string printed;
    std::optional<std::string> details;  // nullopt when the file was not written
    std::optional<std::string> error;    // what ended the scenario, if anything did
};

// Runs the scenario in a fresh folder. prepare(folder) may plant things there first (a folder in the
// details file's place).
template <typename Prepare>
ScenarioOutcome run_scenario(scenarios::Diagnostic diagnostic, std::string_view details_file, Prepare prepare) {
    TempDir folder;
    prepare(folder.path());
    ScopedCurrentPath here(folder.path());
    ScenarioOutcome outcome;
    {
        platform::OutputCapture capture;
        try {
            diagnostic();
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        outcome.printed = capture.text();
    }
    const auto file = folder / details_file;
    if (std::filesystem::is_regular_file(file)) outcome.details = platform::read_file(file);
    return outcome;
}

inline ScenarioOutcome run_scenario(scenarios::Diagnostic diagnostic, std::string_view details_file) {
    return run_scenario(diagnostic, details_file, [](const std::filesystem::path&) {});
}

// The details file's name taken by a folder: writing it must fail.
inline ScenarioOutcome run_with_unwritable_details(scenarios::Diagnostic diagnostic, std::string_view details_file) {
    return run_scenario(diagnostic, details_file,
                        [&](const std::filesystem::path& folder) { std::filesystem::create_directory(folder / details_file); });
}

// A recorded machine's profile, to be changed before it is installed.
inline nlohmann::ordered_json profile_of(const std::string& name) {
    return machine(name)->profile();
}

// Puts an answer before all others, so that it wins over a recorded one for the same command.
inline void answer_first(nlohmann::ordered_json& profile, nlohmann::ordered_json answer) {
    profile["commands"].insert(profile["commands"].begin(), std::move(answer));
}

// Lines joined by the Windows line end, as the details files of a Windows machine hold them.
inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The printed lines joined by "\n", as say() writes them.
inline std::string printed_lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Local time is UTC while alive, so that moments print the same everywhere.
class ScopedUtc {
  public:
    ScopedUtc() {
        if (const char* tz = std::getenv("TZ")) previous_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~ScopedUtc() {
        if (previous_) {
            ::setenv("TZ", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedUtc(const ScopedUtc&) = delete;
    ScopedUtc& operator=(const ScopedUtc&) = delete;

  private:
    std::optional<std::string> previous_;
};

}  // namespace pexlo::testing_support
