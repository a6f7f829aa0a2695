#include "ui/tasks/scan_worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <stdexcept>
#include <system_error>

#include "app/paths.h"
#include "app/settings.h"
#include "ui/tasks/engine_environment.h"

namespace pexlo::ui {

namespace fs = std::filesystem;

namespace {

bool is_engine_report(const std::string& name) {
    constexpr std::string_view prefix = "PEXLO_";
    constexpr std::string_view suffix = ".html";
    if (name.size() < prefix.size() + suffix.size()) return false;
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    // PEXLO_{kind}_Scan_{stamp}.html: "_Scan_" after a non-empty kind.
    const auto scan = name.find("_Scan_", prefix.size());
    return scan != std::string::npos && scan > prefix.size() && scan + 6 <= name.size() - suffix.size();
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> find_newest_report(const fs::path& working_dir, fs::file_time_type since) {
    std::error_code ec;
    const fs::path reports = working_dir / "reports";
    std::optional<std::string> newest;
    fs::file_time_type newest_time;
    for (fs::directory_iterator it(reports, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (!is_engine_report(name) || !it->is_regular_file(ec)) continue;
        const auto modified = fs::last_write_time(it->path(), ec);
        if (ec) {
            ec.clear();
            continue;
        }
        if (modified < since) continue;
        if (!newest || modified > newest_time) {
            newest = (fs::path("reports") / name).string();
            newest_time = modified;
        }
    }
    return newest;
}

std::string engine_failure_text(const std::string& out, const std::string& err, int exit_code) {
    const std::string text = trim(trim(err).empty() ? out : err);
    if (text.empty()) return "Scan exited with code " + std::to_string(exit_code);
    const auto line_start = text.find_last_of("\r\n");
    return line_start == std::string::npos ? text : trim(text.substr(line_start + 1));
}

ScanWorker::ScanWorker(Kind kind, std::vector<std::string> components, std::optional<std::string> scenario,
                       QObject* parent)
    : QObject(parent),
      kind_(kind),
      components_(std::move(components)),
      scenario_(std::move(scenario)),
      engine_command_(app::scan_engine_command) {}

std::vector<std::string> ScanWorker::engine_arguments() const {
    std::vector<std::string> args;
    if (kind_ == Kind::Custom && !components_.empty()) {
        args = {"--scan-type", "custom", "--components"};
        args.insert(args.end(), components_.begin(), components_.end());
    } else if (kind_ == Kind::Scenario && scenario_ && !scenario_->empty()) {
        args = {"--scenario", *scenario_};
    }
    return args;
}

void ScanWorker::run() {
    ScanRunResult result;
    try {
        run_child(result);
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    mark_child_gone();
    emit finished(result);
}

void ScanWorker::run_child(ScanRunResult& result) {
    // A report written in the second before the start still belongs to this run (coarse file times).
    const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : engine_environment()) {
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    const auto command = engine_command_(engine_arguments());
    if (command.empty()) throw std::runtime_error("No command to start the scan engine");
    QStringList arguments;
    for (std::size_t i = 1; i < command.size(); ++i) arguments << QString::fromStdString(command[i]);

    // Qt starts the child without a console window when this process has none.
    QProcess child;
    child.setProgram(QString::fromStdString(command.front()));
    child.setArguments(arguments);
    child.setWorkingDirectory(QDir::currentPath());
    child.setProcessEnvironment(environment);
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(-1)) {
        throw std::runtime_error("Could not start the scan engine: " + child.errorString().toStdString());
    }
    child_running_ = true;

    // Polling in short slices keeps both pipes drained (Qt reads them while it waits) and lets another
    // thread's kill request through without touching the child from that thread.
    QElapsedTimer elapsed;
    elapsed.start();
    bool timed_out = false;
    while (child.state() != QProcess::NotRunning) {
        if (child.waitForFinished(50)) break;
        if (kill_requested_.load()) {
            child.kill();
            child.waitForFinished(-1);
            break;
        }
        if (std::chrono::milliseconds(elapsed.elapsed()) >= time_limit_) {
            child.kill();
            child.waitForFinished(-1);
            timed_out = true;
            break;
        }
    }
    const std::string out = QString::fromUtf8(child.readAllStandardOutput()).toStdString();
    const std::string err = QString::fromUtf8(child.readAllStandardError()).toStdString();
    mark_child_gone();

    if (timed_out) {
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(time_limit_).count();
        throw std::runtime_error("The scan did not finish within " + std::to_string(minutes) +
                                 " minutes and was stopped");
    }
    const int exit_code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    if (exit_code != 0) result.error = engine_failure_text(out, err, exit_code);

    result.report_file = find_newest_report(fs::current_path(), since);
    result.success = exit_code == 0 && result.report_file.has_value();
    if (exit_code == 0 && !result.report_file)
        result.error = "The scan finished but no report file was created";
}

void ScanWorker::mark_child_gone() {
    {
        std::lock_guard lock(gone_mutex_);
        child_running_ = false;
    }
    gone_.notify_all();
}

void ScanWorker::kill_child() {
    // Set first, so that a child that is only just starting is killed at the worker's next look.
    kill_requested_ = true;
    if (!child_running_.load()) return;
    std::unique_lock lock(gone_mutex_);
    gone_.wait_for(lock, std::chrono::seconds(5), [this] { return !child_running_.load(); });
}

}  // namespace pexlo::ui
