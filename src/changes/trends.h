// Trends over the stored scan data documents of one machine: battery wear, free space per disk and the
// number of problem devices, and the small charts that draw them (as SVG text, or as a geometry the
// window paints itself).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "probe/json.h"

namespace pexlo::changes {

using probe::Json;

struct TrendPoint {
    std::int64_t time = 0;  // seconds since 1970, UTC
    double value = 0;
};

struct TrendSeries {
    std::string label;  // empty for a chart's only series
    std::vector<TrendPoint> points;
};

struct TrendChart {
    std::string title;  // "Battery wear"
    std::string unit;   // "%", "GB", "" for counts
    std::vector<TrendSeries> series;

    bool empty() const;
};

// The document's "created" time ("2027-01-02T03:04:05Z"); nullopt when missing or not of that form.
std::optional<std::int64_t> document_time(const Json& document);

// The three charts from documents in any order (they are drawn by their time; documents without a
// time are left out). A chart whose values no document carries has no series.
std::vector<TrendChart> scan_trends(const std::vector<const Json*>& documents);

// Where a chart's pieces go in a width × height box, in pixels from the top left.
struct ChartLayout {
    struct Point {
        double x = 0;
        double y = 0;
        std::string tip;  // "2027-01-02: 12 %"
    };
    struct Line {
        std::string label;
        std::string colour;  // "#007bff"
        std::vector<Point> points;
    };
    double width = 0;
    double height = 0;
    double left = 0, top = 0, right = 0, bottom = 0;  // the plot area
    std::string title;
    std::string y_low, y_high;        // axis texts at the bottom and top of the plot
    std::string x_first, x_last;      // dates under the first and last scan
    std::vector<Line> lines;
    double legend_top = 0;  // first legend row's baseline; no legend for a single unlabelled series
};

inline constexpr double CHART_WIDTH = 360;
inline constexpr double CHART_HEIGHT = 170;
inline constexpr double LEGEND_ROW = 15;

ChartLayout layout_chart(const TrendChart& chart, double width = CHART_WIDTH, double height = CHART_HEIGHT);

// One self-contained <svg> element (texts escaped), with a tooltip per point.
std::string chart_svg(const TrendChart& chart);

}  // namespace pexlo::changes
