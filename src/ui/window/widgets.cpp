/*
 * Supplies the building blocks the pages share: soft shadows, heading panels, logo scaling,
 * message box marks, arrow key focus, and labels and a combo box with their own measuring or
 * painting. A shadow takes three parts: a follower listens to the widget's events, keeps a painter
 * widget beneath it, and the painter draws from a cached picture. The follower and the arrow key
 * handler are event filters owned by the object they are given, so callers keep no pointer to
 * them. Apart from logo_image, which works on a QImage alone, the code belongs on the GUI thread.
 */
#include "ui/window/widgets.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHash>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "ui/window/flow_row.h"
#include "ui/window/emoji.h"
#include "ui/window/style.h"

namespace pexlo::ui {

namespace widgets_shadow {

// A soft shadow's picture around a small rounded rectangle: corners and edges to be stretched along any
// widget (nine pieces), blurred once per look and screen instead of at every paint.
QPixmap shadow_tile(int blur, const QColor& color, int radius, qreal device_pixel_ratio) {
    // One entry per look and screen ratio, kept until the process ends. No lock guards the table,
    // so it must stay on the GUI thread, where QPixmap belongs anyway.
    static QHash<QString, QPixmap> tiles;
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(blur).arg(color.rgba()).arg(radius).arg(device_pixel_ratio);
    if (const auto found = tiles.constFind(key); found != tiles.constEnd()) return *found;

    // The shade grows from nothing `blur` outside the outline to its full depth `blur` inside it: each
    // corner piece holds all of that.
    const int margin = 2 * blur + radius;
    // Two corners and one middle pixel to stretch: blur 16 and radius 8 give a margin of 40 and,
    // at ratio 1, a side of 81.
    const int side = static_cast<int>(std::ceil((2 * margin + 1) * device_pixel_ratio));
    QImage shape(side, side, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // The inner block ends the painter before the pixels are read below.
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // The outline starts one blur inside the picture, which leaves the shade room to fade
        // outwards.
        const qreal inset = blur * device_pixel_ratio;
        painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset),
                                radius * device_pixel_ratio, radius * device_pixel_ratio);
    }
    // Three box blurs of the shape's coverage come close to a Gaussian blur whose shade ends about
    // `blur` from the outline.
    std::vector<int> coverage(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    // Scan lines may be padded at their end, so the rows are copied one by one into an array
    // without gaps, where pixel (x, y) sits at y * side + x.
    for (int y = 0; y < side; ++y) {
        const uchar* row = shape.constScanLine(y);
        for (int x = 0; x < side; ++x) coverage[static_cast<std::size_t>(y * side + x)] = row[x];
    }
    // The reach of the three passes adds up, so each takes a third: blur 16 at ratio 1 gives a box
    // of 5 and a total reach of 15. At least 1 keeps a small blur from vanishing.
    const int box = std::max(1, static_cast<int>(std::lround(blur * device_pixel_ratio / 3.0)));
    std::vector<int> line(static_cast<std::size_t>(side));
    // Blurs one row (step 1) or one column (step side) in place. The line is copied first because
    // the results overwrite the values still needed, and a running sum makes the cost independent
    // of the box size.
    const auto blur_line = [&](int start, int step) {
        for (int i = 0; i < side; ++i) line[static_cast<std::size_t>(i)] = coverage[static_cast<std::size_t>(start + i * step)];
        int sum = 0;
        for (int i = 0; i <= box && i < side; ++i) sum += line[static_cast<std::size_t>(i)];
        for (int i = 0; i < side; ++i) {
            // The divisor is the full box width even at the ends, so pixels beyond the picture
            // count as empty.
            coverage[static_cast<std::size_t>(start + i * step)] = sum / (2 * box + 1);
            // Moves the window on to the next pixel: with a box of 5, after pixel 7 value 2 leaves
            // and value 13 enters, which gives 3 to 13 for pixel 8.
            if (i - box >= 0) sum -= line[static_cast<std::size_t>(i - box)];
            if (i + box + 1 < side) sum += line[static_cast<std::size_t>(i + box + 1)];
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < side; ++y) blur_line(y * side, 1);
        for (int x = 0; x < side; ++x) blur_line(x, side);
    }
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QRgb shade = color.rgba();
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            // Coverage scales the colour's own alpha: an alpha of 20 stays 20 at full coverage 255
            // and becomes 10 at 128.
            const int alpha = qAlpha(shade) * coverage[static_cast<std::size_t>(y * side + x)] / 255;
            row[x] = qPremultiply(qRgba(qRed(shade), qGreen(shade), qBlue(shade), alpha));
        }
    }
    image.setDevicePixelRatio(device_pixel_ratio);
    QPixmap tile = QPixmap::fromImage(std::move(image));
    tiles.insert(key, tile);
    return tile;
}

