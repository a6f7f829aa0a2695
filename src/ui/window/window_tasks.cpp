// The window's background jobs and the close rules.
#include <QCloseEvent>
#include <QThread>

#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

// Gathers the threads still running from jobs_ and the built pages, and lets that list decide how
// the window closes. With no running thread, closeEvent simply accepts the event. Otherwise it
// ends the process through finish_process, first asking the user when a scan is active or a page's
// work calls for it; a No leaves the window open.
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
    // One true answer is enough: the || short-circuits, so later pages are not asked.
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
    // Reached only after a Yes; the pages stop their child processes before finish_process is
    // called.
    for (Page* page : built_pages()) page->stop_child_processes();
    event->accept();
    finish_process(0);
}

}  // namespace pexlo::ui
