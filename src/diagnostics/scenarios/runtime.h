// What the seven problem scenarios share: the summary they print, the details file they write, the
// runners for console commands and PowerShell with their error conventions, and the probes that more
// than one scenario asks (problem devices, hung windows, thermal zones, a pending restart).
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/scenarios.h"
#include "platform/host.h"
#include "platform/metrics.h"
#include "probe/json.h"

namespace pexlo::scenarios {

using namespace std::chrono_literals;
using probe::Json;

// The event-log time condition of the last seven days (604800000 ms before the query).
inline constexpr std::string_view EVENT_WINDOW_XPATH = "TimeCreated[timediff(@SystemTime) <= 604800000]";

// A probe that failed as a whole: a PowerShell run that timed out, could not start or exited non-zero
// with check set, or output that is not JSON. The scenarios catch it per probe.
class ProbeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};
// The probe's time-out passed (the whole process tree was killed).
class ProbeTimeout : public ProbeError {
  public:
    using ProbeError::ProbeError;
};

// The reason of a probe that has no source on this system yet.
inline constexpr std::string_view NOT_ON_THIS_SYSTEM = "not available on this system";
// A probe with no source on this system; its text is NOT_ON_THIS_SYSTEM.
class NotAvailable : public ProbeError {
  public:
    NotAvailable() : ProbeError(std::string(NOT_ON_THIS_SYSTEM)) {}
};

// The advice for a probe that was refused (and for one that failed without saying why).
inline constexpr std::string_view RUN_AS_ADMINISTRATOR = "Run as administrator to let this check run.";

// "Not checked: {reason}", the wording of every probe that could not run.
std::string not_checked_text(std::string_view reason);
// What lets a probe run next time, judged by why it did not: run as administrator, install or allow the
// program (named when known, else guessed from the reason), wait for a quieter moment, or use Windows.
std::string how_to_let_it_run(std::string_view reason, std::string_view program = {});
// Adds the result "Not checked: {what} ({why})" and, once, the advice that lets it run.
void add_not_checked(std::vector<std::string>& results, std::vector<std::string>& recommendations,
                     std::string_view what, std::string_view why, std::string_view program = {});

// The metrics facility; the scenarios do not start without it (throws std::runtime_error).
platform::Metrics& metrics_facility();

// Runs one command line through the system shell. Never throws: a non-zero exit gives "Error: " and the
// standard error (else the standard output, else "exit code N"), a time-out "Error: command timed out
// after Ns", a shell that cannot start "Error: {why}". Output that is not UTF-8 is read with the OEM code
// page, or the ANSI one for netsh, which writes that code page when redirected.
std::string run_command(const std::string& command, std::chrono::seconds timeout = 60s);

// run_command's text, and why the command did not run at all: it could not be started (by the host, or
// the shell found no such program), or its time-out passed. A command that ran and failed has no
// not_run; its failure is the "Error: " text.
struct CommandOutcome {
    std::string text;
    std::optional<std::string> not_run;

    bool failed() const { return text.starts_with("Error"); }
    // Why the command gave no answer: not_run, else the error text without "Error: ".
    std::string failure() const;
};
CommandOutcome run_command_outcome(const std::string& command, std::chrono::seconds timeout = 60s);

struct PsCompleted {
    int exit_code = 0;
    std::string out;  // untrimmed, OEM code page
    std::string err;
};

// powershell -NoProfile -Command {script}. Throws ProbeError on a time-out or start failure, and on a
// non-zero exit code when check is set; NotAvailable off Windows.
PsCompleted run_ps(const std::string& script, std::chrono::seconds timeout = 60s, bool check = true);

// run_ps with check, its trimmed output read as JSON records: nothing or null is no record, an object
// one record, a list is kept. Malformed JSON throws ProbeError.
std::vector<Json> ps_json(const std::string& script, std::chrono::seconds timeout = 60s);

