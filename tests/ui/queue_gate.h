// Holds the window's history thread in a job until opened, so that a test sees what waits behind it.
#pragma once

#include <future>

#include "ui/tasks/history_queue.h"

namespace pexlo::ui::testing {

class QueueGate {
  public:
    void hold(HistoryQueue& queue) {
        queue.post([opened = opened_.get_future().share()] { opened.wait(); });
    }
    void open() { opened_.set_value(); }

  private:
    std::promise<void> opened_;
};

}  // namespace pexlo::ui::testing
