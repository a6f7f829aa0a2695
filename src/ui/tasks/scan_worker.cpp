/*
 * Runs the engine scan to its end on the calling thread and hands on its result as a signal.
 */
#include "ui/tasks/scan_worker.h"

namespace pexlo::ui {

ScanWorker::ScanWorker(runs::EngineScan::Kind kind, std::vector<std::string> components,
                       std::optional<std::string> scenario, QObject* parent)
    : QObject(parent), scan_(kind, std::move(components), std::move(scenario)) {}

void ScanWorker::run() {
    emit finished(scan_.run());
}

}  // namespace pexlo::ui
