// A page whose content a later version provides: its heading and a short note.
#pragma once

#include <QString>

class QWidget;

namespace pexlo::ui {

QWidget* make_placeholder_page(const QString& heading, const QString& note);

}  // namespace pexlo::ui
