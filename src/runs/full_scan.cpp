/*
 * Runs the scan engine as a child process and turns its end into a ScanRunResult. run() blocks its
 * thread while run_child builds the command, waits in the host's runner, maps the outcome to an
 * error text and looks for a report changed since the start. kill_child() may come from another
 * thread; the two sides share the stop source, the running flag and the condition variable.
 * Success needs both exit code 0 and such a report.
 */
#include "runs/full_scan.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "app/engine_protocol.h"
#include "app/paths.h"
#include "platform/host.h"
#include "platform/output.h"
#include "platform/text.h"
#include "runs/engine_environment.h"

namespace pexlo::runs {

namespace fs = std::filesystem;

std::optional<std::string> find_newest_report(const fs::path& working_dir, fs::file_time_type since) {
    std::error_code ec;
    const fs::path reports = working_dir / app::REPORTS_FOLDER;
    std::optional<std::string> newest;
    fs::file_time_type newest_time;
    // A reports folder that is missing or cannot be opened sets ec, so the loop is skipped and the
    // result is empty.
    for (fs::directory_iterator it(reports, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (!app::is_engine_report_name(name) || !it->is_regular_file(ec)) continue;
        const auto modified = fs::last_write_time(it->path(), ec);
        // One file whose time cannot be read is passed over; ec is cleared because it also ends
        // the loop.
        if (ec) {
            ec.clear();
            continue;
        }
        if (modified < since) continue;
        // On equal times the file met first stays.
        if (!newest || modified > newest_time) {
            newest = (fs::path(app::REPORTS_FOLDER) / name).string();
            newest_time = modified;
        }
    }
    return newest;
}

void remove_progress_file() {
    std::error_code ec;
    // A file that does not exist is no error for remove, so a first run prints nothing.
    fs::remove(app::PROGRESS_FILE, ec);
    if (ec) platform::say("Warning: could not remove old progress file: " + ec.message());
}

std::string engine_failure_text(const std::string& out, const std::string& err, int exit_code) {
    // Trimmed before the last line break is searched, so a trailing one does not yield an empty
    // line: "Loading\nDisk failed\n" gives "Disk failed".
    const std::string text = platform::trim(platform::trim_view(err).empty() ? out : err);
    if (text.empty()) return "Scan exited with code " + std::to_string(exit_code);
    const auto line_start = text.find_last_of("\r\n");
    return line_start == std::string::npos ? text : platform::trim(text.substr(line_start + 1));
}

EngineScan::EngineScan(Kind kind, std::vector<std::string> components, std::optional<std::string> scenario)
    : kind_(kind),
      components_(std::move(components)),
      scenario_(std::move(scenario)),
      engine_command_(app::scan_engine_command) {}

// A custom scan without components or a scenario without a name yields no arguments, the same as a
// full scan.
std::vector<std::string> EngineScan::engine_arguments() const {
    std::vector<std::string> args;
    if (kind_ == Kind::Custom && !components_.empty()) {
        args = {std::string(app::SCAN_TYPE_OPTION), "custom", std::string(app::COMPONENTS_OPTION)};
        args.insert(args.end(), components_.begin(), components_.end());
    } else if (kind_ == Kind::Scenario && scenario_ && !scenario_->empty()) {
        args = {std::string(app::SCENARIO_OPTION), *scenario_};
    }
    return args;
}

ScanRunResult EngineScan::run() {
    ScanRunResult result;
    try {
        run_child(result);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    // Repeated for the case that an exception left run_child before its own call; a second call
    // does no harm.
    mark_child_gone();
    return result;
}

void EngineScan::run_child(ScanRunResult& result) {
    // A report written in the second before the start still belongs to this run (coarse file times).
    const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);

    const auto command = engine_command_(engine_arguments());
    if (command.empty()) throw std::runtime_error("No command to start the scan engine");
    auto request = platform::ProcessRequest::args(command);
    request.environment = engine_environment();
    request.working_directory = fs::current_path();
    request.decoding = platform::Decoding::Utf8;
    request.errors = platform::DecodeErrors::Replace;
    request.timeout = time_limit_;
    // The stop source is never renewed, so after kill_child() a later run() of this object gets a
    // token that is already stopped.
    request.stop = stop_.get_token();

    // The run blocks this thread until the child has ended; the runner drains both pipes meanwhile and
    // kills the child's whole process tree on the time-out or on kill_child(). The window polls the
    // progress file on its own thread in the meantime.
    child_running_ = true;
    const auto run = platform::host().run(request);
    mark_child_gone();

    switch (run.status) {
        case platform::ProcessStatus::StartFailed:
            throw std::runtime_error("Could not start the scan engine: " + run.error_text);
        case platform::ProcessStatus::TimedOut: {
            // Whole minutes, rounded down: the default 900 seconds read as 15.
            const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(time_limit_).count();
            throw std::runtime_error("The scan did not finish within " + std::to_string(minutes) +
                                     " minutes and was stopped");
        }
        case platform::ProcessStatus::Exited:
        case platform::ProcessStatus::Cancelled:
        case platform::ProcessStatus::DecodeFailed:
            break;
    }
    // A child that was killed or crashed has no exit code of its own.
    const int exit_code =
        run.status == platform::ProcessStatus::Exited && run.exit_code >= 0 ? run.exit_code : -1;
    if (exit_code != 0) result.error = engine_failure_text(run.out, run.err, exit_code);

    // Also searched after a non-zero exit, so a failed run can still carry a report. A failed
    // start or a time-out has thrown before this point and carries none.
    result.report_file = find_newest_report(fs::current_path(), since);
    result.success = exit_code == 0 && result.report_file.has_value();
    if (exit_code == 0 && !result.report_file)
        result.error = "The scan finished but no report file was created";
}

void EngineScan::mark_child_gone() {
    {
        // The flag is atomic, yet it changes under the lock so that kill_child() cannot miss the
        // notification between testing the flag and going to sleep.
        std::lock_guard lock(gone_mutex_);
        child_running_ = false;
    }
    gone_.notify_all();
}

void EngineScan::kill_child() {
    // Requested first, so that a child that is only just starting is never started or killed at once.
    stop_.request_stop();
    if (!child_running_.load()) return;
    std::unique_lock lock(gone_mutex_);
    // Gives up after five seconds, so the child may still be running on return; child_running()
    // tells.
    gone_.wait_for(lock, std::chrono::seconds(5), [this] { return !child_running_.load(); });
}

}  // namespace pexlo::runs
