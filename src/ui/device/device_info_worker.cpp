/*
 * Runs the given collector, or the default collection, and turns whatever it throws into the error
 * signal's text.
 */
#include "ui/device/device_info_worker.h"

#include <exception>

#include "device/collect.h"
#include "probe/runners.h"

namespace pexlo::ui {

DeviceInfoWorker::DeviceInfoWorker(Collector collect, QObject* parent)
    : QObject(parent), collect_(std::move(collect)) {
    // A queued connection to another thread copies the argument, which requires a type registered
    // with Qt.
    qRegisterMetaType<device::DeviceInfo>();
}

void DeviceInfoWorker::run() {
    device::DeviceInfo info;
    try {
        info = collect_ ? collect_() : device::collect_device_info();
    } catch (...) {
        const auto text = probe::describe_failure(std::current_exception(), {.name_silent_type = true});
        emit error(QString::fromStdString(text));
        return;
    }
    emit finished(info);
}

}  // namespace pexlo::ui
