// The My VORQUIL Device page.
#include "ui/window/main_window.h"
#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

QWidget* VorquilUi::build_device_page() {
    return make_placeholder_page(
        QStringLiteral("My VORQUIL Device"),
        QStringLiteral("The device's identity, specifications and live load figures are "
                       "not available in this version yet."));
}

void VorquilUi::refresh_device_live_tiles() {
    // The page has no live tiles yet.
}

}  // namespace pexlo::ui
