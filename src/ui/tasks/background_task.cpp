#include "ui/tasks/background_task.h"

#include <cstdio>
#include <exception>

#include "platform/host.h"
#include "probe/runners.h"

namespace pexlo::ui {

BackgroundTask::BackgroundTask(TaskBody job, QObject* parent) : QObject(parent), job_(std::move(job)) {}

void BackgroundTask::run() {
    // WMI queries off the interface thread need COM on this thread; without it the WMI sections of the
    // job report their own errors.
    auto& host = platform::host();
    const bool com_ready = host.initialize_thread_com();
    std::optional<std::string> failure;
    {
        const ProgressFn report_progress = [this](int percentage, const std::string& message) {
            emit progress(percentage, QString::fromStdString(message));
        };
        try {
            job_(report_progress);
        } catch (...) {
            const std::string message =
                probe::describe_failure(std::current_exception(), {"unknown failure", true});
            std::fprintf(stderr, "Background task failed: %s\n", message.c_str());
            failure = message;
        }
    }
    // Whatever the job held (WMI objects included) is gone with its scope; only then is COM released.
    if (com_ready) host.uninitialize_thread_com();
    emit finished(failure);
}

}  // namespace pexlo::ui
