// The window's side of background jobs and of the single-diagnosis lock, and the close rules.
#include <QCloseEvent>
#include <QThread>

#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

void VorquilUi::start_scan_task(Job<TaskResult> fn, std::function<void(const TaskResult&)> on_done,
                                const QString& message) {
    if (scan_is_active()) return;
    set_scan_controls_enabled(false);
    show_diagnostic_progress(true, message);
    run_async(
        std::move(fn),
        [this, on_done](JobResult<TaskResult> result) {
            show_diagnostic_progress(false);
            set_scan_controls_enabled(true);
            if (on_done) on_done(as_record(std::move(result)));
        },
        [this](int value, const std::string& step) {
            update_diagnostic_progress(value, QString::fromStdString(step));
        });
}

void VorquilUi::set_scan_controls_enabled(bool enabled) {
    lock_.set_controls_enabled(enabled);
}

bool VorquilUi::scan_is_active() {
    return lock_.refuse_if_held();
}

void VorquilUi::show_diagnostic_progress(bool show, const QString& message) {
    main_widget()->show_diagnostic_progress(show, message);
}

void VorquilUi::update_diagnostic_progress(int value, const QString& message) {
    main_widget()->update_diagnostic_progress(value, message);
}

std::vector<QThread*> VorquilUi::running_threads() const {
    std::vector<QThread*> candidates = jobs_->threads();
    for (Page* page : built_pages()) {
        for (QThread* thread : page->running_threads()) candidates.push_back(thread);
    }
    std::vector<QThread*> running;
    for (QThread* thread : candidates) {
        if (thread->isRunning()) running.push_back(thread);
    }
    return running;
}

void VorquilUi::closeEvent(QCloseEvent* event) {
    if (running_threads().empty()) {
        event->accept();
        return;
    }
    bool asks = scan_active();
    for (Page* page : built_pages()) asks = asks || page->work_asks_before_close();
    if (!asks) {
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
    if (exec_message_box(box) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    for (Page* page : built_pages()) page->stop_child_processes();
    event->accept();
    finish_process(0);
}

}  // namespace pexlo::ui
