#include "ui/update/update_scan_worker.h"

#include <thread>

#include "runs/update_report.h"

namespace pexlo::ui {

UpdateScanWorker::UpdateScanWorker(bool online, Scanner scan, QObject* parent)
    : QObject(parent), online_(online), scan_(std::move(scan)) {
    // Queued signals copy their arguments through the meta-type system, which must know this type.
    qRegisterMetaType<update::UpdateScanResults>();
}

void UpdateScanWorker::run() {
    update::ScanContext context;
    context.stop = control_->stop_.get_token();
    context.progress = [this](int percent, const std::string& message) {
        emit progress_updated(percent, QString::fromStdString(message));
    };
    update::UpdateScanResults results;
    try {
        results = scan_ ? scan_(online_, context) : update::run_update_scan(online_, context);
    } catch (const std::exception& error) {
        // The scan catches its own failures; this only keeps a broken replacement from ending the thread
        // without a result.
        results.errors.emplace_back(error.what());
    }
    // The results are kept as a report for the history; not when the window is closing.
    QString report_file;
    if (!context.stop.stop_requested()) {
        if (const auto written = runs::write_update_report(results)) report_file = QString::fromStdString(*written);
    }
    control_->done_ = true;
    emit finished(results, report_file);
}

bool UpdateScanWorker::Control::stop_and_wait(std::chrono::milliseconds at_most) {
    stop_.request_stop();
    const auto until = std::chrono::steady_clock::now() + at_most;
    while (!done_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done_;
}

}  // namespace pexlo::ui
