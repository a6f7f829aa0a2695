// Records this machine for support: the full scan, every component check and every scenario run
// against the machine through a host that passes every question through and keeps what was asked and
// answered. The result is a machine profile that PEXLO_MACHINE_PROFILE replays on any machine.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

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

struct RecordResult {
    bool ok = false;
    std::string error_text;  // what failed, for a user: "cannot write /x/profile.json: Permission denied"
    std::filesystem::path path;  // the written profile
    bool redacted = false;
    int answers = 0;  // questions recorded
};

// Writes the profile to a temporary file beside the path and renames it into place only when it is
// complete, so a failed recording never leaves a half-written profile.
RecordResult record_machine_profile(const std::filesystem::path& path, const RecordOptions& options = {},
                                    const RecordProgressCallback& progress = {});

}  // namespace pexlo::record
