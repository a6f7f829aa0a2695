// The customized diagnosis panel of the System Diagnosis page.
#include <QFrame>
#include <QPushButton>

#include "ui/diagnosis/diagnosis_page.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

QWidget* DiagnosisPage::make_custom_panel() {
    auto [panel, button] = make_panel_with_button(
        QStringLiteral("Customized diagnosis"),
        QStringLiteral("Checks of single components are not available in this version yet. "
                       "Run Full System Scan covers every component."));
    return panel;
}

}  // namespace pexlo::ui
