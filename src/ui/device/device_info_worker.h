// Collects the device information on a worker thread and reports it exactly once.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "device/device_info.h"

Q_DECLARE_METATYPE(pexlo::device::DeviceInfo)

namespace pexlo::ui {

class DeviceInfoWorker : public QObject {
    Q_OBJECT
  public:
    using Collector = std::function<device::DeviceInfo()>;
    // collect: collect_device_info when empty.
    explicit DeviceInfoWorker(Collector collect = {}, QObject* parent = nullptr);

    // Runs on the worker thread; emits finished or error, never both.
    void run();

  signals:
    void finished(const pexlo::device::DeviceInfo& info);
    void error(const QString& text);

  private:
    Collector collect_;
};

}  // namespace pexlo::ui
