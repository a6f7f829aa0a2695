// The command runners of the component checks and the reader of "field : value" lines.
#pragma once

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostics/components/unchecked.h"

namespace pexlo::components {

using namespace std::chrono_literals;

// A command that timed out, could not be started or was refused access. The checks catch it.
class CommandError : public ProbeFailure {
  public:
    using ProbeFailure::ProbeFailure;
};

struct Completed {
    int exit_code = 0;
    std::string out;  // console (OEM) code page, undecodable bytes replaced
    std::string err;
};

// Starts the argument vector directly (no shell), without a console window; throws CommandError on a
// time-out (the whole process tree is killed), when the program cannot be started, or when it exits
// with a failure and answers "access denied".
Completed run(const std::vector<std::string>& args, std::chrono::seconds timeout = 10s);

// netsh with the arguments: exit code and standard output, read as UTF-8 when it is valid UTF-8 and
// with the ANSI code page otherwise (netsh writes that code page when redirected).
std::pair<int, std::string> run_netsh(const std::vector<std::string>& args, std::chrono::seconds timeout = 10s);

// Runs a PowerShell script through run() as `powershell -NoProfile -Command {script}`.
Completed run_powershell(const std::string& script, std::chrono::seconds timeout);

// The values of every line "{field} : {value}" for exactly that field (case-insensitive; the field must
// open the line after blanks, so "SSID" does not match a "BSSID" line), in line order.
std::vector<std::string> field_values(std::string_view text, std::string_view field);

// True when any "State" value equals "connected", without regard to case.
bool wifi_connected(std::string_view netsh_interfaces);

}  // namespace pexlo::components
