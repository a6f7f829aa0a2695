// The System Update page.
#include "ui/update/update_page.h"

#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

UpdatePage::UpdatePage(VorquilUi& owner) : Page(owner) {
    fill_placeholder_page(*this, QStringLiteral("System Update"),
                          QStringLiteral("Scanning for Windows, driver and software updates is not "
                                         "available in this version yet."));
}

}  // namespace pexlo::ui
