// Running one scenario against a recorded machine, in a fresh working directory, with its printed
// summary and its details file at hand.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/output.h"
#include "support/replay.h"
#include "support/temp_dir.h"

namespace pexlo::scenarios::test {

using nlohmann::ordered_json;

// A machine profile of tests/fixtures/machines as JSON, to change a detail before replaying it.
inline ordered_json machine_profile(const std::string& name) {
    return testing_support::machine(name)->profile();
}

class ScenarioRun {
  public:
    explicit ScenarioRun(ordered_json profile) : folder_(), cwd_(folder_.path()), replay_(host_for(std::move(profile))) {}

    // Runs the scenario and returns what it printed.
    template <typename Scenario>
    std::string operator()(Scenario scenario) {
        platform::OutputCapture capture;
        scenario();
        return capture.text();
    }

    // The details file as written, "" when there is none.
    std::string details(const std::string& name) const {
        return platform::read_file(folder_.path() / name).value_or("");
    }
    const std::filesystem::path& folder() const { return folder_.path(); }
    platform::ReplayHost& host() const { return *replay_; }

  private:
    static std::unique_ptr<platform::ReplayHost> host_for(ordered_json profile) {
        auto host = std::make_unique<platform::ReplayHost>(std::move(profile));
        // "writes" answers of the shared profiles read their files beside the profiles.
        host->set_profile_folder(std::string(PEXLO_FIXTURES_DIR) + "/machines");
        return host;
    }

    testing_support::TempDir folder_;
    testing_support::ScopedCurrentPath cwd_;
    testing_support::ReplayGuard replay_;
};

// "=== Diagnosing {title} ===" and the summary, as printed.
inline std::string summary(const std::string& title, const std::vector<std::string>& results,
                           const std::vector<std::string>& recommendations) {
    std::string text = "=== Diagnosing " + title + " ===\nResult:\n";
    for (const auto& result : results) text += "- " + result + "\n";
    text += "Recommendation:\n";
    for (const auto& recommendation : recommendations) text += "- " + recommendation + "\n";
    return text;
}

// Lines written with "\n" here as a Windows details file holds them.
inline std::string crlf(const std::string& lines) {
    std::string converted;
    for (const char c : lines) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

// True when the details hold these lines in a row.
inline bool has_lines(const std::string& details, const std::string& lines) {
    return details.find(crlf(lines)) != std::string::npos;
}

}  // namespace pexlo::scenarios::test
