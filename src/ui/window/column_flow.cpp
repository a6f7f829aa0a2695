/*
 * Lays items out row by row in as many columns as the given width allows. Both measuring and
 * placing go through arrange, which asks columns_for for the count and column_widths for the
 * widths, so the height reported for a width matches the rows then placed at it. Nothing is cached
 * here: each query works from the current item list, leaving out the empty items.
 */
#include "ui/window/column_flow.h"

#include <QWidget>
#include <algorithm>
#include <vector>

namespace pexlo::ui {

ColumnFlowLayout::ColumnFlowLayout(int most_columns, int horizontal_spacing, int vertical_spacing,
                                   int least_cell_width, QWidget* parent)
    : QLayout(parent),
      most_columns_(std::max(most_columns, 1)),
      horizontal_spacing_(horizontal_spacing),
      vertical_spacing_(vertical_spacing),
      least_cell_width_(least_cell_width) {}

// The layout owns its items, so it deletes them itself; deleting a widget's item leaves the widget
// alone.
ColumnFlowLayout::~ColumnFlowLayout() {
    while (!items_.isEmpty()) delete items_.takeFirst();
}

void ColumnFlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

// Null past the end is how Qt's loops over a layout know where to stop.
QLayoutItem* ColumnFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// The item passes to the caller, who has to delete it; later items move down by one index.
QLayoutItem* ColumnFlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

// A hidden widget leaves no gap: the items after it close up.
std::vector<QLayoutItem*> shown_layout_items(const QList<QLayoutItem*>& items) {
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items) {
        if (!item->isEmpty()) shown.push_back(item);
    }
    return shown;
}

std::vector<QLayoutItem*> ColumnFlowLayout::shown_items() const { return shown_layout_items(items_); }

// Expects at least one column, since the modulo and the maximum below need a non-empty vector.
std::vector<int> ColumnFlowLayout::column_widths(const std::vector<QLayoutItem*>& shown, int columns) const {
    // Each column as wide as its widest item, as in a grid.
    std::vector<int> widths(static_cast<std::size_t>(columns), least_cell_width_);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        int& width = widths[i % widths.size()];
        width = std::max(width, shown[i]->minimumSize().width());
    }
    if (even_) std::fill(widths.begin(), widths.end(), *std::max_element(widths.begin(), widths.end()));
    return widths;
}

int ColumnFlowLayout::columns_for(int width) const {
    const QMargins margins = contentsMargins();
    const int room = width - margins.left() - margins.right();
    const auto shown = shown_items();
    // At least one column, even with no items to show.
    int columns = std::max(std::min<int>(most_columns_, static_cast<int>(shown.size())), 1);
    // Tries the largest count first. Three items 100 wide with a spacing of 10 need 320, then 210,
    // so a room of 250 gives two columns. One column is taken without measuring, even if it is too
    // wide.
    for (; columns > 1; --columns) {
        if (even_ && shown.size() % static_cast<std::size_t>(columns) != 0) continue;
        const auto widths = column_widths(shown, columns);
        int needed = horizontal_spacing_ * (columns - 1);
        for (const int column : widths) needed += column;
        if (needed <= room) break;
    }
    return columns;
}

int ColumnFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const int columns = columns_for(rect.width());
    const auto shown = shown_items();
    // The room left over is shared out evenly, so that the columns line up from row to row.
    std::vector<int> widths = column_widths(shown, columns);
    int left_over = inner.width() - horizontal_spacing_ * (columns - 1);
    for (const int width : widths) left_over -= width;
    // The first columns get the odd pixels: 5 left over for three columns adds 2, 2 and 1. When
    // one column is already too wide, nothing is shrunk.
    if (left_over > 0) {
        for (std::size_t column = 0; column < widths.size(); ++column)
            widths[column] += left_over / columns + (static_cast<int>(column) < left_over % columns ? 1 : 0);
    }
    int y = inner.top();
    for (std::size_t first = 0; first < shown.size(); first += static_cast<std::size_t>(columns)) {
        const std::size_t end = std::min(shown.size(), first + static_cast<std::size_t>(columns));
        int height = 0;
        for (std::size_t i = first; i < end; ++i) {
            QLayoutItem* item = shown[i];
            const int width = widths[i - first];
            // Measured at the widened column, so wrapped text gets the height it will really need.
            // The row's height must be known before any of its items is placed.
            height = std::max(height, item->hasHeightForWidth() ? item->heightForWidth(width)
                                                                : item->sizeHint().height());
        }
        if (apply) {
            int x = inner.left();
            for (std::size_t i = first; i < end; ++i) {
                const int width = widths[i - first];
                shown[i]->setGeometry(QRect(x, y, width, height));
                x += width + horizontal_spacing_;
            }
        }
        y += height + (end < shown.size() ? vertical_spacing_ : 0);
    }
    // Counted from the inner top, so the result doesn't depend on where the rectangle lies; with
    // no items it is just the margins.
    return y - inner.top() + margins.top() + margins.bottom();
}

int ColumnFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize ColumnFlowLayout::sizeHint() const {
    const QMargins margins = contentsMargins();
    const auto shown = shown_items();
    const int columns = std::max(std::min<int>(most_columns_, static_cast<int>(shown.size())), 1);
    // The margins columns_for takes off are added here, so this width just holds the full number
    // of columns.
    int width = (columns - 1) * horizontal_spacing_ + margins.left() + margins.right();
    for (const int column : column_widths(shown, columns)) width += column;
    return {width, heightForWidth(width)};
}

QSize ColumnFlowLayout::minimumSize() const {
    // One column wide; the height is asked for the width actually given (heightForWidth).
    const QMargins margins = contentsMargins();
    const int width = column_widths(shown_items(), 1).front() + margins.left() + margins.right();
    return {width, heightForWidth(sizeHint().width())};
}

void ColumnFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace pexlo::ui
