// Jobs on worker threads whose results come back typed, on the interface thread.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/tasks/background_task.h"

class QThread;

namespace pexlo::ui {

// A job: runs on a worker thread, may report progress, and returns its value or throws.
template <typename T>
using Job = std::function<T(const ProgressFn&)>;

// How a job ended: exactly one of value and error is set.
template <typename T>
struct JobResult {
    std::optional<T> value;
    std::optional<std::string> error;  // the failure's text, never empty
};

// A diagnostic job's outcome as its record: a failed job becomes the record with only `error`.
TaskResult as_record(JobResult<TaskResult> result);

// Starts jobs, each on a thread of its own, and keeps each (thread, task) pair alive until its thread
// has finished. Lives on the interface thread; results and progress are delivered there.
class JobRunner : public QObject {
    Q_OBJECT
  public:
    using ProgressHandler = std::function<void(int, const std::string&)>;

    explicit JobRunner(QObject* parent = nullptr);

    // Runs fn(progress) on a new thread and returns at once; on_done gets its result.
    template <typename Fn, typename T = std::invoke_result_t<Fn&, const ProgressFn&>>
    void run(Fn fn, std::type_identity_t<std::function<void(JobResult<T>)>> on_done,
             ProgressHandler on_progress = {}) {
        // Written by the job's thread before finished is emitted; read after the queued delivery.
        auto value = std::make_shared<std::optional<T>>();
        start([fn = std::move(fn), value](const ProgressFn& report) { value->emplace(fn(report)); },
              [value, on_done = std::move(on_done)](const std::optional<std::string>& failure) {
                  if (!on_done) return;
                  JobResult<T> result;
                  if (failure) {
                      result.error = failure;
                  } else {
                      result.value = std::move(*value);
                  }
                  on_done(std::move(result));
              },
              std::move(on_progress));
    }

    // The threads of the jobs that have not been cleaned up yet.
    std::vector<QThread*> threads() const;

  private:
    void start(TaskBody body, std::function<void(const std::optional<std::string>&)> on_done,
               ProgressHandler on_progress);

    std::set<std::pair<QThread*, BackgroundTask*>> jobs_;
};

}  // namespace pexlo::ui
