#include "ui/window/widgets.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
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

#include "ui/window/flow_row.h"
#include "ui/window/style.h"

namespace pexlo::ui {

namespace widgets_shadow {

// The shadow itself: a sibling stacked just below its widget that fills a few translucent rectangles
// around it. A graphics effect would render the widget into an offscreen pixmap and blur it on
// every repaint, which made the first paint of a page several times slower.
class ShadowPainter : public QWidget {
  public:
    ShadowPainter(int blur, int dy, const QColor& color) : blur_(std::max(blur, 2)), dy_(dy), color_(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    int margin() const { return blur_ / 2 + std::abs(dy_); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Only the rim shows: the widget covers the rest.
        const QRect widget = rect().adjusted(margin(), margin(), -margin(), -margin());
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(widget)));
        // Layers from the widget's outline outwards: where they overlap the shade adds up, so it fades
        // towards the edge as a blur would.
        const int layers = std::clamp(blur_ / 3, 2, 6);
        QColor layer = color_;
        layer.setAlphaF(color_.alphaF() / layers * 0.5);
        for (int i = 0; i < layers; ++i) {
            const int grow = (blur_ / 2) * (i + 1) / layers;
            painter.fillRect(widget.translated(0, dy_).adjusted(-grow, -grow, grow, grow), layer);
        }
    }

  private:
    int blur_;
    int dy_;
    QColor color_;
};

// Keeps the painter beside its widget: same parent, just below it, around its geometry, shown with it.
class ShadowFollower : public QObject {
  public:
    ShadowFollower(QWidget* target, int blur, int dy, const QColor& color)
        : QObject(target), target_(target), painter_(new ShadowPainter(blur, dy, color)) {
        target->installEventFilter(this);
        follow();
    }
    ~ShadowFollower() override { delete painter_.data(); }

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
        if (parent == nullptr || target_->isWindow()) {
            painter_->hide();
            return;
        }
        if (painter_->parentWidget() != parent) painter_->setParent(parent);
        const int margin = painter_->margin();
        painter_->setGeometry(target_->geometry().adjusted(-margin, -margin, margin, margin));
        painter_->setVisible(!target_->isHidden());
        painter_->stackUnder(target_);
    }

    QWidget* target_;
    QPointer<ShadowPainter> painter_;
};

}  // namespace widgets_shadow

void make_shadow(QWidget* widget, int blur, int dy, const QColor& color) {
    new widgets_shadow::ShadowFollower(widget, blur, dy, color);
}

std::pair<QFrame*, QPushButton*> make_panel_with_button(const QString& heading, const QString& body,
                                                        const QString& button_text, bool button_primary,
                                                        int height, int least_text_width) {
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("headingPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#headingPanel { background: %1; border-radius: 0; }").arg(PANEL_BG));
    panel->setMinimumHeight(height);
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
    make_shadow(panel, 16, 6, QColor(0, 0, 0, 20));
    return {panel, button};
}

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

void mark_secondary_buttons(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
        const QString text = button->text().remove(QLatin1Char('&'));
        const bool secondary = text == QLatin1String("No") || text == QLatin1String("Cancel");
        const bool destructive = box.buttonRole(button) == QMessageBox::DestructiveRole;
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
    const QList<uint> points = text.toUcs4();
    qsizetype start = 0;
    // Symbols, the emoji variation selector and joiners, and the spaces after them.
    while (start < points.size()) {
        const uint point = points[start];
        const auto category = QChar::category(char32_t(point));
        const bool decoration = category == QChar::Symbol_Other || category == QChar::Symbol_Math ||
                                point == 0xFE0F || point == 0x200D || QChar::isSpace(char32_t(point));
        if (!decoration) break;
        ++start;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData() + start),
                             points.size() - start)
        .trimmed();
}

void focus_in_sight(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    for (QWidget* outer = widget->parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(outer)) area->ensureWidgetVisible(widget);
    }
}

namespace widget_keys {

// Where an item sits, in the coordinates of its window: the items may lie in different layouts.
QRect window_rect(const QWidget* item) {
    return QRect(item->mapTo(item->window(), QPoint(0, 0)), item->size());
}

class ArrowKeyGrid : public QObject {
  public:
    ArrowKeyGrid(QObject* owner, const std::vector<QWidget*>& items) : QObject(owner) {
        for (QWidget* item : items) {
            items_.emplace_back(item);
            item->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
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
        return true;
    }

  private:
    static bool can_take_focus(const QWidget* item) { return item != nullptr && item->isVisible() && item->isEnabled(); }

    // The next item in reading order that can take the focus.
    QWidget* along(std::ptrdiff_t from, int step) const {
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
            const int row = down ? there.top() - here.top() : here.top() - there.top();
            // An item counts as in another row once it starts below the middle of this one.
            if (row <= here.height() / 2) continue;
            const int offset = std::abs(there.center().x() - here.center().x());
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
    if (heights_.size() == kWidths) heights_.erase(heights_.begin());
    heights_.emplace_back(width, height);
    return height;
}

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

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent), full_text_(text) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::sizeHint() const {
    // Layouts ask often; the width is measured once per font.
    if (full_width_ < 0) {
        // Rounded up, and a pixel more: elidedText measures the fractional width and would shorten a text
        // given exactly its rounded width.
        full_width_ = static_cast<int>(std::ceil(QFontMetricsF(font(), this).horizontalAdvance(full_text_))) + 1;
        least_width_ = std::min(fontMetrics().horizontalAdvance(full_text_.left(4) + QChar(0x2026)), full_width_);
    }
    const QMargins margins = contentsMargins();
    return {full_width_ + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    sizeHint();
    const QMargins margins = contentsMargins();
    // Room for a few letters and the ellipsis.
    return {least_width_ + margins.left() + margins.right() + 2 * margin(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        full_width_ = -1;
        elide();
    }
}

void ElidedLabel::elide() {
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = fontMetrics().elidedText(full_text_, Qt::ElideRight, std::max(room, 0));
    if (shown != text()) QLabel::setText(shown);
    const QString tip = shown == full_text_ ? QString() : full_text_;
    if (toolTip() != tip) setToolTip(tip);
}

void FlatComboBox::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(hasFocus() || underMouse() ? BLUE : "#5a6270"), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre(width() - 15.0, height() / 2.0);
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-4.0, -2.0));
    chevron.lineTo(centre + QPointF(0.0, 2.0));
    chevron.lineTo(centre + QPointF(4.0, -2.0));
    painter.drawPath(chevron);
}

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
