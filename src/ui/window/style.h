// Palette and style sheets shared by every page of the window.
#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;

namespace pexlo::ui {

// Palette.
inline constexpr const char* BLUE = "#0053b3";
inline constexpr const char* BLACK = "#1f2430";
inline constexpr const char* BG = "#f3f6f8";
inline constexpr const char* SIDEBAR_BG = "#ffffff";
inline constexpr const char* PANEL_BG = "#ffffff";
inline constexpr const char* MUTED = "#7a7f85";
inline constexpr const char* LIGHT_ACCENT = "#f1f5f8";

// Recurring literals: primary button hover and pressed, selected or hovered sidebar item.
inline constexpr const char* BLUE_HOVER = "#003f8a";
inline constexpr const char* BLUE_PRESSED = "#002a5c";
inline constexpr const char* SELECTED_BG = "#f1f7ff";

// Disabled controls (a run holds the lock): the blue and green buttons faded, the pills greyed.
inline constexpr const char* BLUE_DISABLED = "#9db7d6";
inline constexpr const char* GREEN_DISABLED = "#a3cfae";
inline constexpr const char* PILL_DISABLED_BG = "#eef1f4";
inline constexpr const char* PILL_DISABLED_TEXT = "#a3aab1";
inline constexpr const char* PILL_CHECKED_DISABLED_BG = "#9db7d6";

// The keyboard focus ring of buttons and cards: seen on the white controls and on the blue ones alike.
// Text views show their focus as fields do, with a blue frame.
inline constexpr const char* FOCUS_RING = "#e07b00";

// The family every label names; the system substitutes where it is not installed.
inline constexpr const char* UI_FONT = "Segoe UI";
// Whether fonts may be read on worker threads while the window is built. Not on Windows: Qt's Windows
// font database, read from a worker then, crashes the process now and then (seen under wine).
#ifdef Q_OS_WIN
inline constexpr bool FONTS_ON_WORKERS = false;
#else
inline constexpr bool FONTS_ON_WORKERS = true;
#endif
// The sidebar items' text size.
inline constexpr int MENU_ITEM_PIXELS = 14;

// The window-wide rules that show the keyboard focus on every control, dialogs and message boxes
// included. The controls' own sheets never set an outline, so the ring survives them; the window's
// buttons take the focus by keyboard only (Qt::TabFocus), so a click leaves no ring behind.
QString focus_style();

// Sidebar items.
// The sidebar items' look, given once to the sidebar: items carry the property menuItem, the one of the
// page shown also selected.
QString menu_items_style();
// Marks the sidebar item as the one of the page shown, or not, and gives it that look.
void set_menu_item_selected(QWidget& item, bool selected);

// The blue "Checkup"-style button (padding in pixels, vertical and horizontal).
QString primary_button_style(int padding_v, int padding_h);

// The main scroll area's bars.
QString scroll_area_style();

// Every message box of the interface.
QString message_box_style();

// The cards and buttons of the update, device and settings pages.
QString device_card_style();
QString device_secondary_button_style();
QString device_primary_button_style();

}  // namespace pexlo::ui
