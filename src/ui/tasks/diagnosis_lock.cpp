/*
 * Keeps one held flag and switches the registered trigger widgets with it, skipping destroyed
 * ones; a refused start is reported through the callback, if given.
 */
#include "ui/tasks/diagnosis_lock.h"

#include <utility>

namespace pexlo::ui {

DiagnosisLock::DiagnosisLock(std::function<void()> tell_refused) : tell_refused_(std::move(tell_refused)) {}

void DiagnosisLock::add_trigger(QWidget* trigger) {
    // A trigger added while the lock is held starts disabled.
    trigger->setEnabled(!held_);
    triggers_.emplace_back(trigger);
}

void DiagnosisLock::set_controls_enabled(bool enabled) {
    held_ = !enabled;
    for (const QPointer<QWidget>& trigger : triggers_) {
        if (trigger) trigger->setEnabled(enabled);
    }
}

bool DiagnosisLock::refuse_if_held() {
    if (!held_) return false;
    if (tell_refused_) tell_refused_();
    return true;
}

}  // namespace pexlo::ui
