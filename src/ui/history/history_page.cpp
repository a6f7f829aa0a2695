// The Diagnosis History page.
#include "ui/window/main_window.h"
#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

QWidget* VorquilUi::build_history_page() {
    return make_placeholder_page(
        QStringLiteral("Diagnosis History"),
        QStringLiteral("The list of past diagnoses is not available in this version yet. "
                       "Reports are kept in the reports folder of the data folder."));
}

void VorquilUi::load_diagnosis_history() {
    // The page has no list yet.
}

}  // namespace pexlo::ui
