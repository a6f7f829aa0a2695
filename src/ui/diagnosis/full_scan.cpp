// The one-click full system scan: the engine child on its own thread, live progress, history entry.
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include "app/engine_protocol.h"
#include "runs/history_record.h"
#include "runs/scan_progress.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

DiagnosisPage::~DiagnosisPage() {
    release_scan_worker();
}

void DiagnosisPage::run_full_system_scan() {
    if (!run_.begin(QStringLiteral("Starting scan..."))) return;
    progress_label_->setMinimumHeight(18);

    runs::remove_progress_file();

    release_scan_worker();
    auto* thread = new QThread;
    auto* scan = new ScanWorker;
    if (engine_command_) scan->set_engine_command(engine_command_);
    scan->moveToThread(thread);
    connect(thread, &QThread::started, scan, &ScanWorker::run);
    connect(scan, &ScanWorker::finished, this, &DiagnosisPage::on_scan_finished);
    connect(scan, &ScanWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    worker_ = scan;
    worker_thread_ = thread;
    track_thread(thread, OnClose::EndAtOnce);  // the diagnosis lock is what makes closing ask
    thread->start();

    auto* timer = new QTimer(this);
    timer->setInterval(300);
    connect(timer, &QTimer::timeout, this, &DiagnosisPage::update_progress_bar);
    progress_timer_ = timer;
    timer->start();
}

void DiagnosisPage::release_scan_worker() {
    // Worker and thread stay until the next scan replaces them; both are deleted here, on the interface
    // thread, once the thread has ended, so that the close handler never meets a worker being deleted.
    if (worker_thread_) {
        worker_thread_->quit();
        worker_thread_->wait();
    }
    delete worker_.data();
    delete worker_thread_.data();
}

void DiagnosisPage::stop_child_processes() {
    jobs_stop_.request_stop();
    if (worker_) worker_->kill_child();
}

void DiagnosisPage::update_progress_bar() {
    QFile file(QString::fromLatin1(app::PROGRESS_FILE));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    // The engine writes in the system's default code page.
    const QString text = QString::fromLocal8Bit(file.readAll());
    const auto display = runs::parse_progress_text(text.toStdString());
    if (!display) return;  // half-written or foreign content: keep what is shown
    run_.update_progress(display->value, QString::fromStdString(display->label));
}

void DiagnosisPage::on_scan_finished(const ScanRunResult& result) {
    if (progress_timer_) {
        progress_timer_->stop();
        progress_timer_->deleteLater();
    }
    run_.end();

    owner().record_run(runs::full_scan_record(result));
    if (result.success) return;
    owner().exec_message_box(owner().create_styled_message_box(
        QMessageBox::Warning, QStringLiteral("Full System Scan"),
        QStringLiteral("The full system scan did not complete successfully.\n\n") +
            QString::fromStdString(runs::full_scan_error(result))));
}

}  // namespace pexlo::ui
