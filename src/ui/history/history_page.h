// The Diagnosis History page.
#pragma once

#include "ui/window/page.h"

namespace pexlo::ui {

class HistoryPage : public Page {
    Q_OBJECT
  public:
    explicit HistoryPage(VorquilUi& owner);

    void on_shown() override { load_diagnosis_history(); }
    void load_diagnosis_history();
};

}  // namespace pexlo::ui
