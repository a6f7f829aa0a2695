/*
 * Runs the external programs of the component checks and picks values out of their text. Every run
 * passes through one helper, which returns only when the program exited without a refusal and
 * turns a time-out, a failed start or a refusal into a CommandError; the runners differ in the
 * decoding they ask for and in what they return.
 */
#include "diagnostics/components/commands.h"

#include <fmt/format.h>

#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::components {
namespace {

// For error messages only: arguments are not quoted, so one with blanks cannot be told from two.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const auto& arg : args) {
        if (!text.empty()) text += ' ';
        text += arg;
    }
    return text;
}

platform::ProcessResult start(std::vector<std::string> args, std::chrono::seconds timeout,
                              platform::Decoding decoding) {
    auto request = platform::ProcessRequest::args(std::move(args));
    request.timeout = timeout;
    request.decoding = decoding;
    request.errors = platform::DecodeErrors::Replace;
    auto result = platform::host().run(request);
    // The arguments were moved into the request, so the program's name has to be read from there.
    const auto& program = request.argv.front();
    switch (result.status) {
        case platform::ProcessStatus::Exited:
            // Any other non-zero exit code is returned as a normal result; callers must look at it
            // themselves.
            if (refused_answer(result.exit_code, result.out, result.err)) {
                throw CommandError(fmt::format("Command '{}' was refused: {}", joined(request.argv),
                                               probe::trim(result.err.empty() ? result.out : result.err)),
                                   program_refused(program));
            }
            return result;
        case platform::ProcessStatus::TimedOut:
            throw CommandError(fmt::format("Command '{}' timed out after {} seconds", joined(request.argv),
                                           timeout.count()),
                               program_timed_out(program, timeout.count()));
        default:
            throw CommandError(fmt::format("Command '{}' failed: {}", joined(request.argv),
                                           result.error_text.empty() ? "could not be started" : result.error_text),
                               program_missing(program));
    }
}

}  // namespace

Completed run(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    auto result = start(args, timeout, platform::Decoding::ConsoleOem);
    return {result.exit_code, std::move(result.out), std::move(result.err)};
}

std::pair<int, std::string> run_netsh(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    std::vector<std::string> argv{"netsh"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto result = start(std::move(argv), timeout, platform::Decoding::Utf8ElseAnsi);
    return {result.exit_code, std::move(result.out)};
}

Completed run_powershell(const std::string& script, std::chrono::seconds timeout) {
    return run({"powershell", "-NoProfile", "-Command", script}, timeout);
}

// Only blanks may stand between field and colon, so "SSID" skips a line "SSID 1 : home". The value
// starts after the first colon and keeps later ones: "Time : 10:30" gives "10:30". An empty value
// is kept as an empty string.
std::vector<std::string> field_values(std::string_view text, std::string_view field) {
    std::vector<std::string> values;
    for (auto line : probe::split_lines(text)) {
        std::size_t i = 0;
        while (i < line.size() && probe::is_space(line[i])) ++i;
        if (line.size() - i < field.size() || !probe::iequals(line.substr(i, field.size()), field)) continue;
        i += field.size();
        while (i < line.size() && probe::is_space(line[i])) ++i;
        if (i >= line.size() || line[i] != ':') continue;
        ++i;
        values.emplace_back(probe::trim_view(line.substr(i)));
    }
    return values;
}

// Compares the whole value, so "disconnected" does not count although it contains the word.
bool wifi_connected(std::string_view netsh_interfaces) {
    for (const auto& state : field_values(netsh_interfaces, "State")) {
        if (probe::iequals(state, "connected")) return true;
    }
    return false;
}

}  // namespace pexlo::components
