// The Customer Support page: the ticket, driver and warranty pages of the maker for this device, and a
// recording of this machine for support.
#pragma once

#include "ui/support/support_recording.h"
#include "ui/window/page.h"

class QLabel;
class QPushButton;

namespace pexlo::ui {

class SupportPage : public Page {
    Q_OBJECT
  public:
    explicit SupportPage(VorquilUi& owner);

    QPushButton* raise_ticket_btn = nullptr;
    QPushButton* driver_download_btn = nullptr;
    QPushButton* warranty_details_btn = nullptr;
    // "Record this machine for support": its button, the cancel button shown while it records, the line
    // that tells its progress and outcome, and the flow itself.
    QPushButton* record_machine_btn = nullptr;
    QPushButton* record_cancel_btn = nullptr;
    QLabel* record_status_label = nullptr;
    SupportRecording* recording = nullptr;
};

}  // namespace pexlo::ui
