// The System Diagnosis page: one-click panel, progress display, customized diagnosis panel and the
// seven scenario cards, with the full system scan and the scenario flow they start.
#pragma once

#include <QPointer>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "ui/tasks/scan_worker.h"
#include "ui/window/page.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;

namespace pexlo::ui {

class DiagnosisPage : public Page {
    Q_OBJECT
  public:
    explicit DiagnosisPage(VorquilUi& owner);
    ~DiagnosisPage() override;

    QPushButton* oneclick_btn() const { return oneclick_btn_; }
    QLabel* progress_label() const { return progress_label_; }
    QProgressBar* progress_bar() const { return progress_bar_; }
    // The "Checkup" buttons, in card order.
    const std::vector<QPushButton*>& scenario_buttons() const { return scenario_buttons_; }

    // The shared progress display of the diagnoses.
    void show_diagnostic_progress(bool show = true, const QString& message = {});
    void update_diagnostic_progress(int value, const QString& message = {});

    // --- Full system scan ----------------------------------------------------------------------------
    void run_full_system_scan();
    void update_progress_bar();
    void on_scan_finished(const ScanRunResult& result);
    // How the engine child is started; app::scan_engine_command when empty.
    void set_engine_command(EngineCommandFn command) { engine_command_ = std::move(command); }
    // The worker of the latest full scan and its thread; they stay until the next scan replaces them.
    ScanWorker* worker() const { return worker_; }
    QThread* worker_thread() const { return worker_thread_; }

    // --- Scenario diagnosis ----------------------------------------------------------------------------
    void run_scenario_diagnostic(const std::string& key, const QString& name);

    void stop_child_processes() override;

  private:
    QWidget* make_custom_panel();
    QFrame* build_scenario_area();
    void release_scan_worker();

    QPushButton* oneclick_btn_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    std::vector<QPushButton*> scenario_buttons_;

    EngineCommandFn engine_command_;
    QPointer<ScanWorker> worker_;
    QPointer<QThread> worker_thread_;
    QPointer<QTimer> progress_timer_;
};

}  // namespace pexlo::ui
