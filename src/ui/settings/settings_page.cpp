// The Settings page and the first-run report-sharing question.
#include "ui/settings/settings_page.h"

#include "ui/window/main_window.h"
#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

SettingsPage::SettingsPage(VorquilUi& owner) : Page(owner) {
    fill_placeholder_page(*this, QStringLiteral("Settings"),
                          QStringLiteral("Preferences cannot be changed in this version yet. Reports are "
                                         "not shared with VORQUIL."));
}

void VorquilUi::ask_report_sharing_consent() {
    // Nothing to ask while reports are never shared: the engine child is told not to upload.
}

}  // namespace pexlo::ui
