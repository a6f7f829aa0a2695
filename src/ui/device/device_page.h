// The My VORQUIL Device page.
#pragma once

#include "ui/window/page.h"

namespace pexlo::ui {

class DevicePage : public Page {
    Q_OBJECT
  public:
    explicit DevicePage(VorquilUi& owner);

    void on_shown() override { refresh_live_tiles(); }
    void refresh_live_tiles();
};

}  // namespace pexlo::ui
