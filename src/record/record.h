// Records this machine for support: the full scan, every component check and every scenario run
// against the machine through a host that passes every question through and keeps what was asked and
// answered. The result is a machine profile that PEXLO_MACHINE_PROFILE replays on any machine.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pexlo::record {

struct RecordOptions {
    // Replace serial numbers, addresses, names and user folders before the profile is written.
    bool redact = true;
};

// One step of a recording: "Full scan", "Component check: Battery", "Scenario: No sound", ...
struct RecordProgress {
    std::string step;
    int done = 0;  // steps finished before this one
    int total = 0;
};

using RecordProgressCallback = std::function<void(const RecordProgress&)>;

// What one step printed (and for the scans, the report it wrote), as the recorded run showed it.
struct StepOutput {
    std::string step;
    std::string text;
    std::string report;  // the HTML report of a scan; empty for the other steps
};

struct RecordResult {
    bool ok = false;
    std::string error_text;      // what failed, for a user: "cannot write /x/profile.json: Permission denied"
    std::filesystem::path path;  // the written profile
    bool redacted = false;
    int answers = 0;  // questions recorded
    // Every step's output, redacted as the profile is: what a replay of the profile prints again.
    std::vector<StepOutput> outputs;
};

// The steps of a recording, run against the current host (a replayed profile, to compare with the
// recorded run): the full scan, every scenario in the engine's scenario mode, every component check
// and the scan of all components, and the scenario console's further checks. Files the steps write
// go to a private temporary folder that is removed afterwards.
std::vector<StepOutput> run_record_steps(const RecordProgressCallback& progress = {});

// Writes the profile to a temporary file beside the path and renames it into place only when it is
// complete, so a failed recording never leaves a half-written profile.
RecordResult record_machine_profile(const std::filesystem::path& path, const RecordOptions& options = {},
                                    const RecordProgressCallback& progress = {});

// pexlo --record-profile FILE [--no-redact]: records with progress on the console; returns the exit
// code (0 written, 1 failed, 2 usage error).
int record_cli(const std::vector<std::string>& args);

}  // namespace pexlo::record
