// The System Diagnosis page: one-click panel, progress display, customized diagnosis panel and the
// seven scenario cards, with the full system scan and the scenario flow they start.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "diagnostics/components/stress_test.h"
#include "runs/component_jobs.h"
#include "ui/diagnosis/diagnosis_run.h"
#include "ui/diagnosis/scenario_worker.h"
#include "ui/tasks/jobs.h"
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

    // The single-diagnosis lock and the shared progress display of the three flows.
    DiagnosisRun& diagnosis_run() { return run_; }
    const DiagnosisRun& diagnosis_run() const { return run_; }
    void show_diagnostic_progress(bool show = true, const QString& message = {});
    void update_diagnostic_progress(int value, const QString& message = {}) { run_.update_progress(value, message); }

    // A diagnostic job under the lock, driving the progress display; on_done gets its record once the
    // lock is released.
    void start_scan_task(Job<TaskResult> fn, std::function<void(const TaskResult&)> on_done, const QString& message);

    // --- Full system scan ----------------------------------------------------------------------------
    void run_full_system_scan();
    void update_progress_bar();
    void on_scan_finished(const ScanRunResult& result);
    // How the engine child is started; app::scan_engine_command when empty.
    void set_engine_command(EngineCommandFn command) { engine_command_ = std::move(command); }
    // The worker of the latest full scan and its thread; they stay until the next scan replaces them.
    ScanWorker* worker() const { return worker_; }
    QThread* worker_thread() const { return worker_thread_; }

    // --- Customized diagnosis: component pills and the component jobs ----------------------------------
    // Component key and pill, in panel order.
    const std::vector<std::pair<std::string, QPushButton*>>& custom_checkboxes() const { return custom_checkboxes_; }
    QPushButton* custom_scan_btn() const { return custom_scan_btn_; }
    QPushButton* scan_all_btn() const { return scan_all_btn_; }
    // Keys of the checked pills, in panel order.
    std::vector<std::string> get_selected_components() const;
    void update_custom_scan_button_visibility();
    void run_custom_component_scan();
    void run_comprehensive_scan();
    void run_individual_diagnostic(const std::string& key);
    // The system stress test's pace for the jobs started from now on (tests shorten it).
    void set_stress_test_pace(const components::StressTestPace& pace) { stress_pace_ = pace; }
    // Told of each component run of the jobs started from now on, on the job thread (tests make a job
    // fail through it).
    void set_job_observer(std::function<void(const std::string&)> observer) { job_observer_ = std::move(observer); }

    // --- Scenario diagnosis ----------------------------------------------------------------------------
    void run_scenario_diagnostic(const std::string& key, const QString& name);
    void on_scenario_finished(const ScenarioRunResult& result);
    // When the worker's thread has finished: both go through the event loop and the fields are cleared.
    void cleanup_scenario_worker();
    ScenarioWorker* scenario_worker() const { return scenario_worker_; }
    QThread* scenario_thread() const { return scenario_thread_; }
    // Which diagnostic a key runs; the scenario table's when empty (tests put their own in).
    void set_scenario_lookup(std::function<ScenarioDiagnosticFn(const std::string&)> lookup) {
        scenario_lookup_ = std::move(lookup);
    }

    void stop_child_processes() override;

  private:
    QWidget* make_custom_panel();
    void on_pill_double_click(QPushButton* pill, const std::string& key);
    void on_custom_scan_done(const TaskResult& result, const std::vector<std::string>& keys);
    void on_comprehensive_scan_done(const TaskResult& result);
    void on_individual_diagnostic_done(const TaskResult& result, const std::string& key);
    runs::JobContext job_context() const;
    QFrame* build_scenario_area();
    void release_scan_worker();
    ScenarioDiagnosticFn scenario_diagnostic(const std::string& key) const;

    DiagnosisRun run_;
    QPushButton* oneclick_btn_ = nullptr;
    QLabel* progress_label_ = nullptr;
    QProgressBar* progress_bar_ = nullptr;
    std::vector<QPushButton*> scenario_buttons_;
    std::vector<std::pair<std::string, QPushButton*>> custom_checkboxes_;
    QPushButton* custom_scan_btn_ = nullptr;
    QPushButton* scan_all_btn_ = nullptr;
    // Asked to stop when the window goes away: a running stress test ends early.
    std::stop_source jobs_stop_;
    components::StressTestPace stress_pace_;
    std::function<void(const std::string&)> job_observer_;

    EngineCommandFn engine_command_;
    QPointer<ScanWorker> worker_;
    QPointer<QThread> worker_thread_;
    QPointer<QTimer> progress_timer_;
    QPointer<ScenarioWorker> scenario_worker_;
    QPointer<QThread> scenario_thread_;
    std::function<ScenarioDiagnosticFn(const std::string&)> scenario_lookup_;
};

}  // namespace pexlo::ui
