// A diagnostic job on a worker thread, and the record such a job returns.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace pexlo::ui {

// What a diagnostic job hands back: the printed output, technical details and the report it wrote, or
// only an error.
struct TaskResult {
    std::string output;
    std::optional<std::string> technical;
    std::optional<std::string> report_file;
    std::optional<std::string> error;

    static TaskResult failure(std::string message) {
        TaskResult result;
        result.error = std::move(message);
        return result;
    }
};

// Called by a job with a percentage (0-100) and a step message.
using ProgressFn = std::function<void(int, const std::string&)>;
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
