// Background jobs, the single-diagnosis lock with its progress display, and the close rules.
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "ui/window/main_window.h"

namespace pexlo::ui {

void VorquilUi::run_async(JobFn fn, std::function<void(const std::any&)> on_done,
                          std::function<void(int, const std::string&)> on_progress) {
    // Neither object gets a parent: Qt refuses to move a parented object to another thread. Both
    // are therefore deleted through the finished connections below.
    auto* thread = new QThread;
    auto* task = new BackgroundTask(std::move(fn));
    task->moveToThread(thread);
    async_jobs_.insert({thread, task});

    connect(thread, &QThread::started, task, &BackgroundTask::run);
    if (on_progress) {
        connect(task, &BackgroundTask::progress, this, [on_progress](int percentage, const QString& message) {
            on_progress(percentage, message.toStdString());
        });
    }
    // With the window as context, this runs on the interface thread, so on_done may touch widgets.
    // The quit comes first, so the worker's event loop ends even if on_done stays in a dialog.
    connect(task, &BackgroundTask::finished, this, [thread, on_done](const std::any& result) {
        thread->quit();
        if (on_done) on_done(result);
    });
    // The task lives in the worker thread: delete it there while that thread finishes.
    connect(thread, &QThread::finished, task, &QObject::deleteLater, Qt::DirectConnection);
    // Also runs on the interface thread. The pair leaves async_jobs_ before the thread object is
    // deleted, so running_threads never reads a dead pointer from the set.
    connect(thread, &QThread::finished, this, [this, thread, task] {
        async_jobs_.erase({thread, task});
        thread->deleteLater();
    });
    // Started last, when every connection is in place and no signal can be missed.
    thread->start();
}

void VorquilUi::start_scan_task(JobFn fn, std::function<void(const TaskResult&)> on_done,
                                const QString& message) {
    if (scan_is_active()) return;
    set_scan_controls_enabled(false);
    show_diagnostic_progress(true, message);
    run_async(
        std::move(fn),
        [this, on_done](const std::any& result) {
            // The display and the lock are released before on_done, so on_done can start the next
            // scan without being refused.
            show_diagnostic_progress(false);
            set_scan_controls_enabled(true);
            if (!on_done) return;
            // The pointer form of any_cast gives null for an empty or different type instead of
            // throwing, and that case becomes a failure record.
            if (const auto* record = std::any_cast<TaskResult>(&result)) {
                on_done(*record);
            } else {
                on_done(TaskResult::failure("Unexpected result from diagnostic"));
            }
        },
        [this](int value, const std::string& step) {
            update_diagnostic_progress(value, QString::fromStdString(step));
        });
}

// Disabling the controls is also what takes the scan lock: scan_active is always the opposite of
// enabled.
void VorquilUi::set_scan_controls_enabled(bool enabled) {
    scan_active = !enabled;
    for (QPushButton* trigger : {oneclick_btn, custom_scan_btn.data(), scan_all_btn.data()}) {
        if (trigger != nullptr) trigger->setEnabled(enabled);
    }
    for (QPushButton* button : scenario_buttons) button->setEnabled(enabled);
    for (const auto& [key, pill] : custom_checkboxes) {
        if (pill != nullptr) pill->setEnabled(enabled);
    }
}

// Not a silent query: when it returns true it has already told the user. Code that only needs the
// state reads scan_active, as closeEvent does.
bool VorquilUi::scan_is_active() {
    if (!scan_active) return false;
    show_information(QStringLiteral("Scan in Progress"),
                     QStringLiteral("Another diagnostic is still running. Please wait for it to finish."));
    return true;
}

void VorquilUi::show_diagnostic_progress(bool show, const QString& message) {
    if (show) {
        progress_bar->setValue(0);
        progress_bar->show();
        progress_label->setText(message);
        progress_label->show();
    } else {
        progress_bar->hide();
        progress_label->hide();
    }
}

void VorquilUi::update_diagnostic_progress(int value, const QString& message) {
    progress_bar->setValue(value);
    // An empty step keeps the previous text: 40 with "Disk" and then 55 with "" shows 55 beside
    // "Disk".
    if (!message.isEmpty()) progress_label->setText(message);
}

std::vector<QThread*> VorquilUi::running_threads() const {
    std::vector<QThread*> candidates;
    for (const auto& [thread, task] : async_jobs_) candidates.push_back(thread);
    for (const QPointer<QThread>& held :
         {worker_thread, scenario_thread, update_worker_thread, device_worker_thread, update_check_thread}) {
        // A thread whose object is gone counts as not running.
        if (held) candidates.push_back(held.data());
    }
    std::vector<QThread*> running;
    for (QThread* thread : candidates) {
        // A finished thread can still be listed until its clean-up has run, so each candidate is
        // asked.
        if (thread->isRunning()) running.push_back(thread);
    }
    return running;
}

void VorquilUi::closeEvent(QCloseEvent* event) {
    if (running_threads().empty()) {
        event->accept();
        return;
    }
    // The update scan is tested by its thread, apart from scan_active, because either one is
    // enough to require the question.
    const bool update_scan_running = update_worker_thread && update_worker_thread->isRunning();
    if (!scan_active && !update_scan_running) {
        // Only background collection is left (device information, update check, look-ups): not worth
        // waiting for.
        event->accept();
        finish_process(0);
        return;
    }
    auto* box = create_styled_message_box(
        QMessageBox::Question, QStringLiteral("Diagnostic in Progress"),
        QStringLiteral("A scan is still running. Quit VORQUIL anyway? The running scan will be stopped."),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Any answer but Yes keeps the window open, and No is the default button.
    if (exec_message_box(box) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    // The child is stopped before finish_process; there may be no worker, for instance when only
    // the update scan runs.
    if (worker) worker->kill_child();
    event->accept();
    finish_process(0);
}

}  // namespace pexlo::ui
