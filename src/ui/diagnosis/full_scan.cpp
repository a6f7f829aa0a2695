// The one-click full system scan: the engine child on its own thread, live progress, history entry.
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "platform/output.h"
#include "ui/window/main_window.h"
#include "ui/tasks/scan_progress.h"

namespace pexlo::ui {

namespace {

constexpr const char* PROGRESS_FILE = "scan_progress.txt";

}  // namespace

void VorquilUi::run_full_system_scan() {
    if (scan_is_active()) return;
    set_scan_controls_enabled(false);
    progress_bar->setValue(0);
    progress_bar->show();
    progress_label->setText(QStringLiteral("Starting scan..."));
    progress_label->setMinimumHeight(18);
    progress_label->show();

    // A previous run's last line must never be read as this run's progress.
    std::error_code ec;
    std::filesystem::remove(PROGRESS_FILE, ec);
    if (ec) platform::say("Warning: could not remove old progress file: " + ec.message());

    release_scan_worker();
    auto* thread = new QThread;
    auto* scan = new ScanWorker(ScanWorker::Kind::Full);
    if (engine_command) scan->set_engine_command(engine_command);
    scan->moveToThread(thread);
    connect(thread, &QThread::started, scan, &ScanWorker::run);
    connect(scan, &ScanWorker::finished, this, &VorquilUi::on_scan_finished);
    connect(scan, &ScanWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    worker = scan;
    worker_thread = thread;
    thread->start();

    auto* timer = new QTimer(this);
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, &VorquilUi::update_progress_bar);
    progress_timer = timer;
    timer->start();
}

void VorquilUi::release_scan_worker() {
    // Worker and thread stay until the next scan replaces them; both are deleted here, on the interface
    // thread, once the thread has ended, so that the close handler never meets a worker being deleted.
    if (worker_thread) {
        worker_thread->quit();
        worker_thread->wait();
    }
    delete worker.data();
    delete worker_thread.data();
}

void VorquilUi::update_progress_bar() {
    QFile file(QString::fromLatin1(PROGRESS_FILE));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    // The engine writes in the system's default code page.
    const QString text = QString::fromLocal8Bit(file.readAll());
    const auto display = parse_progress_text(text.toStdString());
    if (!display) return;  // half-written or foreign content: keep what is shown
    progress_bar->setValue(display->value);
    progress_label->setText(QString::fromStdString(display->label));
}

void VorquilUi::on_scan_finished(const ScanRunResult& result) {
    if (progress_timer) {
        progress_timer->stop();
        progress_timer->deleteLater();
    }
    progress_bar->hide();
    progress_label->hide();
    set_scan_controls_enabled(true);

    if (result.success) {
        create_diagnosis_log_entry("Full System Scan", {}, result.report_file, "Completed");
        return;
    }
    const std::string error = result.error && !result.error->empty() ? *result.error : "Unknown error";
    create_diagnosis_log_entry("Full System Scan", {}, result.report_file, "Failed", {{"error", error}});
    exec_message_box(
        create_styled_message_box(QMessageBox::Warning, QStringLiteral("Full System Scan"),
                                  QStringLiteral("The full system scan did not complete successfully.\n\n") +
                                      QString::fromStdString(error)));
}

}  // namespace pexlo::ui
