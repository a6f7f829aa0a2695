// The Settings page.
#pragma once

#include "ui/window/page.h"

namespace pexlo::ui {

class SettingsPage : public Page {
    Q_OBJECT
  public:
    explicit SettingsPage(VorquilUi& owner);
};

}  // namespace pexlo::ui
