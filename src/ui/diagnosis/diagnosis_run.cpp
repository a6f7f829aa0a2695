/*
 * Brackets one diagnosis between begin and end: begin refuses while the lock is held, otherwise
 * disables the triggers and shows the display, and end undoes both and returns the keyboard focus
 * where that is still wanted.
 */
#include "ui/diagnosis/diagnosis_run.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <utility>

namespace pexlo::ui {

DiagnosisRun::DiagnosisRun(std::function<void()> tell_refused) : lock_(std::move(tell_refused)) {}

void DiagnosisRun::set_display(QLabel* label, QProgressBar* bar) {
    label_ = label;
    bar_ = bar;
}

bool DiagnosisRun::begin(const QString& message, Progress progress) {
    if (lock_.refuse_if_held()) return false;
    focus_before_ = QApplication::focusWidget();
    lock_.set_controls_enabled(false);
    // Read after disabling, because Qt moves the focus off a widget that gets disabled; end takes
    // a focus still at this place as a sign that nobody has moved it since.
    focus_moved_to_ = QApplication::focusWidget();
    show_progress(message);
    // A range of 0 to 0 makes Qt draw the busy animation; end restores 0 to 100.
    if (progress == Progress::Busy && bar_) bar_->setRange(0, 0);
    return true;
}

void DiagnosisRun::end() {
    if (bar_) bar_->setRange(0, 100);
    hide_progress();
    lock_.set_controls_enabled(true);
    QWidget* back = focus_before_;
    if (back != nullptr && back != focus_moved_to_ && QApplication::focusWidget() == focus_moved_to_ &&
        back->isVisible() && back->isEnabled())
        back->setFocus(Qt::OtherFocusReason);
    focus_before_ = nullptr;
    focus_moved_to_ = nullptr;
}

void DiagnosisRun::show_progress(const QString& message) {
    if (!bar_ || !label_) return;
    bar_->setValue(0);
    bar_->show();
    label_->setText(message);
    label_->show();
}

void DiagnosisRun::hide_progress() {
    if (bar_) bar_->hide();
    if (label_) label_->hide();
}

void DiagnosisRun::update_progress(int value, const QString& message) {
    if (bar_) bar_->setValue(value);
    if (label_ && !message.isEmpty()) label_->setText(message);
}

}  // namespace pexlo::ui
