/*
 * Paints one trend chart with a QPainter. The layout is computed once, from the chart the widget
 * keeps, and the widget's size, tooltip and painting all read that one result. Painting goes from
 * back to front: frame and title, then either a placeholder for a chart without lines, or axes,
 * axis labels, data lines and legend.
 */
#include "ui/device/trend_chart.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/window/style.h"

namespace pexlo::ui {

// Members initialise in the header's order, chart_ before layout_. The layout must come from
// chart_, because the parameter has already been moved from.
TrendChartWidget::TrendChartWidget(changes::TrendChart chart, QWidget* parent)
    : QWidget(parent), chart_(std::move(chart)), layout_(changes::layout_chart(chart_)) {
    // With the size fixed to the layout's, layout coordinates serve as widget coordinates without
    // scaling.
    setFixedSize(sizeHint());
    setToolTip(QString::fromStdString(layout_.title));
}

QSize TrendChartWidget::sizeHint() const {
    return {static_cast<int>(layout_.width), static_cast<int>(layout_.height)};
}

void TrendChartWidget::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0xdd, 0xdd, 0xdd));
    painter.setBrush(QColor(0xfa, 0xfb, 0xfc));
    // The half-pixel inset centres the one-pixel border on pixel centres, so antialiasing does not
    // smear it over two rows. A width of 400 puts the edges at 0.5 and 399.5.
    painter.drawRoundedRect(QRectF(0.5, 0.5, layout_.width - 1, layout_.height - 1), 6, 6);

    QFont title_font(UI_FONT, 10, QFont::Bold);
    painter.setFont(title_font);
    painter.setPen(QColor(0x33, 0x33, 0x33));
    painter.drawText(QPointF(12, 18), QString::fromStdString(layout_.title));

    QFont small(UI_FONT, 8);
    painter.setFont(small);
    if (layout_.lines.empty()) {
        painter.setPen(QColor(0x99, 0x99, 0x99));
        painter.drawText(QRectF(0, 0, layout_.width, layout_.height), Qt::AlignCenter,
                         QStringLiteral("Not recorded in the stored scans"));
        return;
    }
    painter.setPen(QColor(0x99, 0x99, 0x99));
    painter.drawLine(QPointF(layout_.left, layout_.bottom), QPointF(layout_.right, layout_.bottom));
    painter.drawLine(QPointF(layout_.left, layout_.bottom), QPointF(layout_.left, layout_.top));
    painter.setPen(QColor(0x66, 0x66, 0x66));
    const QFontMetricsF metrics(small);
    // drawText starts at the left end of the baseline, so the text's width is taken off x. The
    // metrics belong to the small font, which must stay the painter's font while this is used.
    const auto right_aligned = [&](double x, double y, const std::string& text) {
        const QString q = QString::fromStdString(text);
        painter.drawText(QPointF(x - metrics.horizontalAdvance(q), y), q);
    };
    right_aligned(layout_.left - 4, layout_.bottom + 4, layout_.y_low);
    right_aligned(layout_.left - 4, layout_.top + 4, layout_.y_high);
    painter.drawText(QPointF(layout_.left, layout_.bottom + 16), QString::fromStdString(layout_.x_first));
    // When both ends carry the same text, one label is enough.
    if (layout_.x_last != layout_.x_first) right_aligned(layout_.right, layout_.bottom + 16, layout_.x_last);

    for (const auto& line : layout_.lines) {
        const QColor colour(QString::fromStdString(line.colour));
        // A single point makes no segment and shows only as its dot below.
        if (line.points.size() > 1) {
            QPainterPath path(QPointF(line.points.front().x, line.points.front().y));
            for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i].x, line.points[i].y);
            painter.setPen(QPen(colour, 2));
            // Without this the path would be filled with the brush left from the frame or from the
            // previous line's dots.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (const auto& point : line.points) painter.drawEllipse(QPointF(point.x, point.y), 3, 3);
    }
    // A legend_top of zero or less means no legend is drawn.
    if (layout_.legend_top > 0) {
        double y = layout_.legend_top;
        for (const auto& line : layout_.lines) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(QString::fromStdString(line.colour)));
            painter.drawRect(QRectF(12, y, 10, 10));
            painter.setPen(QColor(0x66, 0x66, 0x66));
            painter.drawText(QPointF(28, y + 9), QString::fromStdString(line.label));
            y += changes::LEGEND_ROW;
        }
    }
}

}  // namespace pexlo::ui