// The shadow itself: a sibling stacked just below its widget that draws the rim of a blurred picture
// around it. A graphics effect would render the widget into an offscreen pixmap and blur it on every
// repaint, which made the first paint of a page several times slower.
class ShadowPainter : public QWidget {
  public:
    // The lower bounds on blur and radius keep the tile's measures positive; margin() and the
    // painting both use the bounded values.
    ShadowPainter(int blur, int dy, const QColor& color, int radius)
        : blur_(std::max(blur, 2)), dy_(dy), color_(color), radius_(std::max(radius, 0)) {
        // The painter reaches beyond its widget over neighbouring parts of the page, so clicks
        // have to pass through it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    // Room on each side for the blur and the shift: blur 16 and dy 6 give 22. The follower adds
    // this to the widget's geometry and paintEvent takes it off again, so both must use the same
    // value.
    int margin() const { return blur_ + std::abs(dy_); }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The picture's corners as they are and its edges stretched along the widget; its middle, under
        // the widget, is never drawn.
        const QRect outer = rect()
                                .adjusted(margin(), margin(), -margin(), -margin())
                                .translated(0, dy_)
                                .adjusted(-blur_, -blur_, blur_, blur_);
        // Must equal the margin in shadow_tile, or the pieces would be cut from the wrong places
        // of the picture.
        const int full = 2 * blur_ + radius_;
        // On a small widget the corners are shortened so that they do not overlap. With blur 16
        // and radius 8, a widget 30 pixels high has an outer height of 62, so the edge is 31
        // instead of 40.
        const int edge = std::min({full, outer.width() / 2, outer.height() / 2});
        if (edge <= 0) return;
        const qreal ratio = devicePixelRatioF();
        const QPixmap tile = shadow_tile(blur_, color_, radius_, ratio);
        const int side = 2 * full + 1;
        QPainter painter(this);
        const auto piece = [&](const QRect& target, const QRectF& source) {
            // Pieces outside the area to repaint are skipped, and so are edges with no length left
            // between the corners.
            if (target.isEmpty() || !event->rect().intersects(target)) return;
            // The target is in logical pixels, but a pixmap's source rectangle counts device
            // pixels, hence the ratio.
            painter.drawPixmap(QRectF(target), tile,
                               QRectF(source.topLeft() * ratio, source.size() * ratio));
        };
        const int inner_width = outer.width() - 2 * edge;
        const int inner_height = outer.height() - 2 * edge;
        // QRect::right() and bottom() name the last pixel inside the rectangle, so 1 is added to
        // get the true edge.
        const int right = outer.right() + 1 - edge;
        const int bottom = outer.bottom() + 1 - edge;
        // The right and bottom pieces are taken from the picture's far end, so a shortened corner
        // still keeps the outer, fading part: a side of 81 less an edge of 31 starts at 50.
        const int far = side - edge;
        piece(QRect(outer.left(), outer.top(), edge, edge), QRectF(0, 0, edge, edge));
        piece(QRect(right, outer.top(), edge, edge), QRectF(far, 0, edge, edge));
        piece(QRect(outer.left(), bottom, edge, edge), QRectF(0, far, edge, edge));
        piece(QRect(right, bottom, edge, edge), QRectF(far, far, edge, edge));
        // The edges stretch the single middle pixel, at offset full, along the whole inner length.
        piece(QRect(outer.left() + edge, outer.top(), inner_width, edge), QRectF(full, 0, 1, edge));
        piece(QRect(outer.left() + edge, bottom, inner_width, edge), QRectF(full, far, 1, edge));
        piece(QRect(outer.left(), outer.top() + edge, edge, inner_height), QRectF(0, full, edge, 1));
        piece(QRect(right, outer.top() + edge, edge, inner_height), QRectF(far, full, edge, 1));
    }

