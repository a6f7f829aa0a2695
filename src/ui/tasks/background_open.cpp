/*
 * Runs each opening as a worker job and keeps its key in pending_ from start() until the result is
 * back on the interface thread.
 */
#include "ui/tasks/background_open.h"

#include "platform/host.h"
#include "ui/tasks/jobs.h"

namespace pexlo::ui {

bool BackgroundOpener::start(const std::string& key, Attempt attempt, QObject* context, Done done) {
    if (!pending_.insert(key).second) return false;
    jobs_.run([attempt = std::move(attempt)](const ProgressFn&) { return attempt(); },
              [this, key, context = QPointer<QObject>(context),
               done = std::move(done)](JobResult<std::optional<std::string>> result) {
                  // Erased first, so the key is freed even when context is gone, and done may open
                  // the same target again.
                  pending_.erase(key);
                  if (!context || !done) return;
                  // The outer optional is the job's value, the inner one the attempt's failure
                  // text.
                  done(result.error ? result.error : *result.value);
              });
    return true;
}

bool BackgroundOpener::open(const std::string& target, QObject* context, Done done) {
    return start(
        target,
        [target]() -> std::optional<std::string> {
            if (platform::host().open_with_default_handler(target)) return std::nullopt;
            return "no application could be started for " + target;
        },
        context, std::move(done));
}

}  // namespace pexlo::ui
