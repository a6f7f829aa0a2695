/*
 * Fills the palette constants into style sheet templates and switches a sidebar item between its
 * plain and its selected look. The sheet functions keep no state: each call builds a string that
 * the caller sets on a widget. Several rules match by object name or by dynamic property
 * (menuItem, selected, secondary, destructive), so they take effect only on widgets that carry
 * these. A property changed later needs a re-polish, which set_menu_item_selected does for the
 * sidebar.
 */
#include "ui/window/style.h"

#include <QStyle>
#include <QVariant>
#include <QWidget>

namespace pexlo::ui {

namespace {

QString item_base() {
    return QStringLiteral("text-align: left; padding: 12px; font-size: %1px; border: none;").arg(MENU_ITEM_PIXELS);
}

}  // namespace

// Covers push buttons, check boxes and radio buttons; the scroll area and the flat combo box mark
// the focus with their border colour in their own sheets.
QString focus_style() {
    return QStringLiteral("QPushButton:focus, QCheckBox:focus, QRadioButton:focus { outline: 2px solid %1; }")
        .arg(QLatin1String(FOCUS_RING));
}

QString menu_items_style() {
    return QStringLiteral(
               "QPushButton[menuItem=\"true\"] { background: transparent; color: #333; %1 }"
               "QPushButton[menuItem=\"true\"]:hover { background: %2; border-radius: 6px; }"
               "QPushButton[menuItem=\"true\"][selected=\"true\"] { background: %2; color: %3; font-weight: 600;"
               " border-radius: 6px; }")
        .arg(item_base(), SELECTED_BG, BLUE);
}

// A property that was never set reads as false, so clearing an unmarked item returns at once,
// without the cost of a polish.
void set_menu_item_selected(QWidget& item, bool selected) {
    if (item.property("selected").toBool() == selected) return;
    item.setProperty("selected", selected);
    // A style sheet reads properties when it polishes a widget.
    item.style()->unpolish(&item);
    item.style()->polish(&item);
    // The selected look has a heavier font, so the item's size hint may have changed as well.
    item.updateGeometry();
    item.update();
}

// The order of the arg calls matters: the first fills %1 and %2 together, and each later one fills
// the lowest number left. With 10 and 16 the rule reads "padding: 10px 16px".
QString primary_button_style(int padding_v, int padding_h) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; padding: %3px %4px;"
               " border-radius: 8px; font-weight: 600; }"
               "QPushButton:hover { background: %2; }"
               "QPushButton:disabled { background: %5; }")
        .arg(BLUE, BLUE_HOVER)
        .arg(padding_v)
        .arg(padding_h)
        .arg(BLUE_DISABLED);
}

QString scroll_area_style() {
    return QStringLiteral(
        // Room for the focus ring, so that taking the focus moves nothing.
        "QScrollArea { border: 2px solid transparent; background: transparent; }"
        "QScrollArea:focus { border-color: %1; }"
        "QScrollBar:vertical { width: 8px; background: #f3f6f8; border-radius: 6px; margin: 0; }"
        "QScrollBar:horizontal { height: 12px; background: #f3f6f8; border-radius: 6px; margin: 0; }"
        "QScrollBar::handle:vertical { background: #c2e0ff; min-height: 24px; border-radius: 6px; }"
        "QScrollBar::handle:horizontal { background: #c2e0ff; min-width: 24px; border-radius: 6px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(QLatin1String(FOCUS_RING));
}

// The secondary and destructive properties come from mark_secondary_buttons; a button with neither
// stays blue. The two selectors weigh the same, so the destructive rules, standing last, win on a
// button that has both.
QString message_box_style() {
    return QStringLiteral(
               "QMessageBox { background-color: white; color: #222; font-family: \"Segoe UI\"; font-size: "
               "12px; }"
               "QMessageBox QLabel { color: #222; background: transparent; font-size: 13px; padding: 10px; }"
               "QMessageBox QPushButton { background: %1; color: white; border: none; padding: 8px 16px;"
               " border-radius: 6px; font-weight: 600; min-width: 80px; margin: 4px; }"
               "QMessageBox QPushButton:hover { background: %2; }"
               "QMessageBox QPushButton:pressed { background: %3; }"
               "QMessageBox QPushButton[secondary=\"true\"] { background: #6c757d; }"
               "QMessageBox QPushButton[secondary=\"true\"]:hover { background: #5a6268; }"
               "QMessageBox QPushButton[destructive=\"true\"] { background: #dc3545; }"
               "QMessageBox QPushButton[destructive=\"true\"]:hover { background: #c82333; }"
               "QMessageBox QPushButton[destructive=\"true\"]:pressed { background: #a71d2a; }")
        .arg(BLUE, BLUE_HOVER, BLUE_PRESSED);
}

// Matching by object name keeps the border off the labels inside the card, which are QFrames too.
QString device_card_style() {
    return QStringLiteral("QFrame#deviceCard { background: #ffffff; border: 1px solid #e3e8ef; border-radius: 12px; }");
}

// The 8 pixels of vertical padding and the 1 pixel border add up to the 9 pixels of the borderless
// primary button, so both come out equally high.
QString device_secondary_button_style() {
    return QStringLiteral(
        "QPushButton { background: #ffffff; color: #0053b3; border: 1px solid #c9d6e8; padding: 8px 14px;"
        " border-radius: 8px; font-weight: 600; font-size: 12px; }"
        "QPushButton:hover { background: #f1f7ff; border-color: #0053b3; }"
        "QPushButton:disabled { color: #9aa5b1; border-color: #e3e8ef; }");
}

// The blues are written out here and equal BLUE and BLUE_HOVER; a change of the palette has to be
// repeated in this sheet.
QString device_primary_button_style() {
    return QStringLiteral(
        "QPushButton { background: #0053b3; color: white; border: none; padding: 9px 16px; border-radius: 8px;"
        " font-weight: 600; font-size: 12px; }"
        "QPushButton:hover { background: #003f8a; }"
        "QPushButton:disabled { background: %1; }")
        .arg(BLUE_DISABLED);
}

}  // namespace pexlo::ui
