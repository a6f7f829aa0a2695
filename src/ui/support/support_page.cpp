// The Customer Support page.
#include "ui/window/main_window.h"
#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

QWidget* VorquilUi::build_support_page() {
    return make_placeholder_page(
        QStringLiteral("Customer Support"),
        QStringLiteral("Links to VORQUIL support, drivers and warranty details for this "
                       "device are not available in this version yet."));
}

}  // namespace pexlo::ui
