#include "ui/window/emoji.h"

#include <QEvent>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

namespace pexlo::ui {

namespace emoji_drawing {

bool decorates(char32_t point) {
    const auto category = QChar::category(point);
    return category == QChar::Symbol_Other || category == QChar::Symbol_Math || point == 0xFE0F ||
           point == 0x200D || (point >= 0x1F3FB && point <= 0x1F3FF);
}

// Emoji drawn so far: the few dozen of the interface's controls, never released.
QHash<QString, QPixmap>& drawn() {
    static QHash<QString, QPixmap> pixmaps;
    return pixmaps;
}

// The font Qt falls back to for emoji, as found for the first one; finding it lays a text out, which
// decodes the emoji's picture once more.
QRawFont& emoji_font() {
    static QRawFont font;
    return font;
}

// One code point and its presentation selector: what one glyph of the emoji font draws without shaping.
bool single_glyph(const QString& emoji) {
    int points = 0;
    for (const char32_t point : emoji.toUcs4()) {
        if (point != 0xFE0F) ++points;
    }
    return points == 1;
}

// The emoji's picture, `pixels` high in the emoji font; a null image when no font draws it.
QImage glyph_image(const QString& emoji, const QFont& font, int pixels) {
    QRawFont& known = emoji_font();
    if (known.isValid() && single_glyph(emoji)) {
        QRawFont sized = known;
        sized.setPixelSize(pixels);
        QString base = emoji;
        base.remove(QChar(0xFE0F));
        const QList<quint32> glyphs = sized.glyphIndexesForString(base);
        if (glyphs.size() >= 1 && glyphs.front() != 0) return sized.alphaMapForGlyph(glyphs.front());
    }
    QFont scaled = font;
    scaled.setPixelSize(pixels);
    QTextLayout layout(emoji, scaled);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != 1) return {};
    QRawFont raw = runs.front().rawFont();
    QImage image = raw.alphaMapForGlyph(runs.front().glyphIndexes().front());
    if (image.format() == QImage::Format_ARGB32_Premultiplied) known = raw;
    return image;
}

}  // namespace emoji_drawing

LeadingEmoji split_leading_emoji(const QString& text) {
    const QList<uint> points = text.toUcs4();
    qsizetype end = 0;
    while (end < points.size() && emoji_drawing::decorates(char32_t(points[end]))) ++end;
    if (end == 0) return {QString(), text};
    qsizetype rest = end;
    while (rest < points.size() && QChar::isSpace(char32_t(points[rest]))) ++rest;
    const auto* data = reinterpret_cast<const char32_t*>(points.constData());
    return {QString::fromUcs4(data, end), QString::fromUcs4(data + rest, points.size() - rest)};
}

QPixmap emoji_pixmap(const QString& emoji, const QFont& font, qreal device_pixel_ratio) {
    const int pixels = std::max(1, static_cast<int>(std::lround(QFontInfo(font).pixelSize() * device_pixel_ratio)));
    const QString key = emoji + QLatin1Char('/') + QString::number(pixels);
    auto& drawn = emoji_drawing::drawn();
    if (const auto found = drawn.constFind(key); found != drawn.constEnd()) return *found;

    QImage image = emoji_drawing::glyph_image(emoji, font, pixels);
    QPixmap pixmap;
    // A font without colour emoji draws a plain symbol in the text's colour: that stays text.
    if (image.format() == QImage::Format_ARGB32_Premultiplied && !image.isNull()) {
        image.setDevicePixelRatio(device_pixel_ratio);
        pixmap = QPixmap::fromImage(std::move(image));
    }
    drawn.insert(key, pixmap);
    return pixmap;
}

EmojiButton::EmojiButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

bool EmojiButton::emoji_option(QStyleOptionButton& option) const {
    initStyleOption(&option);
    const LeadingEmoji split = split_leading_emoji(text());
    if (split.emoji.isEmpty()) return false;
    const QPixmap pixmap = emoji_pixmap(split.emoji, font(), devicePixelRatioF());
    if (pixmap.isNull()) return false;
    option.text = split.rest;
    option.icon = QIcon(pixmap);
    option.iconSize = pixmap.deviceIndependentSize().toSize();
    return true;
}

QSize EmojiButton::sizeHint() const {
    // setText is not virtual: a changed text is noticed here.
    if (hint_.isValid() && hinted_text_ == text()) return hint_;
    QStyleOptionButton option;
    if (!emoji_option(option)) return QPushButton::sizeHint();
    // As QPushButton measures a button with an icon and a text.
    int width = option.iconSize.width() + (option.text.isEmpty() ? 0 : 4);
    int height = option.iconSize.height();
    const QSize text_size = fontMetrics().size(Qt::TextShowMnemonic, option.text);
    width += text_size.width();
    height = std::max(height, text_size.height());
    option.rect.setSize(QSize(width, height));
    hint_ = style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this);
    hinted_text_ = text();
    return hint_;
}

void EmojiButton::paintEvent(QPaintEvent* event) {
    QStyleOptionButton option;
    if (!emoji_option(option)) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButton, option);
}

void EmojiButton::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            hint_ = QSize();
            break;
        default:
            break;
    }
    QPushButton::changeEvent(event);
}

QLabel* emoji_label(const QString& emoji, const QFont& font, qreal device_pixel_ratio) {
    const QPixmap pixmap = emoji_pixmap(emoji, font, device_pixel_ratio);
    if (pixmap.isNull()) return nullptr;
    auto* label = new QLabel;
    label->setPixmap(pixmap);
    label->setFixedSize(pixmap.deviceIndependentSize().toSize());
    return label;
}

}  // namespace pexlo::ui
