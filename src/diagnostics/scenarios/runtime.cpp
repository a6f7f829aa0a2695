/*
 * Runs the external commands and host queries behind the diagnostic scenarios and turns their
 * outcomes into text, records or a stated reason why a check did not run. Shell commands report
 * failure inside a CommandOutcome, while the PowerShell helpers throw, except the thermal query,
 * which returns its reason. Those reasons feed how_to_let_it_run, which picks advice by searching
 * for phrases, so the wording of the messages is part of the contract between them. Headings and
 * summaries go to the output and also to the innermost SummaryRecording alive on the same thread.
 */
#include "diagnostics/scenarios/runtime.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "diagnostics/components/status.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/json.h"
#include "probe/text.h"
#include "probe/values.h"

namespace pexlo::scenarios {
namespace {

using platform::ProcessStatus;

// Selects devices whose error code is not zero. The three properties kept are the ones
// format_problem_device reads, so the two have to change together.
constexpr std::string_view PROBLEM_DEVICES_SCRIPT =
    "Get-CimInstance Win32_PnPEntity | Where-Object {$_.ConfigManagerErrorCode -ne 0} | "
    "Select-Object Name, PNPDeviceID, ConfigManagerErrorCode | ConvertTo-Json";

// "-ErrorAction Stop" makes a failed query end PowerShell with a nonzero exit code, which
// read_thermal_zones relies on to tell a refused or missing sensor from an empty answer.
constexpr std::string_view THERMAL_SCRIPT =
    "Get-CimInstance -Namespace root/wmi -ClassName MSAcpi_ThermalZoneTemperature -ErrorAction Stop | "
    "Select-Object InstanceName, CurrentTemperature | ConvertTo-Json";

constexpr std::string_view DEFAULT_TEST_HOST = "dns.google";

// "time", blanks, "=" or "<", blanks, digits, blanks, "ms", in any letter case.
bool has_round_trip_time(std::string_view text) {
    const std::string lowered = probe::lower(text);
    // Tries every "time" in the text, because an earlier one may belong to other words. "time<1ms"
    // and "Time = 12 ms" both match; a "time" without a sign, digits and unit after it moves the
    // search on.
    for (std::size_t at = lowered.find("time"); at != std::string::npos; at = lowered.find("time", at + 1)) {
        std::size_t i = at + 4;
        // Captures the position by reference, so each call moves it past the blanks.
        const auto blanks = [&] {
            while (i < lowered.size() && probe::is_space(lowered[i])) ++i;
        };
        blanks();
        if (i >= lowered.size() || (lowered[i] != '=' && lowered[i] != '<')) continue;
        ++i;
        blanks();
        const std::size_t digits = i;
        while (i < lowered.size() && probe::is_ascii_digit(lowered[i])) ++i;
        if (i == digits) continue;
        blanks();
        // The position is at most the length of the text, which compare accepts; at the very end
        // it compares an empty piece and gives no match.
        if (lowered.compare(i, 2, "ms") == 0) return true;
    }
    return false;
}

// The first word of a command line: the program the shell was asked to start.
std::string program_of(std::string_view command) {
    const auto trimmed = probe::trim(command);
    // Without a blank, find returns npos and substr keeps the whole text. "netsh wlan show
    // interfaces" gives "netsh".
    return trimmed.substr(0, trimmed.find(' '));
}

// Windows' own console tools: elsewhere their absence means the system has no such source, not that a
// tool is missing.
bool is_windows_tool(std::string_view program) {
    for (const auto tool : {"ipconfig", "netsh", "wevtutil", "powercfg", "powershell", "route"}) {
        if (probe::iequals(program, tool)) return true;
    }
    return false;
}

// Why a program did not start, as the advice reads it.
std::string not_started(std::string_view command, std::string_view why) {
    // Both wordings are phrases that how_to_let_it_run looks for. The first leads to advice that
    // the system has no such source, the second to advice to install the program, so rewording
    // either one changes the advice.
    const auto program = program_of(command);
    if (platform::host().os() != platform::OsKind::Windows && is_windows_tool(program))
        return fmt::format("{} ({}: {})", NOT_ON_THIS_SYSTEM, program, why);
    return fmt::format("{} could not be started: {}", program, why);
}

// Exit codes by which the shell says that it found no such program (POSIX sh: 127 not found, 126 not
// executable; cmd.exe: 9009 not recognized).
bool shell_found_no_program(int exit_code) {
    return exit_code == 127 || exit_code == 126 || exit_code == 9009;
}

}  // namespace

// Gives callers a reference they need not test; a host without metrics becomes an exception here.
platform::Metrics& metrics_facility() {
    auto* metrics = platform::host().metrics();
    if (metrics == nullptr) throw std::runtime_error("the system-metrics facility is not available");
    return *metrics;
}

std::string not_checked_text(std::string_view reason) {
    return components::not_checked(reason);
}

// Chooses advice by the first phrase found in the reason, so the order of the tests is the rule. A
// reason that matches none of them is taken as a lack of rights and gets the advice to run as root
// or as administrator.
std::string how_to_let_it_run(std::string_view reason, std::string_view program) {
    const auto text = probe::lower(reason);
    // Tested first because not_started puts this phrase in front of the shell's own message. That
    // message may contain "not found", which would otherwise lead to advice to install a Windows
    // tool on another system. The text was lowered, so the constant has to be lower case to match.
    if (probe::contains(text, NOT_ON_THIS_SYSTEM)) {
        if (platform::host().os() == platform::OsKind::Windows)
            return "This system does not report it; the hardware maker's tools may show it.";
        return "This check needs Windows; it has no source on this system yet.";
    }
    if (probe::contains(text, "timed out")) return "Run the diagnosis again when the system is less busy.";
    const bool not_started = probe::contains(text, "could not be started") || probe::contains(text, "cannot start") ||
                             probe::contains(text, "not found") || probe::contains(text, "not recognized") ||
                             probe::contains(text, "no such file");
    if (not_started) {
        // The caller's program name wins. Without one, only PowerShell can be recognised from the
        // reason, and any other program gets the general sentence.
        std::string name(program);
        if ((name.empty() && probe::contains(text, "powershell")) || probe::iequals(name, "powershell"))
            name = "PowerShell";
        if (name.empty()) return "Install the missing program or allow it to start, then run the diagnosis again.";
        return fmt::format("Install {} or allow it to start, then run the diagnosis again.", name);
    }
    if (platform::host().os() == platform::OsKind::Linux) return "Run the check again as root (with sudo).";
    return std::string(RUN_AS_ADMINISTRATOR);
}

// Every failed check gets its own result line, but equal advice is added once: five checks that
// lack rights give five results and one recommendation.
void add_not_checked(std::vector<std::string>& results, std::vector<std::string>& recommendations,
                     std::string_view what, std::string_view why, std::string_view program) {
    results.push_back(not_checked_text(fmt::format("{} ({})", what, why)));
    auto advice = how_to_let_it_run(why, program);
    if (std::find(recommendations.begin(), recommendations.end(), advice) == recommendations.end())
        recommendations.push_back(std::move(advice));
}

// A recorded start failure or timeout takes precedence, since it holds the fuller reason.
// Otherwise the seven characters of "Error: " are cut from the text, and text without that prefix
// is returned whole.
std::string CommandOutcome::failure() const {
    if (not_run) return *not_run;
    return text.starts_with("Error: ") ? text.substr(7) : text;
}

// Reports failure in the returned value instead of throwing. Text starting with "Error: " marks
// any failure; not_run is also filled when the command timed out, did not start or raised an
// exception, as opposed to running and failing.
CommandOutcome run_command_outcome(const std::string& command, std::chrono::seconds timeout) {
    try {
        auto request = platform::ProcessRequest::shell(command);
        request.timeout = timeout;
        // The fallback code page for output that is not UTF-8 depends on the tool: ANSI for
        // commands that begin with netsh, OEM for the others.
        const bool ansi = probe::lower(probe::trim(command)).rfind("netsh", 0) == 0;
        request.decoding = ansi ? platform::Decoding::Utf8ElseAnsi : platform::Decoding::Utf8ElseOem;
        request.errors = platform::DecodeErrors::Replace;
        const auto result = platform::host().run(request);
        switch (result.status) {
            case ProcessStatus::Exited:
                break;
            case ProcessStatus::TimedOut: {
                auto why = fmt::format("command timed out after {}s", timeout.count());
                return {"Error: " + why, why};
            }
            default: {
                const auto why = result.error_text.empty() ? std::string("the command could not be started")
                                                           : result.error_text;
                return {"Error: " + why, not_started(command, why)};
            }
        }
        // A command that succeeds without printing gives empty text, which callers can tell from a
        // failure because that always carries the prefix.
        if (result.exit_code == 0) return {probe::trim(result.out), std::nullopt};
        // Takes the first source that says something: the error stream, then the normal output,
        // then the bare exit code.
        std::string reason = probe::trim(result.err);
        if (reason.empty()) reason = probe::trim(result.out);
        if (reason.empty()) reason = fmt::format("exit code {}", result.exit_code);
        CommandOutcome outcome{"Error: " + reason, std::nullopt};
        // Here the shell itself started and exited normally, so the status above was Exited
        // although the program never ran. Only the exit code reveals it, and not_run has to be set
        // by hand.
        if (shell_found_no_program(result.exit_code))
            outcome.not_run = not_started(command, reason);
        return outcome;
    } catch (const std::exception& e) {
        return {std::string("Error: ") + e.what(), e.what()};
    } catch (...) {
        return {"Error: unknown error", "unknown error"};
    }
}

std::string run_command(const std::string& command, std::chrono::seconds timeout) {
    return run_command_outcome(command, timeout).text;
}

// Signals each failure by type: NotAvailable off Windows, ProbeTimeout when time runs out,
// ProbeError when PowerShell does not start. A nonzero exit code throws only if check is set;
// otherwise the caller has to look at it.
PsCompleted run_ps(const std::string& script, std::chrono::seconds timeout, bool check) {
    // PowerShell's cmdlets are the Windows sources; other systems have none of them yet.
    if (platform::host().os() != platform::OsKind::Windows) throw NotAvailable();
    // Passed as an argument list, with the script as one element, so no shell interprets the pipes
    // and quotes inside it.
    auto request = platform::ProcessRequest::args({"powershell", "-NoProfile", "-Command", script});
    request.timeout = timeout;
    request.decoding = platform::Decoding::ConsoleOem;
    request.errors = platform::DecodeErrors::Replace;
    auto result = platform::host().run(request);
    switch (result.status) {
        case ProcessStatus::Exited:
            break;
        case ProcessStatus::TimedOut:
            throw ProbeTimeout(fmt::format("PowerShell timed out after {} seconds", timeout.count()));
        default:
            throw ProbeError("PowerShell could not be started: " +
                             (result.error_text.empty() ? std::string("unknown error") : result.error_text));
    }
    if (check && result.exit_code != 0) {
        const auto err = probe::trim(result.err);
        throw ProbeError(err.empty() ? fmt::format("PowerShell exited with code {}", result.exit_code)
                                     : fmt::format("PowerShell exited with code {}: {}", result.exit_code, err));
    }
    return {result.exit_code, std::move(result.out), std::move(result.err)};
}

// A failing script already throws inside run_ps, so the error raised here means that PowerShell
// exited with 0 but printed something that does not parse.
std::vector<Json> ps_json(const std::string& script, std::chrono::seconds timeout) {
    auto records = probe::parse_json_records(run_ps(script, timeout, true).out, probe::Scalars::Kept);
    if (!records) throw ProbeError("PowerShell output is not valid JSON");
    return std::move(*records);
}

// Needs a sign of a reply, not just output. A ping that exits nonzero arrives from run_command
// with the "Error" prefix and counts as no connection whatever else it says. Upper-casing lets
// "ttl=" match too, and the round-trip time serves replies that show no TTL.
bool has_connectivity(std::string_view ping_result) {
    if (ping_result.empty() || ping_result.substr(0, 5) == "Error") return false;
    return probe::contains(probe::upper(ping_result), "TTL=") || has_round_trip_time(ping_result);
}

std::vector<Json> get_problem_devices(std::chrono::seconds timeout) {
    return ps_json(std::string(PROBLEM_DEVICES_SCRIPT), timeout);
}

// The device ID stands in for a missing name, and "Unknown device" for both. Code 28 on a device
// without a name prints its ID twice: once as the name and once after the code.
std::string format_problem_device(const Json& device) {
    const auto id = probe::text_of(device.is_object() && device.contains("PNPDeviceID") ? device["PNPDeviceID"]
                                                                                        : Json());
    std::string name = probe::record_text(device, "Name");
    if (name.empty()) name = id;
    if (name.empty()) name = "Unknown device";
    return fmt::format("{} (error code {}, {})", name, probe::record_text(device, "ConfigManagerErrorCode"), id);
}

std::vector<HungApplication> find_hung_windows() {
    // Only Windows marks windows as hung; elsewhere the host answers "none" without looking.
    if (platform::host().os() != platform::OsKind::Windows) throw NotAvailable();
    std::vector<HungApplication> found;
    std::set<int> reported;
    for (const auto& window : platform::host().hung_windows()) {
        // One process can own several hung windows. The insert fails for a PID already seen, so
        // each process is listed once, with the title of its first window.
        if (!reported.insert(window.pid).second) continue;
        found.push_back({window.process_name.empty() ? fmt::format("PID {}", window.pid) : window.process_name,
                         window.pid, window.title});
    }
    return found;
}

// Returns the readings with an empty reason, or no readings with the reason why. It starts
// PowerShell itself rather than through run_ps, so a timeout or failed start becomes a returned
// text and not an exception.
std::pair<std::vector<ThermalReading>, std::string> read_thermal_zones() {
    if (platform::host().os() != platform::OsKind::Windows) return {{}, std::string(NOT_ON_THIS_SYSTEM)};
    PsCompleted completed;
    {
        auto request = platform::ProcessRequest::args({"powershell", "-NoProfile", "-Command", std::string(THERMAL_SCRIPT)});
        request.timeout = 20s;
        request.decoding = platform::Decoding::ConsoleOem;
        const auto result = platform::host().run(request);
        if (result.status == ProcessStatus::TimedOut) return {{}, "Thermal query timed out"};
        if (result.status != ProcessStatus::Exited) {
            return {{}, "Thermal query failed: " +
                            (result.error_text.empty() ? std::string("unknown error") : result.error_text)};
        }
        completed = {result.exit_code, result.out, result.err};
    }
    if (completed.exit_code != 0) {
        // The error stream separates a refusal, which administrator rights can cure, from a
        // machine that offers no such sensor.
        if (probe::icontains(completed.err, "denied"))
            return {{}, "Temperature sensors require administrator rights (access denied)"};
        return {{}, "Thermal sensors not available on this system"};
    }
    const auto zones = probe::parse_json_records(completed.out, probe::Scalars::Kept);
    if (!zones) return {{}, "Unable to parse thermal data"};
    std::vector<ThermalReading> readings;
    for (const auto& zone : *zones) {
        const auto raw = zone.is_object() ? probe::number_of(zone.value("CurrentTemperature", Json())) : std::nullopt;
        if (!raw || *raw == 0) continue;
        // The raw value is in tenths of a kelvin: 3032 is 303.2 K, or 30.05 degrees Celsius.
        // Values at or below 0 or from 120 upwards are dropped as implausible, so a raw 2731,
        // which gives -0.05, is not reported.
        const double celsius = *raw / 10.0 - 273.15;
        if (celsius <= 0 || celsius >= 120) continue;
        readings.push_back({probe::record_text_or(zone, "InstanceName", "Thermal zone"), celsius});
    }
    return {readings, readings.empty() ? "No valid thermal readings" : ""};
}

// Looks for two registry keys whose mere presence means that a restart is due. The result is the
// list of sources asking for one; it throws if none was found and at least one key could not be
// decided.
std::vector<std::string> reboot_pending() {
    if (platform::host().os() != platform::OsKind::Windows) throw NotAvailable();
    static constexpr std::pair<std::string_view, std::string_view> KEYS[] = {
        {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired",
         "Windows Update"},
        {"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending",
         "Component servicing"},
    };
    auto& host = platform::host();
    std::vector<std::string> reasons;
    std::vector<std::string> undecided;
    for (const auto& [key, reason] : KEYS) {
        const std::string path(key);
        try {
            if (host.registry_key_exists(path)) {
                reasons.emplace_back(reason);
                continue;
            }
            // A key that cannot be opened is absent, or refused: only a readable parent without it tells.
            const auto parent = path.substr(0, path.rfind('\\'));
            // Splits at the last backslash: for the first key the parent ends in "Auto Update" and
            // the name is "RebootRequired".
            const auto name = path.substr(path.rfind('\\') + 1);
            const auto siblings = host.registry_subkeys(parent);
            if (!siblings) {
                undecided.push_back(parent);
            } else if (std::any_of(siblings->begin(), siblings->end(),
                                   [&](const std::string& sibling) { return probe::iequals(sibling, name); })) {
                reasons.emplace_back(reason);
            }
        } catch (const std::exception&) {
            undecided.push_back(path);
        }
    }
    // One key found is answer enough, even if the other was unreadable. With none found, an
    // unreadable key leaves the question open, and returning an empty list would claim that no
    // restart is pending.
    if (reasons.empty() && !undecided.empty()) {
        std::string keys;
        for (const auto& key : undecided) keys += (keys.empty() ? "" : ", ") + key;
        throw ProbeError("the registry key could not be read: " + keys);
    }
    return reasons;
}

// The environment variable overrides the default host, trimmed of surrounding blanks; a value of
// blanks alone counts as unset.
std::string public_test_host() {
    const auto configured = platform::host().env("PEXLO_CONNECTIVITY_HOST");
    if (configured && !probe::trim(*configured).empty()) return probe::trim(*configured);
    return std::string(DEFAULT_TEST_HOST);
}

// Hands on the listing status with the count, so that a folder that could not be read is not
// mistaken for one without dumps.
Minidumps list_minidumps() {
    if (platform::host().os() != platform::OsKind::Windows) throw NotAvailable();
    const auto listing = platform::host().list_directory(platform::path_from_utf8("C:\\Windows\\Minidump"));
    Minidumps found{listing.status, 0};
    found.dumps = static_cast<std::size_t>(std::count_if(
        listing.names.begin(), listing.names.end(), [](const std::string& name) { return name.ends_with(".dmp"); }));
    return found;
}

// The option for the number of requests differs: "-n" on Windows, "-c" elsewhere. The host goes
// into the command line without quotes.
std::string ping_command(int count, std::string_view host) {
    return fmt::format("ping {} {} {}", platform::host().os() == platform::OsKind::Windows ? "-n" : "-c", count, host);
}

// Admits only letters, digits, dot, hyphen, colon and underscore, which covers names, IPv4 and
// IPv6 addresses but no blanks or shell characters. A leading hyphen is refused because ping would
// read it as an option.
bool is_plain_host(std::string_view host) {
    if (host.empty() || host.front() == '-') return false;
    return std::all_of(host.begin(), host.end(), [](char c) {
        return probe::is_ascii_letter(c) || probe::is_ascii_digit(c) || c == '.' || c == '-' || c == ':' || c == '_';
    });
}

// Gives each entry its own line, so an empty entry becomes the blank line between groups. The text
// is assembled first and written in one atomic step; a failure throws to the caller.
void write_details(const std::filesystem::path& file, const std::vector<std::string>& entries) {
    const std::string_view line_end = platform::host().os() == platform::OsKind::Windows ? "\r\n" : "\n";
    std::string content;
    for (const auto& entry : entries) {
        content += entry;
        content += line_end;
    }
    platform::write_file_atomic(file, content);
}

// A details file that cannot be written costs only a warning, so the scenario still goes on to
// print its summary.
void save_details(const std::filesystem::path& file, const std::vector<std::string>& entries) {
    try {
        write_details(file, entries);
    } catch (const std::exception& e) {
        platform::say(fmt::format("Warning: Could not save technical details: {}", e.what()));
    }
}

namespace summary_recording {
// One pointer per thread, so a recording sees only what its own thread prints.
thread_local SummaryRecording* current = nullptr;
}

// Recordings form a stack through outer_: the newest receives the output, and the one it displaced
// gets nothing until the newest is gone.
SummaryRecording::SummaryRecording() : outer_(summary_recording::current) {
    summary_recording::current = this;
}

// Restores the recording that was current before. This is right only if recordings end in the
// reverse order of their creation and on the thread that made them, as local variables do.
SummaryRecording::~SummaryRecording() {
    summary_recording::current = outer_;
}

// A recording keeps one title, so a second heading replaces the first, while summaries add up.
void print_heading(std::string_view title) {
    platform::say(fmt::format("=== Diagnosing {} ===", title));
    if (auto* recording = summary_recording::current) recording->title = std::string(title);
}

// Appends to the recording instead of replacing it, so several summaries under one recording are
// all kept, in order. Printing happens with or without a recording.
void print_summary(const std::vector<std::string>& results, const std::vector<std::string>& recommendations) {
    if (auto* recording = summary_recording::current) {
        recording->results.insert(recording->results.end(), results.begin(), results.end());
        recording->recommendations.insert(recording->recommendations.end(), recommendations.begin(), recommendations.end());
    }
    platform::say("Result:");
    for (const auto& result : results) platform::say("- " + result);
    platform::say("Recommendation:");
    for (const auto& recommendation : recommendations) platform::say("- " + recommendation);
}

// Divides by 2 to the power of 30, so 5368709120 bytes print as "5.0"; the unit is left to the
// caller.
std::string gigabytes(double bytes) {
    return fmt::format("{:.1f}", bytes / 1073741824.0);
}

}  // namespace pexlo::scenarios
