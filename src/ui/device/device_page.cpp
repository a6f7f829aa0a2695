// The My VORQUIL Device page.
#include "ui/device/device_page.h"

#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

DevicePage::DevicePage(VorquilUi& owner) : Page(owner) {
    fill_placeholder_page(*this, QStringLiteral("My VORQUIL Device"),
                          QStringLiteral("The device's identity, specifications and live load figures are "
                                         "not available in this version yet."));
}

void DevicePage::refresh_live_tiles() {
    // The page has no live tiles yet.
}

}  // namespace pexlo::ui
