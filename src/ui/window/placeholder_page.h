// The content of a page that a later version fills: its heading and a short note.
#pragma once

#include <QString>

class QWidget;

namespace pexlo::ui {

// Lays out the heading and a panel with the note on the page.
void fill_placeholder_page(QWidget& page, const QString& heading, const QString& note);

}  // namespace pexlo::ui
