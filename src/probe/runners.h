// Running outside commands from the probes. Thin helpers over the host's process runner; each
// turns every kind of failure into "no output".
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"
#include "probe/json.h"

namespace pexlo::probe {

using namespace std::chrono_literals;

struct CommandOptions {
    std::chrono::milliseconds timeout = 60s;
    platform::Decoding decoding = platform::Decoding::SystemDefault;
    platform::DecodeErrors errors = platform::DecodeErrors::Replace;
};

// Runs a command line through the system shell. Returns the standard output trimmed of surrounding
// white space, or nullopt when the command exits non-zero, times out, cannot start or cannot be decoded.
std::optional<std::string> run_command(const std::string& command_line, CommandOptions options = {});
// The same for an argument vector started directly (no shell).
std::optional<std::string> run_command(const std::vector<std::string>& argv, CommandOptions options = {});

// Runs a PowerShell script (powershell -NoProfile -NonInteractive -Command) with UTF-8 output.
std::optional<std::string> run_powershell(const std::string& script, std::chrono::milliseconds timeout = 60s);

// Runs the script piped into ConvertTo-Json and always returns a list of records: an object becomes a
// one-element list, an array is returned as it is, anything else (or no output) is an empty list.
std::vector<Json> run_powershell_json(const std::string& script, std::chrono::milliseconds timeout = 60s);

// How a caught failure reads: the exception's message; for an empty message its type name when
// name_silent_type is set (else the empty message); `unknown` for anything that is no std::exception.
struct FailureWording {
    std::string_view unknown = "unknown error";
    bool name_silent_type = false;
};
std::string describe_failure(std::exception_ptr failure, FailureWording wording = {});

}  // namespace pexlo::probe
