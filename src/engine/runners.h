// Running outside commands from the collectors. Thin helpers over the host's process runner; each
// turns every kind of failure into "no output".
#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"
#include "platform/host.h"

namespace pexlo::engine {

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

// Firmware placeholder texts that are not real identifiers (compared in upper case).
extern const std::vector<std::string_view> PLACEHOLDER_IDS;

// The first candidate that is a real identifier, trimmed; empty when none is. Each candidate is turned
// into text and trimmed first (null and absent count as empty).
std::string first_real(const std::vector<Json>& candidates);

// Helpers shared by the collectors.
std::string trim(std::string_view text);
std::string to_upper(std::string_view text);
// The message of the exception being handled, or "unknown error".
std::string describe_failure(std::exception_ptr failure);

}  // namespace pexlo::engine
