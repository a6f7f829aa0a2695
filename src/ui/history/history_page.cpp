// The Diagnosis History page.
#include "ui/history/history_page.h"

#include "ui/window/placeholder_page.h"

namespace pexlo::ui {

HistoryPage::HistoryPage(VorquilUi& owner) : Page(owner) {
    fill_placeholder_page(*this, QStringLiteral("Diagnosis History"),
                          QStringLiteral("The list of past diagnoses is not available in this version yet. "
                                         "Reports are kept in the reports folder of the data folder."));
}

void HistoryPage::load_diagnosis_history() {
    // The page has no list yet.
}

}  // namespace pexlo::ui
