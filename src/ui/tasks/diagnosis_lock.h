// The single-diagnosis lock: while a diagnosis holds it, every diagnosis trigger is disabled and a
// second start is refused. A plain flag, read and written on the interface thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace pexlo::ui {

class DiagnosisLock {
  public:
    // tell_refused shows the user why a start was refused.
    explicit DiagnosisLock(std::function<void()> tell_refused);

    // A control that starts a diagnosis; it follows the lock from now on.
    void add_trigger(QWidget* trigger);

    // Enabled unlocks and enables the triggers; disabled locks and disables them. Triggers that are
    // gone are skipped.
    void set_controls_enabled(bool enabled);

    bool held() const { return held_; }

    // True, after telling the user, when a diagnosis holds the lock.
    bool refuse_if_held();

  private:
    std::function<void()> tell_refused_;
    std::vector<QPointer<QWidget>> triggers_;
    bool held_ = false;
};

}  // namespace pexlo::ui
