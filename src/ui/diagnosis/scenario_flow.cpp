// Diagnosis of one problem scenario, started by the scenario cards: the diagnostic runs in-process on a
// worker thread under the single-diagnosis lock; its summary, details and report come back here.
#include <QProgressBar>
#include <QThread>

#include "app/scenarios.h"
#include "diagnostics/scenarios/scenarios.h"
#include "runs/history_record.h"
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/diagnosis/scenario_worker.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

// An installed lookup replaces the built-in search completely: when it answers with an empty
// function, find_diagnostic is not asked. An empty result means that there is nothing to run.
ScenarioDiagnosticFn DiagnosisPage::scenario_diagnostic(const std::string& key) const {
    if (scenario_lookup_) return scenario_lookup_(key);
    if (auto* diagnostic = scenarios::find_diagnostic(key)) return diagnostic;
    return {};
}

void DiagnosisPage::run_scenario_diagnostic(const std::string& key, const QString& name) {
    // A key that app::find_scenario does not know is never looked up, not even in an installed
    // lookup.
    auto diagnostic = app::find_scenario(key) != nullptr ? scenario_diagnostic(key) : ScenarioDiagnosticFn{};
    // Decided before begin, so this early return has no lock to release.
    if (!diagnostic) {
        owner().show_diagnostic_result(name.toStdString(), QStringLiteral("Scenario not implemented yet."), QString());
        return;
    }
    // A scenario reports no progress: the busy animation.
    if (!run_.begin(QStringLiteral("Running %1 diagnostic... this may take a minute").arg(name),
                    DiagnosisRun::Progress::Busy))
        return;

    const std::string report_path = runs::scenario_report_path(key);

    auto* thread = new QThread;
    // Created without a parent, because Qt does not move an object that has one to another thread.
    auto* worker = new ScenarioWorker(key, name.toStdString(), std::move(diagnostic), report_path);
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &ScenarioWorker::run);
    connect(worker, &ScenarioWorker::finished, this, &DiagnosisPage::on_scenario_finished);
    // The thread object lives on the interface thread, so a default connection would queue quit
    // there. Called directly from the emitting thread, it ends the event loop without waiting for
    // the interface.
    connect(worker, &ScenarioWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, &DiagnosisPage::cleanup_scenario_worker);
    scenario_worker_ = worker;
    scenario_thread_ = thread;
    track_thread(thread, OnClose::EndAtOnce);  // the diagnosis lock is what makes closing ask
    thread->start();
}

void DiagnosisPage::on_scenario_finished(const ScenarioRunResult& result) {
    // The lock and the busy bar go first, so that neither stays behind the result dialog.
    run_.end();

    const auto name = QString::fromStdString(result.scenario_name);
    if (result.error) {
        const auto error = QString::fromStdString(*result.error);
        owner().show_scenario_result(name, QStringLiteral("Error running %1 diagnostic: %2").arg(name, error),
                                     QStringLiteral("Error details: ") + error);
        // A failed run gets its history entry too.
        owner().record_run(runs::scenario_record(result));
        return;
    }
    if (!result.output.empty()) {
        owner().show_scenario_result(name, QString::fromStdString(result.output),
                                     QString::fromStdString(result.technical_details));
    } else {
        // The same words as NO_TECHNICAL_DETAILS, which ResultDialogs treats as having no details
        // to offer.
        owner().show_scenario_result(name, QStringLiteral("Diagnostic completed but no output was generated."),
                                     QStringLiteral("No technical details available."));
    }
    owner().record_run(runs::scenario_record(result));
}

void DiagnosisPage::cleanup_scenario_worker() {
    if (scenario_worker_) scenario_worker_->deleteLater();
    if (scenario_thread_) scenario_thread_->deleteLater();
    scenario_worker_ = nullptr;
    scenario_thread_ = nullptr;
}

}  // namespace pexlo::ui
