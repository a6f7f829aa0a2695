/*
 * Fills an empty page with a large heading above a panel that holds the heading again and the
 * note.
 */
#include "ui/window/placeholder_page.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/window/style.h"
#include "ui/window/widgets.h"

namespace pexlo::ui {

void fill_placeholder_page(QWidget& page, const QString& heading, const QString& note) {
    // The page must not have a layout yet, since Qt does not install a second one.
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(36, 28, 36, 36);
    column->setSpacing(24);
    auto* title = new QLabel(heading);
    title->setFont(QFont(UI_FONT, 20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(BLACK));
    column->addWidget(title);
    auto [panel, button] = make_panel_with_button(heading, note);
    column->addWidget(panel);
    // Takes the spare height, so the content stays at the top.
    column->addStretch();
}

}  // namespace pexlo::ui
