// Small widget helpers every page uses.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <utility>

class QFrame;
class QMessageBox;
class QPushButton;
class QWidget;

namespace pexlo::ui {

// Gives the widget a soft drop shadow offset (0, dy).
void make_shadow(QWidget* widget, int blur = 18, int dy = 2, const QColor& color = QColor(0, 0, 0, 20));

// A white heading panel with body text and, when button_text is not empty, a button on the right.
// Returns the panel and the button (nullptr without one).
std::pair<QFrame*, QPushButton*> make_panel_with_button(const QString& heading, const QString& body,
                                                        const QString& button_text = {},
                                                        bool button_primary = false, int height = 100);

// The logo scaled to 40 x 40 logical pixels for the given device-pixel ratio; null when the file cannot
// be loaded.
QPixmap logo_pixmap(const QString& path, qreal device_pixel_ratio);

// Gives "No" and "Cancel" buttons of a message box the grey secondary look.
void mark_secondary_buttons(QMessageBox& box);

}  // namespace pexlo::ui
