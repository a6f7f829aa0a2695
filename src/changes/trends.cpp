/*
 * Turns a set of scan documents into three charts and draws them as SVG. scan_trends sorts the
 * documents by their recorded time and collects points per series; layout_chart turns one chart
 * into coordinates, axis texts and tips; chart_svg only writes out what the layout holds. A value
 * that a document lacks adds no point, so a gap is never drawn as zero. An empty chart still
 * yields a titled frame with a note in it.
 */
#include "changes/trends.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "changes/format.h"
#include "probe/text.h"

namespace pexlo::changes {

namespace trends_detail {

constexpr std::array<std::string_view, 6> COLOURS = {"#007bff", "#dc3545", "#28a745", "#fd7e14", "#6f42c1", "#17a2b8"};
constexpr double GIB = 1024.0 * 1024.0 * 1024.0;

const Json* inventory_entry(const Json& document, std::string_view key) {
    const Json* inventory = field(document, "inventory");
    return inventory != nullptr ? field(*inventory, key) : nullptr;
}

// "2027-01-02", or with the time of day "2027-01-02 04:05" (UTC, as the documents record it).
std::string date_text(std::int64_t time, bool with_time = false) {
    using namespace std::chrono;
    const sys_seconds at{seconds(time)};
    // floor rather than a plain cast, so that a time before 1970 falls on its own day and the time
    // of day below is never negative.
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    std::string text = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    if (!with_time) return text;
    const auto minutes_of_day = duration_cast<minutes>(at - day).count();
    return text + fmt::format(" {:02}:{:02}", minutes_of_day / 60, minutes_of_day % 60);
}

// The smallest of 1, 2, 2.5, 5 × 10^n at or above the value, so the axis ends on a round number.
double round_up(double value) {
    // log10 needs a positive value, and the result is later a divisor, so a chart of zeros gets an
    // axis up to 1.
    if (value <= 0) return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
    // For 37 the magnitude is 10: 10, 20 and 25 are too small, so the axis ends at 50. The small
    // tolerance keeps rounding errors from pushing an exact 20 up to 25.
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * magnitude >= value - 1e-9) return step * magnitude;
    return 10 * magnitude;
}

std::string with_unit(double value, std::string_view unit) {
    if (unit.empty()) return number_text(value);
    return fmt::format("{} {}", number_text(value), unit);
}

}  // namespace trends_detail

bool TrendChart::empty() const {
    // Also true for a chart with no series at all, as free space has when no disk was recorded.
    return std::all_of(series.begin(), series.end(), [](const TrendSeries& s) { return s.points.empty(); });
}

std::optional<std::int64_t> document_time(const Json& document) {
    const std::string created = text_of(document, "created");
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char t = 0;
    // All seven fields must be read, so a date without a time is refused. Text after the seconds,
    // such as a fraction or a zone, is ignored.
    if (std::sscanf(created.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &year, &month, &day, &t, &hour, &minute, &second) != 7 ||
        (t != 'T' && t != ' '))
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // The scan format accepts digits of any value, so the ranges are checked here: date.ok()
    // refuses 30 February, and second 60 is let through as a leap second.
    if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
    const auto at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return at.time_since_epoch().count();
}

