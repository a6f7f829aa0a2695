// Runs the update scan on a worker thread: progress as it goes, then the results and their report
// exactly once.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

#include "update/update_scan.h"

Q_DECLARE_METATYPE(pexlo::update::UpdateScanResults)

namespace pexlo::ui {

class UpdateScanWorker : public QObject {
    Q_OBJECT
  public:
    using Scanner = std::function<update::UpdateScanResults(bool online, const update::ScanContext&)>;
    // scan: run_update_scan when empty.
    explicit UpdateScanWorker(bool online = false, Scanner scan = {}, QObject* parent = nullptr);

    // Stops a scan from any thread; shared, so that it outlives the worker.
    class Control {
      public:
        // Ends the running child and skips the remaining steps, waiting at most the given time for the
        // scan to let go of its children. Returns whether it did.
        bool stop_and_wait(std::chrono::milliseconds at_most);

      private:
        friend class UpdateScanWorker;
        std::stop_source stop_;
        std::atomic<bool> done_{false};
    };

    // Runs on the worker thread.
    void run();
    std::shared_ptr<Control> control() const { return control_; }

    bool online() const { return online_; }

  signals:
    void progress_updated(int percent, const QString& message);
    // report_file: the results document under the reports folder; empty when none was written.
    void finished(const pexlo::update::UpdateScanResults& results, const QString& report_file);

  private:
    bool online_;
    Scanner scan_;
    std::shared_ptr<Control> control_ = std::make_shared<Control>();
};

}  // namespace pexlo::ui
