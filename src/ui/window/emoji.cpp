#include "ui/window/emoji.h"

#include "ui/window/style.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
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
#include <future>
#include <vector>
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
    // Per thread: prepared batches find it on their worker.
    thread_local QRawFont font;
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

// Batches drawn on a worker, by pixel size, until emoji_pixmap first asks for one of them.
struct Batch {
    int pixels;
    qreal device_pixel_ratio;
    QStringList emoji;
    std::shared_future<std::vector<QImage>> images;
};

std::vector<Batch>& batches() {
    static std::vector<Batch> pending;
    return pending;
}

// The font's size in pixels as Qt would make it, without loading the font: a font loaded only to be
// measured is one more look-up in the font database.
int pixels_of(const QFont& font, qreal device_pixel_ratio) {
    qreal pixels = font.pixelSize();
    if (pixels <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        pixels = font.pointSizeF() * (screen != nullptr ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    }
    return std::max(1, static_cast<int>(std::lround(pixels * device_pixel_ratio)));
}

// The ratio too: 28 pixels at ratio 1 and at ratio 2 are pictures of different logical sizes.
QString key_of(const QString& emoji, int pixels, qreal device_pixel_ratio) {
    return emoji + QLatin1Char('/') + QString::number(pixels) + QLatin1Char('@') + QString::number(device_pixel_ratio);
}

QPixmap as_pixmap(QImage image, qreal device_pixel_ratio) {
    // A font without colour emoji draws a plain symbol in the text's colour: that stays text.
    if (image.isNull() || image.format() != QImage::Format_ARGB32_Premultiplied) return {};
    image.setDevicePixelRatio(device_pixel_ratio);
    return QPixmap::fromImage(std::move(image));
}

// Takes the finished batch that holds the key into the drawn pictures; false when none holds it.
bool take_prepared(const QString& key) {
    auto& pending = batches();
    for (auto batch = pending.begin(); batch != pending.end(); ++batch) {
        bool holds = false;
        for (const QString& emoji : batch->emoji) holds = holds || key_of(emoji, batch->pixels, batch->device_pixel_ratio) == key;
        if (!holds) continue;
        const std::vector<QImage>& images = batch->images.get();
        for (qsizetype i = 0; i < batch->emoji.size(); ++i) {
            drawn().insert(key_of(batch->emoji[i], batch->pixels, batch->device_pixel_ratio),
                           as_pixmap(images[static_cast<std::size_t>(i)], batch->device_pixel_ratio));
        }
        pending.erase(batch);
        return true;
    }
    return false;
}

}  // namespace emoji_drawing

void prepare_emoji(const QStringList& texts, const QFont& font, qreal device_pixel_ratio) {
    // Where fonts stay on the interface thread, emoji_pixmap draws each one when first asked.
    if constexpr (!FONTS_ON_WORKERS) return;
    const int pixels = emoji_drawing::pixels_of(font, device_pixel_ratio);
    QStringList wanted;
    for (const QString& text : texts) {
        const QString emoji = split_leading_emoji(text).emoji;
        if (emoji.isEmpty() || wanted.contains(emoji) ||
            emoji_drawing::drawn().contains(emoji_drawing::key_of(emoji, pixels, device_pixel_ratio)))
            continue;
        wanted.push_back(emoji);
    }
    if (wanted.isEmpty()) return;
    // The worker's own font: fonts cache what they load for the thread that uses them.
    auto images = std::async(std::launch::async, [wanted, family = font.family(), pixels] {
        const QFont worker_font(family);
        std::vector<QImage> drawn;
        for (const QString& emoji : wanted) drawn.push_back(emoji_drawing::glyph_image(emoji, worker_font, pixels));
        return drawn;
    });
    emoji_drawing::batches().push_back({pixels, device_pixel_ratio, wanted, images.share()});
}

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
    const int pixels = emoji_drawing::pixels_of(font, device_pixel_ratio);
    const QString key = emoji_drawing::key_of(emoji, pixels, device_pixel_ratio);
    auto& drawn = emoji_drawing::drawn();
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd() && emoji_drawing::take_prepared(key)) found = drawn.constFind(key);
    if (found != drawn.constEnd()) return *found;
    const QPixmap pixmap =
        emoji_drawing::as_pixmap(emoji_drawing::glyph_image(emoji, font, pixels), device_pixel_ratio);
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
    // The style's gap between an icon and its text is as wide as the space it replaces.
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
