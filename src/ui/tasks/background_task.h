// A job on a worker thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "runs/run_result.h"

namespace pexlo::ui {

// The record a diagnostic job returns and its progress callback are core types.
using runs::ProgressFn;
using runs::TaskResult;
// What a task runs; it keeps its own result (see Job in jobs.h) and fails by throwing.
using TaskBody = std::function<void(const ProgressFn&)>;

class BackgroundTask : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundTask(TaskBody job, QObject* parent = nullptr);

    // Runs the job on the calling (worker) thread and emits finished exactly once.
    void run();

  signals:
    void progress(int percentage, const QString& message);
    // The failure's text, or nothing when the job ended normally.
    void finished(const std::optional<std::string>& failure);

  private:
    TaskBody job_;
};

}  // namespace pexlo::ui
