// A page of the main window: a widget that owns its widgets, its state and its workers.
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <utility>
#include <vector>

namespace pexlo::ui {

class VorquilUi;

class Page : public QWidget {
    Q_OBJECT
  public:
    // What a running worker thread of the page means for closing the window.
    enum class OnClose {
        EndAtOnce,  // background work: the window closes without asking
        Ask,        // the user is asked before the work is stopped
    };

    explicit Page(VorquilUi& owner);

    // Work the page does every time it has been switched to (after it became visible).
    virtual void on_shown() {}
    // Ends the child processes the page's work started; the process is about to end.
    virtual void stop_child_processes() {}

    // Holds a worker's thread, so that the close rules see it while it runs.
    void track_thread(QThread* thread, OnClose on_close);
    // The held threads that are still running; a deleted thread counts as not running.
    std::vector<QThread*> running_threads() const;
    // Whether a running thread of this page makes closing ask first.
    bool work_asks_before_close() const;

  protected:
    VorquilUi& owner() const { return owner_; }

  private:
    VorquilUi& owner_;
    std::vector<std::pair<QPointer<QThread>, OnClose>> threads_;
};

}  // namespace pexlo::ui
