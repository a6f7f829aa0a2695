// A row of controls that wraps onto more lines instead of pushing its page wider than the window.
//
// Without a lead, the items go left to right and start a new line where the next one would not fit;
// each keeps at least the width of its size hint (a button its whole text), and an item wider than a
// whole line (an ElidedLabel) gets the line. With a lead (a page's title, a card's text), the other
// items sit beside it while the lead still gets its least width, and go under it, wrapping, when not.
#pragma once

#include <QLayout>
#include <QList>
#include <vector>

namespace pexlo::ui {

class FlowRowLayout : public QLayout {
  public:
    enum class Beside {
        AtEnd,      // at the right end of the lead's line, the lead taking the room between
        AfterLead,  // right after the lead, which takes no more than its size hint
        AsColumn,   // one under the other, at the right end
    };

    FlowRowLayout(int horizontal_spacing, int vertical_spacing, QWidget* parent = nullptr);
    ~FlowRowLayout() override;

    // The lead and how the rest sit beside it. least_lead_width: the narrowest the lead may get before
    // the rest go under it; 0 is its size hint's width. The items' alignment inside the lead's line
    // (top, centre, bottom) is `vertical`.
    void set_lead(QLayoutItem* lead, Beside beside, int least_lead_width = 0,
                  Qt::Alignment vertical = Qt::AlignVCenter);
    void set_lead(QWidget* lead, Beside beside, int least_lead_width = 0, Qt::Alignment vertical = Qt::AlignVCenter);
    void set_lead(QLayout* lead, Beside beside, int least_lead_width = 0, Qt::Alignment vertical = Qt::AlignVCenter);
    // The gap between the lead and the items beside it; the horizontal spacing unless set.
    void set_lead_spacing(int spacing) { lead_spacing_ = spacing; }
    // No more items a line than this (0: as many as fit).
    void set_most_per_line(int most) { most_per_line_ = most; }
    // Whether the lead has the rest beside it at this width (margins included).
    bool beside_lead(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

  private:
    std::vector<QLayoutItem*> shown_items() const;
    bool lead_shown() const;
    int lead_gap() const;
    int least_lead() const;
    QSize beside_size(const std::vector<QLayoutItem*>& shown) const;
    int flow(const std::vector<QLayoutItem*>& shown, const QRect& room, bool apply) const;
    int arrange(const QRect& rect, bool apply) const;

    QLayoutItem* lead_ = nullptr;
    QList<QLayoutItem*> items_;  // the rest, in order
    Beside beside_ = Beside::AtEnd;
    int least_lead_width_ = 0;
    Qt::Alignment vertical_ = Qt::AlignVCenter;
    int horizontal_spacing_;
    int vertical_spacing_;
    int most_per_line_ = 0;
    int lead_spacing_ = -1;
};

}  // namespace pexlo::ui
