// Opening files, folders and addresses with the system's handler, off the interface thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace pexlo::ui {

class JobRunner;

// The handler can hold the caller for seconds (a browser starting under the desktop's opener, a shell
// handler that is slow to load), so every opening runs on a worker and its outcome comes back to the
// interface thread. One opening per target at a time: a second click meanwhile starts nothing.
class BackgroundOpener {
  public:
    // Runs on a worker: the failure's text, or nothing when the target was opened. It may throw.
    using Attempt = std::function<std::optional<std::string>()>;
    // Runs on the interface thread with the attempt's failure, or nothing when it opened.
    using Done = std::function<void(const std::optional<std::string>& failure)>;

    explicit BackgroundOpener(JobRunner& jobs) : jobs_(jobs) {}

    // Starts attempt under key and returns true; returns false and starts nothing while an attempt
    // under the same key is under way. done is called only while context still exists.
    bool start(const std::string& key, Attempt attempt, QObject* context, Done done);
    // Opens target with the host's default handler.
    bool open(const std::string& target, QObject* context, Done done);

    bool opening(const std::string& key) const { return pending_.contains(key); }
    bool idle() const { return pending_.empty(); }

  private:
    JobRunner& jobs_;
    std::set<std::string> pending_;
};

}  // namespace pexlo::ui
