// The one diagnosis that may run at a time on the System Diagnosis page: the single-diagnosis lock with
// its triggers, and the page's shared progress display. The full scan, the component jobs and the
// scenarios start and end through it.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "ui/tasks/diagnosis_lock.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace pexlo::ui {

class DiagnosisRun {
  public:
    // How the bar shows a run: percentages, or the busy animation of a run that reports none.
    enum class Progress { Percent, Busy };

    // tell_refused shows the user why a second start was refused.
    explicit DiagnosisRun(std::function<void()> tell_refused);

    // The display the runs drive; set once the page has built it.
    void set_display(QLabel* label, QProgressBar* bar);
    // A control that starts a diagnosis; it follows the lock from now on.
    void add_trigger(QWidget* trigger) { lock_.add_trigger(trigger); }

    bool active() const { return lock_.held(); }

    // False, after telling the user, while another diagnosis runs; otherwise takes the lock, disables the
    // triggers and shows the message over an empty bar.
    bool begin(const QString& message, Progress progress = Progress::Percent);
    // Hides the display, then releases the lock and enables the triggers. The keyboard focus goes back
    // to the trigger it was on, unless it has been moved since the start took it away.
    void end();

    // The display alone (the runs use begin and end).
    void show_progress(const QString& message);
    void hide_progress();
    void update_progress(int value, const QString& message = {});

  private:
    DiagnosisLock lock_;
    QPointer<QLabel> label_;
    QPointer<QProgressBar> bar_;
    // Where the focus was when the run began, and where disabling the triggers put it.
    QPointer<QWidget> focus_before_;
    QPointer<QWidget> focus_moved_to_;
};

}  // namespace pexlo::ui
