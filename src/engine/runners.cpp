/*
 * Runs outside commands for the collectors and tidies what they print. The command functions end
 * in run_request, which applies the options and reduces the result to trimmed text or nothing; the
 * PowerShell ones add layers on top, first UTF-8 output and then JSON records. Separately,
 * first_real picks a usable hardware identifier by comparing candidates with the placeholder list.
 */
#include "engine/runners.h"

#include <algorithm>
#include <cctype>

namespace pexlo::engine {
namespace {

std::optional<std::string> run_request(platform::ProcessRequest request, const CommandOptions& options) {
    request.timeout = options.timeout;
    request.decoding = options.decoding;
    request.errors = options.errors;
    const auto result = platform::host().run(request);
    // A command that succeeds without printing gives an empty string, not nullopt, so callers can
    // tell silence from failure.
    if (!result.succeeded()) return std::nullopt;
    return trim(result.out);
}

// The text form of a candidate identifier.
std::string text_of(const Json& value) {
    // Null and strings are handled before dump, which would turn null into the word "null" and put
    // quotes around a string. A number such as 123456789 becomes its digits and can then match a
    // placeholder.
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

}  // namespace

// Entries are compared as whole texts with an upper-cased candidate, so a new entry must be in
// upper case or it will never match.
const std::vector<std::string_view> PLACEHOLDER_IDS = {
    "O.E.M.",
    "SYSTEM SKU",
    "NOT AVAILABLE",
    "NOT SPECIFIED",
    "DEFAULT STRING",
    "NOT APPLICABLE",
    "SYSTEM VERSION",
    "SYSTEM MANUFACTURER",
    "SYSTEM PRODUCT NAME",
    "SYSTEM SERIAL NUMBER",
    "CHASSIS SERIAL NUMBER",
    "TO BE FILLED BY O.E.M",
    "TO BE FILLED BY O.E.M.",
    "BASE BOARD SERIAL NUMBER",
    "",
    "0",
    "NA",
    "OEM",
    "SKU",
    "NONE",
    "DEFAULT",
    "INVALID",
    "UNKNOWN",
    "123456789",
    "0123456789",
    "XXXXXXXXXX",
    "DEFAULT_STRING",
    "N/A",
};

std::string trim(std::string_view text) {
    // The cast matters: isspace is undefined for negative values, which bytes above 127 can be
    // when char is signed.
    const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string to_upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Rethrowing is the way to reach the exception's type. The pointer must not be null, since
// rethrowing a null one is undefined.
std::string describe_failure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::optional<std::string> run_command(const std::string& command_line, CommandOptions options) {
    return run_request(platform::ProcessRequest::shell(command_line), options);
}

std::optional<std::string> run_command(const std::vector<std::string>& argv, CommandOptions options) {
    return run_request(platform::ProcessRequest::args(argv), options);
}

std::optional<std::string> run_powershell(const std::string& script, std::chrono::milliseconds timeout) {
    // The encoding is set before the script prints anything and has to agree with the Utf8
    // decoding requested below.
    const std::string prefixed = "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; " + script;
    return run_command(
        std::vector<std::string>{"powershell", "-NoProfile", "-NonInteractive", "-Command", prefixed},
        CommandOptions{timeout, platform::Decoding::Utf8, platform::DecodeErrors::Replace});
}

std::vector<Json> run_powershell_json(const std::string& script, std::chrono::milliseconds timeout) {
    // The pipe is appended as text, so it takes only the last statement of the script, and the
    // script must not end in a semicolon. Values nested deeper than the depth given are flattened
    // to text.
    const auto output = run_powershell(script + " | ConvertTo-Json -Depth 3 -Compress", timeout);
    if (!output || output->empty()) return {};
    // With exceptions off, bad JSON gives a discarded value that is neither object nor array and
    // so ends as an empty list. PowerShell writes a single result as a bare object, hence the two
    // cases.
    const auto parsed = Json::parse(*output, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) return {parsed};
    if (parsed.is_array()) return parsed.get<std::vector<Json>>();
    return {};
}

std::string first_real(const std::vector<Json>& candidates) {
    for (const auto& candidate : candidates) {
        // Only the comparison uses upper case: " Default string " is skipped as "DEFAULT STRING",
        // while "abC12" comes back with its own letter case. Earlier candidates win, so callers
        // list the preferred source first.
        auto text = trim(text_of(candidate));
        const auto upper = to_upper(text);
        if (std::find(PLACEHOLDER_IDS.begin(), PLACEHOLDER_IDS.end(), upper) == PLACEHOLDER_IDS.end())
            return text;
    }
    return {};
}

}  // namespace pexlo::engine