// True when a ping's text shows echo replies (a TTL or a round-trip time); false for "Error..." texts.
bool has_connectivity(std::string_view ping_result);

// Present devices that Device Manager flags (configuration-manager error code not 0).
std::vector<Json> get_problem_devices(std::chrono::seconds timeout = 60s);
// "{name} (error code {code}, {PNPDeviceID})".
std::string format_problem_device(const Json& device);

struct HungApplication {
    std::string name;  // executable name, or "PID {pid}"
    int pid = 0;
    std::string title;
};
// Applications whose visible windows do not respond, one per process, in window order. Throws when the
// windows cannot be listed, and NotAvailable off Windows, where the host has no way to ask.
std::vector<HungApplication> find_hung_windows();

struct ThermalReading {
    std::string zone;
    double celsius = 0;
};
// The ACPI thermal zones between 0 and 120 °C, and the error text when there is none (NOT_ON_THIS_SYSTEM
// off Windows).
std::pair<std::vector<ThermalReading>, std::string> read_thermal_zones();

// Why a restart is pending: "Windows Update", "Component servicing", in this order. A key counts as
// absent only when its parent key can be listed without it; when no reason was found and a key could
// not be decided that way, throws ProbeError (NotAvailable off Windows).
std::vector<std::string> reboot_pending();

// The folder where Windows keeps the kernel's crash dumps, as listed, and how many of its files are those
// dumps: Windows names them *.dmp, other spellings are not the kernel's. NotAvailable off Windows.
struct Minidumps {
    platform::DirectoryListing::Status status = platform::DirectoryListing::Status::Failed;
    std::size_t dumps = 0;
};
Minidumps list_minidumps();

// "ping -n {count} {host}": Windows counts echo requests with -n, the others with -c.
std::string ping_command(int count, std::string_view host);

// The public host that the wireless scenario pings and resolves; PEXLO_CONNECTIVITY_HOST overrides it.
std::string public_test_host();
// The host ends up in a shell line: only the characters of host names and addresses pass, and nothing
// that a command would read as an option.
bool is_plain_host(std::string_view host);

// The details file: every entry and a line end (CR LF on Windows), UTF-8, replaced whole in the working
// directory. Throws on failure.
void write_details(const std::filesystem::path& file, const std::vector<std::string>& entries);
// The same, but a failure prints "Warning: Could not save technical details: {error}".
void save_details(const std::filesystem::path& file, const std::vector<std::string>& entries);

// What a scenario collects as it runs: results, recommendations, technical-details entries, and whether a
// problem was found.
struct RunRecord {
    std::vector<std::string> results;
    std::vector<std::string> recommendations;
    std::vector<std::string> details;
    bool problem_found = false;
    bool unchecked = false;  // some probe could not run

    void not_checked(std::string_view what, std::string_view why, std::string_view program = {}) {
        add_not_checked(results, recommendations, what, why, program);
        unchecked = true;
    }

    // The entries of one probe followed by the empty entry that ends it.
    void detail_group(std::initializer_list<std::string> entries) {
        details.insert(details.end(), entries);
        details.emplace_back();
    }
};

// "=== Diagnosing {title} ===".
void print_heading(std::string_view title);
// "Result:", "- {result}"..., "Recommendation:", "- {recommendation}"...
void print_summary(const std::vector<std::string>& results, const std::vector<std::string>& recommendations);

// While alive, what print_heading and print_summary of this thread print is also kept here, so that
// the scan data document is made from the summary itself rather than from its printed form.
class SummaryRecording {
  public:
    SummaryRecording();
    ~SummaryRecording();
    SummaryRecording(const SummaryRecording&) = delete;
    SummaryRecording& operator=(const SummaryRecording&) = delete;

    std::string title;  // the last heading's
    std::vector<std::string> results;
    std::vector<std::string> recommendations;

  private:
    SummaryRecording* outer_;
};

// 1 GB = 1073741824 bytes, one decimal.
std::string gigabytes(double bytes);

}  // namespace pexlo::scenarios
