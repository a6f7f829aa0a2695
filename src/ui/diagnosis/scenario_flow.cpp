// Diagnosis of one problem scenario, started by the scenario cards.
#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/main_window.h"

namespace pexlo::ui {

void DiagnosisPage::run_scenario_diagnostic(const std::string& /*key*/, const QString& name) {
    owner().show_information(name, QStringLiteral("Scenario not implemented yet."));
}

}  // namespace pexlo::ui
