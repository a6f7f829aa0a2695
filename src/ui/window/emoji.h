// Colour emoji as pictures drawn once. Qt keeps no glyph cache for colour emoji fonts: it decodes the
// emoji's embedded image each time a text holding one is measured or drawn, and layouts measure a
// control's text many times while a window is laid out. A control that leads with an emoji draws it
// from here instead, decoded once per emoji, size and pixel ratio.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QStringList>

namespace pexlo::ui {

// The emoji that leads a text ("🔌 Adapter" gives "🔌" and "Adapter"); an empty emoji when the text
// starts otherwise.
struct LeadingEmoji {
    QString emoji;
    QString rest;
};
LeadingEmoji split_leading_emoji(const QString& text);

// The emoji drawn as text of `font` would draw it, at the given device-pixel ratio; the same picture for
// the same emoji, pixel size and ratio; null when no font draws it in colour (a plain symbol takes the
// text's colour, so it stays text). Interface thread only.
QPixmap emoji_pixmap(const QString& emoji, const QFont& font, qreal device_pixel_ratio);

// Starts drawing the emoji that lead these texts, in this font, on a worker, for emoji_pixmap to take
// when it is first asked for one of them: a page names what it will show before it builds its controls.
// Only a head start: what emoji_pixmap is asked for decides what is drawn.
void prepare_emoji(const QStringList& texts, const QFont& font, qreal device_pixel_ratio);

// A push button whose text may start with an emoji: text() is the whole text, as set; the emoji is drawn
// as the button's icon from emoji_pixmap, the rest as its text.
class EmojiButton : public QPushButton {
  public:
    explicit EmojiButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The style option as QPushButton fills it, with the emoji as its icon; false without an emoji.
    bool emoji_option(QStyleOptionButton& option) const;
    mutable QString hinted_text_;
    mutable QSize hint_;
};

// A label showing one emoji as a picture, of the size the font would give it; nullptr where
// emoji_pixmap has none.
QLabel* emoji_label(const QString& emoji, const QFont& font, qreal device_pixel_ratio);

}  // namespace pexlo::ui