std::vector<TrendChart> scan_trends(const std::vector<const Json*>& documents) {
    using namespace trends_detail;
    std::vector<std::pair<std::int64_t, const Json*>> dated;
    for (const Json* document : documents) {
        if (document == nullptr) continue;
        if (const auto time = document_time(*document)) dated.emplace_back(*time, document);
    }
    // Callers may pass the newest scan first, but the lines are drawn from left to right. Scans of
    // equal time keep the order they were given in.
    std::stable_sort(dated.begin(), dated.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    // Wear and problem devices each have one unnamed series, created up front because the loop
    // writes to series[0]. Disk series are added as their labels turn up.
    TrendChart wear{.title = "Battery wear", .unit = "%", .series = {TrendSeries{}}};
    TrendChart free{.title = "Disk free space", .unit = "GB", .series = {}};
    TrendChart problems{.title = "Problem devices", .unit = "", .series = {TrendSeries{}}};
    std::map<std::string, std::size_t> disk_series;

    for (const auto& [time, document] : dated) {
        if (const Json* battery = inventory_entry(*document, "battery"); battery != nullptr && battery->is_object()) {
            auto value = number_of(*battery, "wear_percent");
            const auto design = number_of(*battery, "design_capacity_mwh");
            const auto full = number_of(*battery, "full_capacity_mwh");
            // Without a recorded wear it is derived from the capacities: 45000 of 50000 mWh gives
            // 100 * (1 - 0.9) = 10 %. A battery that holds more than its design capacity counts as
            // 0 %, not as negative wear.
            if (!value && design && full && *design > 0) value = std::max(0.0, 100.0 * (1.0 - *full / *design));
            if (value) wear.series[0].points.push_back({time, *value});
        }
        if (const Json* disks = inventory_entry(*document, "disks"); disks != nullptr && disks->is_array()) {
            for (const auto& disk : *disks) {
                std::string label = text_of(disk, "name");
                if (label.empty()) label = text_of(disk, "model");
                const auto bytes = number_of(disk, "free_bytes");
                if (label.empty() || !bytes) continue;
                // The map holds an index, not a pointer, because adding a series can move the
                // others in memory. For a new label the index is the current size, the very place
                // the push_back below fills.
                auto [it, inserted] = disk_series.try_emplace(label, free.series.size());
                if (inserted) free.series.push_back({label, {}});
                auto& points = free.series[it->second].points;
                // Two disks of one name in one scan: the first one counts.
                if (!points.empty() && points.back().time == time) continue;
                points.push_back({time, *bytes / GIB});
            }
        }
        // An empty list is a real result and gives a point at 0; a missing one gives no point.
        if (const Json* list = inventory_entry(*document, "problem_devices"); list != nullptr && list->is_array())
            problems.series[0].points.push_back({time, static_cast<double>(list->size())});
    }
    return {std::move(wear), std::move(free), std::move(problems)};
}

ChartLayout layout_chart(const TrendChart& chart, double width, double height) {
    using namespace trends_detail;
    ChartLayout layout;
    layout.title = chart.unit.empty() ? chart.title : fmt::format("{} ({})", chart.title, chart.unit);
    std::vector<const TrendSeries*> drawn;
    for (const auto& series : chart.series)
        if (!series.points.empty()) drawn.push_back(&series);
    // A single series needs a legend only when it has a label: one disk is named, the battery wear
    // line is not.
    const bool legend = drawn.size() > 1 || (drawn.size() == 1 && !drawn.front()->label.empty());
    const double legend_rows = legend ? static_cast<double>(drawn.size()) : 0;

    layout.width = width;
    // Legend rows are added below the requested height, so the plot area stays the same size
    // however many disks there are.
    layout.height = height + legend_rows * LEGEND_ROW;
    layout.left = 48;
    layout.top = 28;
    layout.right = width - 14;
    layout.bottom = height - 30;
    // Zero means no legend, and chart_svg tests for exactly that.
    layout.legend_top = legend ? height + 2 : 0;

    std::int64_t first = 0, last = 0;
    double highest = 0;
    bool any = false;
    for (const auto* series : drawn) {
        for (const auto& point : series->points) {
            first = any ? std::min(first, point.time) : point.time;
            last = any ? std::max(last, point.time) : point.time;
            highest = std::max(highest, point.value);
            any = true;
        }
    }
    // Returning without lines is what makes chart_svg write its note instead of axes.
    if (!any) return layout;
    const double top_value = round_up(highest);
    layout.y_low = with_unit(0, chart.unit);
    layout.y_high = with_unit(top_value, chart.unit);
    // Room for the longer axis text at 11 px.
    layout.left = std::max(layout.left, 14.0 + 6.5 * static_cast<double>(std::max(layout.y_low.size(), layout.y_high.size())));
    // Scans of one day are told apart by their time.
    const bool one_day = last - first < 86400;
    layout.x_first = date_text(first, one_day);
    layout.x_last = date_text(last, one_day);

    const double span = static_cast<double>(last - first);
    // Must come after left has been widened. For "1000 GB", seven characters, left is 14 + 6.5 * 7
    // = 59.5 instead of 48, and the plot is narrower by the difference.
    const double plot_width = layout.right - layout.left;
    const double plot_height = layout.bottom - layout.top;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        // Colours go by position among the series that have points and start over at the seventh.
        ChartLayout::Line line{.label = drawn[i]->label, .colour = std::string(COLOURS[i % COLOURS.size()]), .points = {}};
        for (const auto& point : drawn[i]->points) {
            // Scans of one instant sit in the middle.
            const double x = span > 0 ? layout.left + plot_width * static_cast<double>(point.time - first) / span
                                      : layout.left + plot_width / 2;
            // SVG y grows downwards, so higher values are subtracted from the bottom: 37 on an
            // axis to 50 sits 74 % of the way up. The clamp holds negative values on the base
            // line.
            const double y = layout.bottom - plot_height * std::clamp(point.value / top_value, 0.0, 1.0);
            line.points.push_back({x, y, fmt::format("{}: {}", date_text(point.time, true), with_unit(point.value, chart.unit))});
        }
        layout.lines.push_back(std::move(line));
    }
    return layout;
}

