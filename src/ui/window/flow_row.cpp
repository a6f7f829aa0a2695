#include "ui/window/flow_row.h"

#include "ui/window/column_flow.h"

#include <QWidget>
#include <QWidgetItem>
#include <algorithm>
#include <utility>

namespace pexlo::ui {

namespace flow_row {

// The width an item takes on a line of this room: its size hint, never under its minimum, never over
// its maximum or the line.
int width_in(const QLayoutItem* item, int room) {
    const int wanted = std::clamp(item->sizeHint().width(), item->minimumSize().width(),
                                  std::max(item->maximumSize().width(), item->minimumSize().width()));
    return std::max(std::min(wanted, room), 0);
}

int height_at(const QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// Where an item of this height goes in a line of that height.
int top_in(int line_top, int line_height, int height, Qt::Alignment vertical) {
    if (vertical & Qt::AlignTop) return line_top;
    if (vertical & Qt::AlignBottom) return line_top + line_height - height;
    return line_top + (line_height - height) / 2;
}

}  // namespace flow_row

FlowRowLayout::FlowRowLayout(int horizontal_spacing, int vertical_spacing, QWidget* parent)
    : QLayout(parent), horizontal_spacing_(horizontal_spacing), vertical_spacing_(vertical_spacing) {}

FlowRowLayout::~FlowRowLayout() {
    delete lead_;
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void FlowRowLayout::set_lead(QLayoutItem* lead, Beside beside, int least_lead_width, Qt::Alignment vertical) {
    delete lead_;
    lead_ = lead;
    beside_ = beside;
    least_lead_width_ = least_lead_width;
    vertical_ = vertical;
    invalidate();
}

void FlowRowLayout::set_lead(QWidget* lead, Beside beside, int least_lead_width, Qt::Alignment vertical) {
    addChildWidget(lead);
    set_lead(new QWidgetItem(lead), beside, least_lead_width, vertical);
}

void FlowRowLayout::set_lead(QLayout* lead, Beside beside, int least_lead_width, Qt::Alignment vertical) {
    addChildLayout(lead);
    set_lead(static_cast<QLayoutItem*>(lead), beside, least_lead_width, vertical);
}

void FlowRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowRowLayout::count() const {
    return static_cast<int>(items_.size()) + (lead_ != nullptr ? 1 : 0);
}

// The lead counts first.
QLayoutItem* FlowRowLayout::itemAt(int index) const {
    if (lead_ != nullptr) {
        if (index == 0) return lead_;
        --index;
    }
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowRowLayout::takeAt(int index) {
    QLayoutItem* taken = nullptr;
    if (lead_ != nullptr && index == 0) {
        taken = std::exchange(lead_, nullptr);
    } else {
        if (lead_ != nullptr) --index;
        if (index < 0 || index >= items_.size()) return nullptr;
        taken = items_.takeAt(index);
    }
    invalidate();
    return taken;
}

std::vector<QLayoutItem*> FlowRowLayout::shown_items() const { return shown_layout_items(items_); }

int FlowRowLayout::lead_gap() const { return lead_spacing_ >= 0 ? lead_spacing_ : horizontal_spacing_; }

bool FlowRowLayout::lead_shown() const { return lead_ != nullptr && !lead_->isEmpty(); }

int FlowRowLayout::least_lead() const {
    const int least = least_lead_width_ > 0 ? std::min(least_lead_width_, lead_->sizeHint().width())
                                            : lead_->sizeHint().width();
    return std::max(least, lead_->minimumSize().width());
}

// The room the other items take beside the lead.
QSize FlowRowLayout::beside_size(const std::vector<QLayoutItem*>& shown) const {
    QSize size;
    for (const QLayoutItem* item : shown) {
        const int width = flow_row::width_in(item, QWIDGETSIZE_MAX);
        const int height = flow_row::height_at(item, width);
        if (beside_ == Beside::AsColumn) {
            size.setWidth(std::max(size.width(), width));
            size.setHeight(size.height() + (size.height() > 0 ? vertical_spacing_ : 0) + height);
        } else {
            size.setWidth(size.width() + (size.width() > 0 ? horizontal_spacing_ : 0) + width);
            size.setHeight(std::max(size.height(), height));
        }
    }
    return size;
}

bool FlowRowLayout::beside_lead(int width) const {
    if (!lead_shown()) return false;
    const auto shown = shown_items();
    if (shown.empty()) return true;
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    return least_lead() + lead_gap() + beside_size(shown).width() <= room;
}

// Lays the items out left to right in the room, wrapping; returns the height they take.
int FlowRowLayout::flow(const std::vector<QLayoutItem*>& shown, const QRect& room, bool apply) const {
    int y = room.top();
    std::size_t first = 0;
    while (first < shown.size()) {
        // One line: as many as fit, at least one.
        std::size_t end = first;
        int used = 0;
        std::vector<int> widths;
        while (end < shown.size() && (most_per_line_ <= 0 || static_cast<int>(end - first) < most_per_line_)) {
            const int width = flow_row::width_in(shown[end], room.width());
            const int needed = used + (end > first ? horizontal_spacing_ : 0) + width;
            if (end > first && needed > room.width()) break;
            used = needed;
            widths.push_back(width);
            ++end;
        }
        int line_height = 0;
        for (std::size_t i = first; i < end; ++i)
            line_height = std::max(line_height, flow_row::height_at(shown[i], widths[i - first]));
        // One line takes the height it is given, as a box layout's row does.
        if (first == 0 && end == shown.size()) line_height = std::max(line_height, room.height());
        if (apply) {
            // Each item fills its line as far as its size policy lets it, else sits in the middle.
            int x = room.left();
            for (std::size_t i = first; i < end; ++i) {
                const int width = widths[i - first];
                shown[i]->setGeometry(QRect(x, y, width, line_height));
                x += width + horizontal_spacing_;
            }
        }
        y += line_height + (end < shown.size() ? vertical_spacing_ : 0);
        first = end;
    }
    return y - room.top();
}

int FlowRowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const auto shown = shown_items();
    int height = 0;
    if (!lead_shown()) {
        height = flow(shown, inner, apply);
    } else if (beside_lead(rect.width())) {
        const QSize beside = beside_size(shown);
        const int room = inner.width() - (shown.empty() ? 0 : beside.width() + lead_gap());
        const int lead_width =
            beside_ == Beside::AfterLead ? std::min(room, flow_row::width_in(lead_, room)) : room;
        height = std::max({flow_row::height_at(lead_, lead_width), beside.height(), inner.height()});
        if (apply) {
            lead_->setGeometry(QRect(inner.left(), inner.top(), lead_width, height));
            int x = beside_ == Beside::AfterLead ? inner.left() + lead_width + lead_gap()
                                                 : inner.right() + 1 - beside.width();
            int y = flow_row::top_in(inner.top(), height, beside.height(), vertical_);
            for (QLayoutItem* item : shown) {
                const int width = flow_row::width_in(item, QWIDGETSIZE_MAX);
                const int item_height = flow_row::height_at(item, width);
                if (beside_ == Beside::AsColumn) {
                    item->setGeometry(QRect(inner.right() + 1 - width, y, width, item_height));
                    y += item_height + vertical_spacing_;
                } else {
                    item->setGeometry(QRect(x, flow_row::top_in(inner.top(), height, item_height, vertical_), width,
                                            item_height));
                    x += width + horizontal_spacing_;
                }
            }
        }
    } else {
        // The lead gets the whole width; the rest wrap under it.
        height = flow_row::height_at(lead_, inner.width());
        if (apply) lead_->setGeometry(QRect(inner.left(), inner.top(), inner.width(), height));
        if (!shown.empty()) {
            height += vertical_spacing_;
            height += flow(shown, QRect(inner.left(), inner.top() + height, inner.width(), 0), apply);
        }
    }
    return height + margins.top() + margins.bottom();
}

int FlowRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRowLayout::sizeHint() const {
    // Everything on one line.
    const QMargins margins = contentsMargins();
    const auto shown = shown_items();
    int width = margins.left() + margins.right();
    if (lead_shown()) {
        width += lead_->sizeHint().width();
        if (!shown.empty()) width += lead_gap() + beside_size(shown).width();
    } else {
        for (const QLayoutItem* item : shown)
            width += flow_row::width_in(item, QWIDGETSIZE_MAX) + (item != shown.front() ? horizontal_spacing_ : 0);
    }
    return {width, heightForWidth(width)};
}

QSize FlowRowLayout::minimumSize() const {
    // As narrow as the widest item; the height is asked for the width actually given (heightForWidth).
    const QMargins margins = contentsMargins();
    int width = lead_shown() ? lead_->minimumSize().width() : 0;
    for (const QLayoutItem* item : shown_items()) width = std::max(width, item->minimumSize().width());
    return {width + margins.left() + margins.right(), heightForWidth(sizeHint().width())};
}

void FlowRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace pexlo::ui
