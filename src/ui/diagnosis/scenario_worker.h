// One scenario diagnosis on a worker thread: the diagnostic's printed summary, the details file it wrote
// during this run, an HTML report and its upload.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace pexlo::ui {

struct ScenarioRunResult {
    std::string scenario_type;  // the scenario key
    std::string scenario_name;  // the card's name
    std::string output;         // what the diagnostic printed, colour codes removed, trimmed
    std::string technical_details;
    std::optional<std::string> report_file;
    std::optional<std::string> error;  // the run failed as a whole
};

using ScenarioDiagnosticFn = std::function<void()>;

// The whole run on the calling thread. start is the wall-clock moment the run began; details files
// modified more than one second before it belong to an earlier run.
ScenarioRunResult run_scenario(const std::string& key, const std::string& name, const ScenarioDiagnosticFn& diagnostic,
                               const std::string& report_path, std::chrono::system_clock::time_point start);

// "scenario_{key}_{stamp}.html", blanks in the key replaced by underscores.
std::string scenario_report_name(const std::string& key, const std::string& stamp);

class ScenarioWorker : public QObject {
    Q_OBJECT
  public:
    ScenarioWorker(std::string key, std::string name, ScenarioDiagnosticFn diagnostic, std::string report_path,
                   QObject* parent = nullptr);

    // Started by the worker thread; emits finished once.
    void run();

  signals:
    void finished(const pexlo::ui::ScenarioRunResult& result);

  private:
    const std::string key_;
    const std::string name_;
    const ScenarioDiagnosticFn diagnostic_;
    const std::string report_path_;
};

}  // namespace pexlo::ui

Q_DECLARE_METATYPE(pexlo::ui::ScenarioRunResult)
