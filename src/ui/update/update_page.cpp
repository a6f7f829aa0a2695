// The System Update page.
#include "ui/window/main_window.h"
#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

QWidget* VorquilUi::build_system_update_page() {
    return make_placeholder_page(QStringLiteral("System Update"),
                                 QStringLiteral("Scanning for Windows, driver and software updates is not "
                                                "available in this version yet."));
}

}  // namespace pexlo::ui
