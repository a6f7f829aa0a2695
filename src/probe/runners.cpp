/*
 * Runs shell lines, argument vectors and PowerShell scripts along one path: the JSON helper calls
 * run_powershell, that calls the argument form of run_command, and both forms end in run_request.
 * An empty string means success without output, nullopt means failure. describe_failure stands
 * apart and words a caught exception.
 */
#include "probe/runners.h"

#include <cstdlib>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "probe/text.h"

namespace pexlo::probe {
namespace {

std::string type_name(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, so it is copied and
    // then released with free.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
        std::string name(demangled);
        std::free(demangled);
        return name;
    }
#endif
    return type.name();
}

std::optional<std::string> run_request(platform::ProcessRequest request, const CommandOptions& options) {
    request.timeout = options.timeout;
    request.decoding = options.decoding;
    request.errors = options.errors;
    const auto result = platform::host().run(request);
    if (!result.succeeded()) return std::nullopt;
    return trim(result.out);
}

}  // namespace

std::string describe_failure(std::exception_ptr failure, FailureWording wording) {
    try {
        // Rethrowing is the way to get at the exception's type; failure must not be null.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::string message = e.what();
        // typeid on the reference gives the thrown object's own type, not std::exception.
        return message.empty() && wording.name_silent_type ? type_name(typeid(e)) : message;
    } catch (...) {
        return std::string(wording.unknown);
    }
}

std::optional<std::string> run_command(const std::string& command_line, CommandOptions options) {
    return run_request(platform::ProcessRequest::shell(command_line), options);
}

std::optional<std::string> run_command(const std::vector<std::string>& argv, CommandOptions options) {
    return run_request(platform::ProcessRequest::args(argv), options);
}

std::optional<std::string> run_powershell(const std::string& script, std::chrono::milliseconds timeout) {
    // The script's output encoding is set before the script runs and has to agree with the Utf8
    // decoding passed below.
    const std::string prefixed = "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; " + script;
    return run_command(
        std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command", prefixed},
        CommandOptions{timeout, platform::Decoding::Utf8, platform::DecodeErrors::Replace});
}

std::vector<Json> run_powershell_json(const std::string& script, std::chrono::milliseconds timeout) {
    // The pipe is added to the end of the text, so in a script of several statements only the last
    // one is converted to JSON.
    const auto output = run_powershell(script + " | ConvertTo-Json -Depth 3 -Compress", timeout);
    if (!output) return {};
    return parse_json_records(*output).value_or(std::vector<Json>{});
}

}  // namespace pexlo::probe
