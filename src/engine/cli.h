// The engine's command line: the arguments after --scan-engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/replay/replay_host.h"

namespace pexlo::engine {

// Parses the options, runs the pipeline or the scenario mode, and returns the exit code:
// 0 when the run reached its end, 1 on an unhandled failure, 2 on a usage error. On 1 and 2 the last
// line written to the error stream names the failure.
//
// PEXLO_MACHINE_PROFILE names a machine profile to replay instead of asking this machine (to reproduce
// a recorded machine, and for end-to-end tests).
int cli(const std::vector<std::string>& args);

struct EngineOptions {
    std::vector<std::string> components;  // in the given order, repetitions kept
    std::string scan_type = "full";
    std::string scenario;  // empty when not given
    std::string data_file;  // --json FILE: where the scan data document is written as well; empty for none
};

struct ParsedArguments {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::Run;
    EngineOptions options;
    std::string error;  // what was wrong, for UsageError
};

ParsedArguments parse_engine_arguments(const std::vector<std::string>& args);

// The one-line usage summary and the full help text.
std::string engine_usage();
std::string engine_help();

// Loads a machine profile to replay. The engine's own environment variables (PEXLO_OPEN_REPORT and the
// upload settings) that are set in the current host carry over into the replayed machine, so that a
// parent still steers the run. Throws std::runtime_error naming the file when it cannot be loaded.
std::unique_ptr<platform::ReplayHost> load_machine_profile(const std::filesystem::path& profile,
                                                           const platform::Host& current);

}  // namespace pexlo::engine
