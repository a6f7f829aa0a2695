// The System Update page: the scan's start button, inline progress, the results document and the
// button that forces an online Windows Update search (on Linux: refreshes apt's package lists, with root
// rights only). The scan runs on a thread of its own.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "ui/update/update_scan_worker.h"
#include "ui/window/page.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QThread;

namespace pexlo::ui {

class UpdatePage : public Page {
    Q_OBJECT
  public:
    // What the scan runs on its worker thread; run_update_scan when empty (tests replace it).
    static UpdateScanWorker::Scanner& scanner();

    explicit UpdatePage(VorquilUi& owner);

    // Starts one scan (online: the Windows Update search is forced online); ignored while one runs.
    void run_update_scan_inline(bool online = false);
    // Linux: the scan after apt-get update with root rights; without them, a message saying so.
    void refresh_package_lists();
    void update_scan_progress_inline(int percent, const QString& message);
    void on_update_scan_finished_inline(const update::UpdateScanResults& results, const QString& report_file = {});
    // Ends the scan's running child when the window is closing.
    void stop_child_processes() override;

    QPushButton* update_scan_btn() const { return update_scan_btn_; }
    QPushButton* update_online_btn() const { return update_online_btn_; }
    QLabel* update_hint_label() const { return update_hint_label_; }
    QLabel* update_progress_label() const { return update_progress_label_; }
    QProgressBar* update_scan_progress_bar() const { return update_scan_progress_bar_; }
    QFrame* update_results_frame() const { return update_results_frame_; }
    QTextEdit* update_results_area() const { return update_results_area_; }
    QThread* update_worker_thread() const { return update_worker_thread_; }

  private:
    void _cleanup_update_worker();

    const bool on_linux_;
    QPushButton* update_scan_btn_ = nullptr;
    QPushButton* update_online_btn_ = nullptr;
    QLabel* update_hint_label_ = nullptr;
    QLabel* update_progress_label_ = nullptr;
    QProgressBar* update_scan_progress_bar_ = nullptr;
    QFrame* update_results_frame_ = nullptr;
    QTextEdit* update_results_area_ = nullptr;
    QPointer<QThread> update_worker_thread_;
    std::shared_ptr<UpdateScanWorker::Control> running_scan_;
};

}  // namespace pexlo::ui
