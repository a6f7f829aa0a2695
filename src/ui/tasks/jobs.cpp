/*
 * Gives each job a QThread of its own and brings its progress, then its success or failure, back
 * to the runner's thread as queued signals. A pair enters jobs_ before its thread starts and
 * leaves only when that thread has finished, so threads() can still list a job whose result was
 * already delivered.
 */
#include "ui/tasks/jobs.h"

#include <QString>
#include <QThread>

namespace pexlo::ui {

TaskResult as_record(JobResult<TaskResult> result) {
    if (result.error) return TaskResult::failure(std::move(*result.error));
    // Without an error the value is dereferenced unchecked, which relies on exactly one of the two
    // being set.
    return std::move(*result.value);
}

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

void JobRunner::start(TaskBody body, std::function<void(const std::optional<std::string>&)> on_done,
                      ProgressHandler on_progress) {
    auto* thread = new QThread;
    auto* task = new BackgroundTask(std::move(body));
    task->moveToThread(thread);
    jobs_.insert({thread, task});

    connect(thread, &QThread::started, task, &BackgroundTask::run);
    if (on_progress) {
        connect(task, &BackgroundTask::progress, this, [on_progress](int percentage, const QString& message) {
            on_progress(percentage, message.toStdString());
        });
    }
    connect(task, &BackgroundTask::finished, this,
            [thread, on_done](const std::optional<std::string>& failure) {
                // Only asks the thread's event loop to end, so the thread can wind down while
                // on_done is still running.
                thread->quit();
                on_done(failure);
            });
    // The task lives in the worker thread: delete it there while that thread finishes.
    connect(thread, &QThread::finished, task, &QObject::deleteLater, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread, task] {
        jobs_.erase({thread, task});
        thread->deleteLater();
    });
    thread->start();
}

std::vector<QThread*> JobRunner::threads() const {
    std::vector<QThread*> threads;
    for (const auto& [thread, task] : jobs_) threads.push_back(thread);
    return threads;
}

}  // namespace pexlo::ui
