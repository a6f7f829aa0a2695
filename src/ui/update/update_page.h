// The System Update page.
#pragma once

#include "ui/window/page.h"

namespace pexlo::ui {

class UpdatePage : public Page {
    Q_OBJECT
  public:
    explicit UpdatePage(VorquilUi& owner);
};

}  // namespace pexlo::ui
