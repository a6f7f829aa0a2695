// The Customer Support page.
#pragma once

#include "ui/window/page.h"

namespace pexlo::ui {

class SupportPage : public Page {
    Q_OBJECT
  public:
    explicit SupportPage(VorquilUi& owner);
};

}  // namespace pexlo::ui
