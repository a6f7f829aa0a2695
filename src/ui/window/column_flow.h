// A grid whose number of columns follows the width it is given: its items keep their order, row by row,
// in as many columns as fit (never more than the most asked for; each as wide as its widest item, the
// room left shared out evenly), so a narrow window wraps them onto more rows instead of scrolling
// sideways.
#pragma once

#include <QLayout>
#include <QList>
#include <vector>

namespace pexlo::ui {

// A layout's items that take room: hidden widgets' items are empty.
std::vector<QLayoutItem*> shown_layout_items(const QList<QLayoutItem*>& items);

class ColumnFlowLayout : public QLayout {
  public:
    // least_cell_width: the narrowest a column may get, whatever its items need.
    ColumnFlowLayout(int most_columns, int horizontal_spacing, int vertical_spacing, int least_cell_width = 0,
                     QWidget* parent = nullptr);
    ~ColumnFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // An even grid: only as many columns as fill every row (four tiles: four, two or one, never three
    // and one), all as wide as the widest.
    void set_even(bool even) { even_ = even; }

    // How many columns the items take at this width (margins included).
    int columns_for(int width) const;

  private:
    std::vector<QLayoutItem*> shown_items() const;
    std::vector<int> column_widths(const std::vector<QLayoutItem*>& shown, int columns) const;
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int most_columns_;
    int horizontal_spacing_;
    int vertical_spacing_;
    int least_cell_width_;
    bool even_ = false;
};

}  // namespace pexlo::ui
