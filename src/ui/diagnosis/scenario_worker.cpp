/*
 * Holds the inputs of one scenario, has runs::run_scenario work on them in the thread that calls
 * run, and emits the result.
 */
#include "ui/diagnosis/scenario_worker.h"

#include <chrono>

namespace pexlo::ui {

ScenarioWorker::ScenarioWorker(std::string key, std::string name, ScenarioDiagnosticFn diagnostic,
                               std::string report_path, QObject* parent)
    : QObject(parent),
      key_(std::move(key)),
      name_(std::move(name)),
      diagnostic_(std::move(diagnostic)),
      report_path_(std::move(report_path)) {
    // A queued signal between threads can carry this type only once it is registered.
    qRegisterMetaType<ScenarioRunResult>();
}

void ScenarioWorker::run() {
    const auto start = std::chrono::system_clock::now();
    emit finished(runs::run_scenario(key_, name_, diagnostic_, report_path_, start));
}

}  // namespace pexlo::ui
