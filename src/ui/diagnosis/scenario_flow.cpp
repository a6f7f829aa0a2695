// Diagnosis of one problem scenario, started by the scenario cards.
#include "ui/window/main_window.h"

namespace pexlo::ui {

void VorquilUi::run_scenario_diagnostic(const std::string& /*key*/, const QString& name) {
    show_information(name, QStringLiteral("Scenario not implemented yet."));
}

}  // namespace pexlo::ui