std::string chart_svg(const TrendChart& chart) {
    const ChartLayout layout = layout_chart(chart);
    // Disk names come out of the documents, so texts pass through here before they enter the
    // markup.
    const auto e = [](std::string_view text) { return probe::escape_html(text); };
    std::string out;
    // Appends to the end of out, which lets the formatted writes and the plain += below be mixed
    // in order.
    auto put = std::back_inserter(out);
    fmt::format_to(put,
                   "<svg class=\"trend-chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"{0:.0f}\" height=\"{1:.0f}\" "
                   "viewBox=\"0 0 {0:.0f} {1:.0f}\" role=\"img\" aria-label=\"{2}\">\n",
                   layout.width, layout.height, e(layout.title));
    fmt::format_to(put, "<rect x=\"0.5\" y=\"0.5\" width=\"{:.0f}\" height=\"{:.0f}\" rx=\"6\" fill=\"#fafbfc\" stroke=\"#ddd\"/>\n",
                   layout.width - 1, layout.height - 1);
    fmt::format_to(put, "<text x=\"12\" y=\"18\" font-family=\"Arial, sans-serif\" font-size=\"13\" font-weight=\"bold\" fill=\"#333\">{}</text>\n",
                   e(layout.title));
    if (layout.lines.empty()) {
        fmt::format_to(put,
                       "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"middle\" font-family=\"Arial, sans-serif\" font-size=\"12\" "
                       "font-style=\"italic\" fill=\"#999\">Not recorded in the stored scans</text>\n</svg>\n",
                       layout.width / 2, layout.height / 2 + 6);
        return out;
    }
    // The axes along the bottom and left, then a faint line at the height of the top value.
    fmt::format_to(put,
                   "<path d=\"M{0:.1f} {1:.1f}H{2:.1f}M{0:.1f} {1:.1f}V{3:.1f}\" stroke=\"#999\" fill=\"none\"/>\n"
                   "<path d=\"M{0:.1f} {3:.1f}H{2:.1f}\" stroke=\"#eee\" fill=\"none\"/>\n",
                   layout.left, layout.bottom, layout.right, layout.top);
    const std::string_view font = "font-family=\"Arial, sans-serif\" font-size=\"11\" fill=\"#666\"";
    fmt::format_to(put, "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" {}>{}</text>\n", layout.left - 4,
                   layout.bottom + 4, font, e(layout.y_low));
    fmt::format_to(put, "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" {}>{}</text>\n", layout.left - 4,
                   layout.top + 4, font, e(layout.y_high));
    fmt::format_to(put, "<text x=\"{:.1f}\" y=\"{:.1f}\" {}>{}</text>\n", layout.left, layout.bottom + 16, font,
                   e(layout.x_first));
    // A single scan has the same text at both ends, so it is written once.
    if (layout.x_last != layout.x_first)
        fmt::format_to(put, "<text x=\"{:.1f}\" y=\"{:.1f}\" text-anchor=\"end\" {}>{}</text>\n", layout.right,
                       layout.bottom + 16, font, e(layout.x_last));
    for (const auto& line : layout.lines) {
        // One point makes no line and shows as a circle alone.
        if (line.points.size() > 1) {
            out += "<polyline fill=\"none\" stroke-width=\"2\" stroke=\"" + line.colour + "\" points=\"";
            for (const auto& point : line.points) fmt::format_to(put, "{:.1f},{:.1f} ", point.x, point.y);
            // Each pair was written with a space after it; the last space becomes the closing
            // quote of the attribute.
            out.back() = '"';
            out += "/>\n";
        }
        for (const auto& point : line.points)
            fmt::format_to(put, "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"3\" fill=\"{}\"><title>{}</title></circle>\n",
                           point.x, point.y, line.colour, e(point.tip));
    }
    if (layout.legend_top > 0) {
        // Steps by the same LEGEND_ROW that layout_chart reserved per series, so the rows fit the
        // height exactly.
        double y = layout.legend_top;
        for (const auto& line : layout.lines) {
            fmt::format_to(put, "<rect x=\"12\" y=\"{:.1f}\" width=\"10\" height=\"10\" fill=\"{}\"/>\n", y, line.colour);
            fmt::format_to(put, "<text x=\"28\" y=\"{:.1f}\" {}>{}</text>\n", y + 9, font, e(line.label));
            y += LEGEND_ROW;
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace pexlo::changes
