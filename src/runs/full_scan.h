// The full system scan as the window runs it: the engine as a child process of this executable, the
// report it wrote, and why a run failed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace pexlo::runs {

inline constexpr const char* FULL_SCAN_NAME = "Full System Scan";

struct ScanRunResult {
    bool success = false;                    // exit code 0 and a report found
    std::optional<std::string> report_file;  // relative path under reports
    std::optional<std::string> error;        // why the run did not succeed
};

// The engine arguments become the child's full argument vector (program first).
using EngineCommandFn = std::function<std::vector<std::string>(const std::vector<std::string>&)>;

// The newest engine report (reports/PEXLO_*_Scan_*.html under working_dir) modified at or after since;
// returned relative to working_dir.
std::optional<std::string> find_newest_report(const std::filesystem::path& working_dir,
                                              std::filesystem::file_time_type since);

// The error text of a child that exited with a non-zero code: the last line of its error stream, else
// of its output, else "Scan exited with code {code}".
std::string engine_failure_text(const std::string& out, const std::string& err, int exit_code);

// Removes the progress file of an earlier run, so that its last line is never read as this run's
// progress; a failure is printed.
void remove_progress_file();

// One engine run. run() blocks the calling (worker) thread; kill_child() may come from any thread.
class EngineScan {
  public:
    static constexpr int TIMEOUT_SECONDS = 900;
    enum class Kind { Full, Custom, Scenario };

    explicit EngineScan(Kind kind = Kind::Full, std::vector<std::string> components = {},
                        std::optional<std::string> scenario = std::nullopt);

    // How the child is started; app::scan_engine_command by default.
    void set_engine_command(EngineCommandFn command) { engine_command_ = std::move(command); }
    // The longest the child may run; TIMEOUT_SECONDS by default.
    void set_time_limit(std::chrono::milliseconds limit) { time_limit_ = limit; }

    // The engine arguments of this run.
    std::vector<std::string> engine_arguments() const;

    // Starts the child in the working directory, waits until it has ended and finds its report.
    ScanRunResult run();

    // Kills the engine child when it is running and waits (briefly) until it is gone. Safe to call from
    // any thread; a child that has already exited is left alone.
    void kill_child();
    bool child_running() const { return child_running_.load(); }

  private:
    void run_child(ScanRunResult& result);
    void mark_child_gone();

    Kind kind_;
    std::vector<std::string> components_;
    std::optional<std::string> scenario_;
    EngineCommandFn engine_command_;
    std::chrono::milliseconds time_limit_{std::chrono::seconds(TIMEOUT_SECONDS)};

    // The child is owned by the run; other threads only ask for its end through this.
    std::stop_source stop_;
    std::atomic<bool> child_running_{false};
    std::mutex gone_mutex_;
    std::condition_variable gone_;
};

}  // namespace pexlo::runs
