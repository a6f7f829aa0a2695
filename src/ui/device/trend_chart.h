// One trend chart of the stored scans, painted from the same layout the report's SVG charts use.
#pragma once

#include <QWidget>

#include "changes/trends.h"

namespace pexlo::ui {

class TrendChartWidget : public QWidget {
    Q_OBJECT
  public:
    explicit TrendChartWidget(changes::TrendChart chart, QWidget* parent = nullptr);
    const changes::TrendChart& chart() const { return chart_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    changes::TrendChart chart_;
    changes::ChartLayout layout_;
};

}  // namespace pexlo::ui