  private:
    int blur_;
    int dy_;
    QColor color_;
    int radius_;
};

// Keeps the painter beside its widget: same parent, just below it, around its geometry, shown with it.
class ShadowFollower : public QObject {
  public:
    // As a child of the target the follower dies with it. The painter starts without a parent and
    // gets one in follow().
    ShadowFollower(QWidget* target, int blur, int dy, const QColor& color, int radius)
        : QObject(target), target_(target), painter_(new ShadowPainter(blur, dy, color, radius)) {
        target->installEventFilter(this);
        follow();
    }
    // The painter is a child of the target's parent, not of the target, so it has to be deleted
    // here. The QPointer is null if that parent has deleted it already.
    ~ShadowFollower() override { delete painter_.data(); }

    // Any event that can change the target's place, stacking or visibility leads to the same full
    // update. The result is false throughout, so the target still handles its events itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
                case QEvent::ParentChange:
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Hide:
                case QEvent::ZOrderChange:
                    follow();
                    break;
                default:
                    break;
            }
        }
        return false;
    }

  private:
    void follow() {
        if (!painter_) return;
        QWidget* parent = target_->parentWidget();
        // Without a parent, or as a window of its own, the target has no sibling level to put a
        // shadow on.
        if (parent == nullptr || target_->isWindow()) {
            painter_->hide();
            return;
        }
        // setParent hides the painter, so its visibility has to be set again afterwards;
        // stackUnder below needs both widgets under the same parent.
        if (painter_->parentWidget() != parent) painter_->setParent(parent);
        const int margin = painter_->margin();
        painter_->setGeometry(target_->geometry().adjusted(-margin, -margin, margin, margin));
        // isHidden() speaks of the target's own state: it stays false while just an ancestor is
        // hidden, so the shadow comes back together with the page.
        painter_->setVisible(!target_->isHidden());
        painter_->stackUnder(target_);
    }

    QWidget* target_;
    QPointer<ShadowPainter> painter_;
};

}  // namespace widgets_shadow

// The target owns the follower. A second call for the same widget adds a second shadow instead of
// replacing the first.
void make_shadow(QWidget* widget, int blur, int dy, const QColor& color, int radius) {
    new widgets_shadow::ShadowFollower(widget, blur, dy, color, radius);
}

