// Small widget helpers every page uses.
#pragma once

#include <QColor>
#include <QImage>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <utility>
#include <vector>

class QFrame;
class QMessageBox;
class QPushButton;
class QWidget;

namespace pexlo::ui {

// Gives the widget a soft drop shadow offset (0, dy), fading out over `blur` pixels, with the corners of a
// widget rounded by `radius`.
void make_shadow(QWidget* widget, int blur = 18, int dy = 2, const QColor& color = QColor(0, 0, 0, 20),
                 int radius = 0);

// A white heading panel with body text and, when button_text is not empty, a button on the right.
// Returns the panel and the button (nullptr without one). With least_text_width, the button goes under
// the text when the text would get narrower than that.
std::pair<QFrame*, QPushButton*> make_panel_with_button(const QString& heading, const QString& body,
                                                        const QString& button_text = {},
                                                        bool button_primary = false, int height = 100,
                                                        int least_text_width = 0);

// The logo scaled to 40 x 40 logical pixels for the given device-pixel ratio; null when the file cannot
// be loaded. logo_image does the decoding and scaling alone, so it may run on a worker thread.
QPixmap logo_pixmap(const QString& path, qreal device_pixel_ratio);
QImage logo_image(const QString& path, qreal device_pixel_ratio);

// Gives "No" and "Cancel" buttons of a message box the grey secondary look, and buttons of the
// destructive role the red one.
void mark_secondary_buttons(QMessageBox& box);

// A control's text without the symbols that decorate its start ("🔄 Refresh" gives "Refresh"): the name a
// screen reader should announce for it.
QString spoken_text(const QString& text);

// Gives the widget the keyboard focus and scrolls every scroll area around it so that it is in sight.
void focus_in_sight(QWidget* widget);

// Arrow keys move the keyboard focus among items laid out row by row, in reading order: Left and Right
// to the previous and next item, Up and Down to the nearest item of the row above or below, wherever the
// layout has put the rows. The handler lives as long as `owner`.
void move_focus_with_arrows(QObject* owner, const std::vector<QWidget*>& items);

// A one-line label that shortens its text with "…" to the width its layout gives it, so that a long
// text never widens what holds it; the whole text is then its tooltip. A path is best shortened in the
// middle (Qt::ElideMiddle), keeping its file name.
class ElidedLabel : public QLabel {
  public:
    explicit ElidedLabel(const QString& text, QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight);
    const QString& full_text() const { return full_text_; }
    bool elided() const { return text() != full_text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void elide();
    QString full_text_;
    Qt::TextElideMode mode_;
    mutable int full_width_ = -1;  // of the whole text in the current font; -1 until measured
    mutable int least_width_ = 0;
};

// A word-wrapped label that remembers its height for the last few widths until its text, font or style
// changes: layouts ask for it many times while a window is laid out, and each time Qt lays the text out
// again, decoding the image of every colour emoji in it once more.
class WrappedLabel : public QLabel {
  public:
    explicit WrappedLabel(const QString& text, QWidget* parent = nullptr);
    int heightForWidth(int width) const override;

  protected:
    void changeEvent(QEvent* event) override;

  private:
    mutable QString measured_text_;
    mutable std::vector<std::pair<int, int>> heights_;  // (width, height), newest last
};

// A combo box whose arrow is drawn here, as a thin chevron: with a style-sheet frame the platform's
// arrow button keeps a frame of its own, a dark edge beside the rounded one. The style sheet gives the
// frame, and an empty ::drop-down and ::down-arrow (flat_combo_style).
class FlatComboBox : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The style sheet of a FlatComboBox: white, a light rounded frame, blue when hovered or focused.
QString flat_combo_style();

}  // namespace pexlo::ui
