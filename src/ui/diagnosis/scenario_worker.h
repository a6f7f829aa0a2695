// One scenario diagnosis on a worker thread (runs::run_scenario does the work).
#pragma once

#include <QObject>
#include <string>

#include "runs/scenario_run.h"

namespace pexlo::ui {

using runs::ScenarioDiagnosticFn;
using runs::ScenarioRunResult;

class ScenarioWorker : public QObject {
    Q_OBJECT
  public:
    ScenarioWorker(std::string key, std::string name, ScenarioDiagnosticFn diagnostic, std::string report_path,
                   QObject* parent = nullptr);

    // Started by the worker thread; emits finished once.
    void run();

  signals:
    void finished(const pexlo::runs::ScenarioRunResult& result);

  private:
    const std::string key_;
    const std::string name_;
    const ScenarioDiagnosticFn diagnostic_;
    const std::string report_path_;
};

}  // namespace pexlo::ui

Q_DECLARE_METATYPE(pexlo::runs::ScenarioRunResult)
