// The engine run of the full system scan on a worker thread.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "runs/full_scan.h"

namespace pexlo::ui {

using runs::EngineCommandFn;
using runs::ScanRunResult;

class ScanWorker : public QObject {
    Q_OBJECT
  public:
    explicit ScanWorker(runs::EngineScan::Kind kind = runs::EngineScan::Kind::Full,
                        std::vector<std::string> components = {},
                        std::optional<std::string> scenario = std::nullopt, QObject* parent = nullptr);

    void set_engine_command(EngineCommandFn command) { scan_.set_engine_command(std::move(command)); }

    // Started by the worker thread; blocks until the child has ended, then emits finished once.
    void run();

    // Safe to call from any thread (see runs::EngineScan::kill_child).
    void kill_child() { scan_.kill_child(); }
    bool child_running() const { return scan_.child_running(); }

  signals:
    void finished(const pexlo::runs::ScanRunResult& result);

  private:
    runs::EngineScan scan_;
};

}  // namespace pexlo::ui