// The panel is returned without a parent, and the button is null when its text is empty, so
// callers must check it before connecting. A positive least_text_width selects the flow layout,
// otherwise a plain row is used.
std::pair<QFrame*, QPushButton*> make_panel_with_button(const QString& heading, const QString& body,
                                                        const QString& button_text, bool button_primary,
                                                        int height, int least_text_width) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("headingPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#headingPanel { background: %1; border-radius: 0; }").arg(PANEL_BG));
    panel->setMinimumHeight(height);
    // Exactly one of the two layouts gets created; the later branches test flow to tell which.
    QBoxLayout* row = nullptr;
    FlowRowLayout* flow = nullptr;
    if (least_text_width > 0) {
        // The gap a box layout would leave between the text and the button.
        flow = new FlowRowLayout(panel->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, panel), 12,
                                 panel);
        flow->setContentsMargins(20, 18, 20, 18);
    } else {
        row = new QHBoxLayout(panel);
        row->setContentsMargins(20, 18, 20, 18);
    }

    auto* text = new QVBoxLayout;
    auto* title = new QLabel(heading);
    title->setFont(QFont(UI_FONT, 12, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #22272b;"));
    auto* body_label = new QLabel(body);
    body_label->setWordWrap(true);
    body_label->setStyleSheet(QStringLiteral("color: #475058; font-size: 13px;"));
    body_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    text->addWidget(title);
    text->addWidget(body_label);
    // The text takes the width the button leaves; the stretch only matters without a button.
    if (flow != nullptr) {
        flow->set_lead(text, FlowRowLayout::Beside::AtEnd, least_text_width);
    } else {
        row->addLayout(text, 1);
        row->addStretch();
    }

    QPushButton* button = nullptr;
    if (!button_text.isEmpty()) {
        button = new QPushButton(button_text);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        const QString background = button_primary ? BLUE : "#d6d6d6";
        const QString hover = button_primary ? BLUE_HOVER : "#bfbfbf";
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 10px 16px;"
                           " border-radius: 8px; font-weight: 600; }"
                           "QPushButton:hover { background: %2; }"
                           "QPushButton:disabled { background: %3; }")
                .arg(background, hover, QLatin1String(BLUE_DISABLED)));
        if (flow != nullptr) {
            flow->addWidget(button);
        } else {
            row->addWidget(button, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The panel has no parent yet, so the shadow stays hidden until the panel is put into one.
    make_shadow(panel, 16, 6, QColor(0, 0, 0, 20));
    return {panel, button};
}

// Scales to 40 logical pixels: at ratio 1.5 the picture is 60 device pixels wide, and the ratio
// set on it makes it show as 40 again. An unreadable file gives a null image. Without any QPixmap
// it can run on a worker, as create_sidebar has it do.
QImage logo_image(const QString& path, qreal device_pixel_ratio) {
    QImage source(path);
    if (source.isNull()) return {};
    const int side = qRound(40 * device_pixel_ratio);
    QImage scaled = source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(device_pixel_ratio);
    return scaled;
}

QPixmap logo_pixmap(const QString& path, qreal device_pixel_ratio) {
    return QPixmap::fromImage(logo_image(path, device_pixel_ratio));
}

// Sees the buttons the box has at the time of the call, so it has to run after they were added.
void mark_secondary_buttons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        // The mnemonic sign is removed first, so "&No" matches "No".
        const QString text = button->text().remove(QLatin1Char('&'));
        const bool secondary = text == QLatin1String("No") || text == QLatin1String("Cancel");
        const bool destructive = box.buttonRole(button) == QMessageBox::DestructiveRole;
        // Unset properties read as false, so an ordinary button is skipped without a re-polish.
        if (button->property("secondary").toBool() == secondary &&
            button->property("destructive").toBool() == destructive)
            continue;
        button->setProperty("secondary", secondary);
        button->setProperty("destructive", destructive);
        // A changed property is only picked up by the style sheet after a re-polish.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

QString spoken_text(const QString& text) {
    // Every leading emoji, with the spaces around them ("📄❌ File Missing" gives "File Missing").
    QString rest = text.trimmed();
    for (LeadingEmoji split = split_leading_emoji(rest); !split.emoji.isEmpty(); split = split_leading_emoji(rest))
        rest = split.rest.trimmed();
    return rest;
}

void focus_in_sight(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    // Scroll areas can be nested, so the walk goes on to the top instead of stopping at the first
    // one.
    for (QWidget* outer = widget->parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(outer)) area->ensureWidgetVisible(widget);
    }
}

namespace widget_keys {

// Where an item sits, in the coordinates of its window: the items may lie in different layouts.
QRect window_rect(const QWidget* item) {
    return QRect(item->mapTo(item->window(), QPoint(0, 0)), item->size());
}

// Moves the focus among a fixed list of items with the arrow keys. Left and right follow the
// list's order, so it has to be the reading order; up and down go by where the items lie when the
// key is pressed.
class ArrowKeyGrid : public QObject {
  public:
    ArrowKeyGrid(QObject* owner, const std::vector<QWidget*>& items) : QObject(owner) {
        for (QWidget* item : items) {
            // Items are held weakly: one deleted later turns null and is passed over by
            // can_take_focus. None may be null here, since the filter is installed on each.
            items_.emplace_back(item);
            item->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrow keys can carry the keypad modifier. With any other modifier, such as Shift, the
        // key is left to the widget.
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        const auto at = std::find_if(items_.begin(), items_.end(), [watched](const QPointer<QWidget>& item) {
            return item.data() == watched;
        });
        if (at == items_.end()) return false;
        const auto index = at - items_.begin();
        QWidget* target = nullptr;
        switch (key->key()) {
            case Qt::Key_Left:
                target = along(index, -1);
                break;
            case Qt::Key_Right:
                target = along(index, 1);
                break;
            case Qt::Key_Up:
                target = across(items_[static_cast<std::size_t>(index)], false);
                break;
            case Qt::Key_Down:
                target = across(items_[static_cast<std::size_t>(index)], true);
                break;
            default:
                return false;
        }
        // At the edge the focus stays.
        if (target != nullptr) focus_in_sight(target);
        // The key is consumed even at the edge, otherwise a button's own arrow key handling could
        // still move the focus.
        return true;
    }

  private:
    static bool can_take_focus(const QWidget* item) { return item != nullptr && item->isVisible() && item->isEnabled(); }

    // The next item in reading order that can take the focus.
    QWidget* along(std::ptrdiff_t from, int step) const {
        // The index is signed so that stepping left from item 0 reaches -1 and ends the loop.
        // Disabled and hidden items are stepped over.
        for (auto index = from + step; index >= 0 && index < std::ssize(items_); index += step) {
            QWidget* item = items_[static_cast<std::size_t>(index)];
            if (can_take_focus(item)) return item;
        }
        return nullptr;
    }

    // In the nearest row below (or above) the item, the one whose middle is closest to the item's: the
    // rows are where the layout put them, however many items it fitted in a row at this width.
    QWidget* across(const QWidget* from, bool down) const {
        const QRect here = window_rect(from);
        QWidget* best = nullptr;
        int best_row = 0;
        int best_offset = 0;
        for (const QPointer<QWidget>& item : items_) {
            if (item == from || !can_take_focus(item)) continue;
            const QRect there = window_rect(item);
            // Distance between the top edges, positive in the direction asked for.
            const int row = down ? there.top() - here.top() : here.top() - there.top();
            // An item counts as in another row once it starts below the middle of this one.
            if (row <= here.height() / 2) continue;
            const int offset = std::abs(there.center().x() - here.center().x());
            // Tops within half an item's height count as one row. With a height of 40 and the best
            // row at 100, an item at 50 is nearer (50 < 80), while one at 90 is in the same row
            // and wins only by a smaller sideways offset.
            const bool nearer_row = best == nullptr || row < best_row - here.height() / 2;
            const bool same_row = best != nullptr && std::abs(row - best_row) <= here.height() / 2;
            if (nearer_row || (same_row && offset < best_offset)) {
                best = item;
                best_row = row;
                best_offset = offset;
            }
        }
        return best;
    }

    std::vector<QPointer<QWidget>> items_;
};

}  // namespace widget_keys

void move_focus_with_arrows(QObject* owner, const std::vector<QWidget*>& items) {
    new widget_keys::ArrowKeyGrid(owner, items);
}

WrappedLabel::WrappedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setWordWrap(true);
}

// Layouts ask for the same widths repeatedly, so the results are kept per width, as long as the
// text stays the same.
int WrappedLabel::heightForWidth(int width) const {
    // setText is not virtual: a changed text is noticed here.
    if (text() != measured_text_) {
        heights_.clear();
        measured_text_ = text();
    }
    for (const auto& [known_width, height] : heights_) {
        if (known_width == width) return height;
    }
    const int height = QLabel::heightForWidth(width);
    // A few widths are enough for one layout pass; dragging the window's edge asks for ever new ones.
    constexpr std::size_t kWidths = 8;
    // The oldest entry goes first: a ninth width pushes out the first one measured.
    if (heights_.size() == kWidths) heights_.erase(heights_.begin());
    heights_.emplace_back(width, height);
    return height;
}

// These changes can alter the height at an unchanged width, so the stored heights are dropped
// before QLabel handles the event.
void WrappedLabel::changeEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::ContentsRectChange:
        case QEvent::LayoutDirectionChange:
            heights_.clear();
            break;
        default:
            break;
    }
    QLabel::changeEvent(event);
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(text, parent), full_text_(text), mode_(mode) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Reports the width of the full text, not of the shortened one shown, so that a label once cut can
// grow back when there is room.
QSize ElidedLabel::sizeHint() const {
    // Layouts ask often; the width is measured once per font.
    if (full_width_ < 0) {
        // Rounded up, and a pixel more: elidedText measures the fractional width and would shorten a text
        // given exactly its rounded width.
        full_width_ = static_cast<int>(std::ceil(QFontMetricsF(font(), this).horizontalAdvance(full_text_))) + 1;
        // Four characters and an ellipsis, but never more than the full text needs, which matters
        // for very short texts.
        least_width_ = std::min(fontMetrics().horizontalAdvance(full_text_.left(4) + QChar(0x2026)), full_width_);
    }
    const QMargins margins = contentsMargins();
    return {full_width_ + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // Called for its side effect: it measures least_width_ if the font has changed.
    sizeHint();
    const QMargins margins = contentsMargins();
    // Room for a few letters and the ellipsis.
    return {least_width_ + margins.left() + margins.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

// QLabel handles the change first, so that the text is cut with the new font. The -1 makes the
// next sizeHint measure again.
void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        full_width_ = -1;
        elide();
    }
}

void ElidedLabel::elide() {
    // Takes off the same margins that sizeHint adds, so a label given its hinted width shows the
    // whole text.
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(full_text_, mode_, std::max(room, 0));
    // Setting the text makes the layout measure the label again, so it is done only when the shown
    // text differs.
    if (shown != text()) QLabel::setText(shown);
    // The tooltip carries the full text only while the label is cut, and is cleared once it fits.
    const QString tip = shown == full_text_ ? QString() : full_text_;
    if (toolTip() != tip) setToolTip(tip);
}

// QComboBox paints the frame and the text, with its own arrow switched off by flat_combo_style;
// the chevron is drawn on top.
void FlatComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(hasFocus() || underMouse() ? BLUE : "#5a6270"), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // At a width of 200 the chevron spans 181 to 189, clear of the text, which ends at 171 because
    // of the sheet's 28 pixels of right padding and 1 of border.
    const QPointF centre(width() - 15.0, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.0, -2.0));
    chevron.lineTo(centre + QPointF(0.0, 2.0));
    chevron.lineTo(centre + QPointF(4.0, -2.0));
    painter.drawPath(chevron);
}

// Meant for FlatComboBox: the sheet removes the native arrow, so a plain QComboBox would show
// none.
QString flat_combo_style() {
    return QStringLiteral(
               "QComboBox { padding: 4px 28px 4px 10px; border: 1px solid #c9d6e8; border-radius: 6px;"
               " background: white; color: %1; }"
               "QComboBox:hover, QComboBox:focus { border-color: %2; }"
               "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px;"
               " border: none; background: transparent; }"
               "QComboBox::down-arrow { image: none; width: 0; height: 0; border: none; }"
               "QComboBox QAbstractItemView { background: white; color: %1; border: 1px solid #c9d6e8; outline: 0;"
               " selection-background-color: %3; selection-color: %1; }")
        .arg(QLatin1String(BLACK), QLatin1String(BLUE), QLatin1String(SELECTED_BG));
}

}  // namespace pexlo::ui
