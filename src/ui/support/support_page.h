// The Customer Support page: the ticket, driver and warranty pages of the maker for this device.
#pragma once

#include "ui/window/page.h"

class QPushButton;

namespace pexlo::ui {

class SupportPage : public Page {
    Q_OBJECT
  public:
    explicit SupportPage(VorquilUi& owner);

    QPushButton* raise_ticket_btn = nullptr;
    QPushButton* driver_download_btn = nullptr;
    QPushButton* warranty_details_btn = nullptr;
};

}  // namespace pexlo::ui
