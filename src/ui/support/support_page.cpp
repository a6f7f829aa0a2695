// The Customer Support page.
#include "ui/support/support_page.h"

#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

SupportPage::SupportPage(VorquilUi& owner) : Page(owner) {
    fill_placeholder_page(*this, QStringLiteral("Customer Support"),
                          QStringLiteral("Links to VORQUIL support, drivers and warranty details for this "
                                         "device are not available in this version yet."));
}

}  // namespace pexlo::ui
