#include "ui/tasks/background_task.h"

#include <cstdio>
#include <exception>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

#include "platform/host.h"

namespace pexlo::ui {

namespace {

std::string type_name(const std::type_info& type) {
#if __has_include(<cxxabi.h>)
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled != nullptr) {
        std::string name(demangled);
        std::free(demangled);
        return name;
    }
#endif
    return type.name();
}

}  // namespace

std::string describe_failure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        std::string message = e.what();
        return message.empty() ? type_name(typeid(e)) : message;
    } catch (...) {
        return "unknown failure";
    }
}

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
            const std::string message = describe_failure(std::current_exception());
            std::fprintf(stderr, "Background task failed: %s\n", message.c_str());
            failure = message;
        }
    }
    // Whatever the job held (WMI objects included) is gone with its scope; only then is COM released.
    if (com_ready) host.uninitialize_thread_com();
    emit finished(failure);
}

}  // namespace pexlo::ui
