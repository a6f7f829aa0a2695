/*
 * Checks the way from stored scan documents to a drawn trend chart. Documents differing in date,
 * battery wear, free disk space and problem devices go through scan_trends, which puts them in
 * time order and returns one chart per subject; layout_chart and chart_svg then place and draw the
 * points. A missing date or value drops a point and is not treated as zero.
 */
#include "changes/trends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "changes/changes_fixture.h"

namespace pexlo::changes {
namespace {

using testing::notebook_document;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double GIB = 1024.0 * 1024.0 * 1024.0;

// free_gb is multiplied by 1024³ to give bytes, so the disk series has to return the same figure:
// 188 in, 188 out.
Json scan_at(const char* created, double wear, double free_gb, int problems) {
    Json document = notebook_document();
    document["created"] = created;
    document["inventory"]["battery"]["wear_percent"] = wear;
    document["inventory"]["disks"][0]["free_bytes"] = free_gb * GIB;
    // Starting from an empty array makes the count exactly the given number. An empty array means
    // zero devices, whereas null means that the scan did not collect them.
    document["inventory"]["problem_devices"] = Json::array();
    for (int i = 0; i < problems; ++i)
        document["inventory"]["problem_devices"].push_back({{"name", "Device " + std::to_string(i)}});
    return document;
}

TEST(DocumentTime, ReadsUtcTimesAndRefusesOthers) {
    struct Case {
        Json created;
        std::optional<std::int64_t> time;
    };
    // The fraction of a second is dropped, as 12:00:00.250 gives the same whole number as
    // 12:00:00. February 30 has the right shape but is no real date, so it gives no time, like
    // null or a number.
    const std::vector<Case> cases = {
        {"1970-01-01T00:00:00Z", 0},
        {"2027-01-02T03:04:05Z", 1798859045},
        {"2024-02-29T12:00:00.250Z", 1709208000},
        {"2027-02-30T00:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
        {nullptr, std::nullopt},
        {17, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.created.dump());
        EXPECT_EQ(document_time(Json{{"created", c.created}}), c.time);
    }
}

TEST(ScanTrends, SeriesFollowTheScansInTimeOrder) {
    const Json later = scan_at("2027-03-01T00:00:00Z", 14, 150, 2);
    const Json first = scan_at("2027-01-01T00:00:00Z", 10, 188, 0);
    const Json middle = scan_at("2027-02-01T00:00:00Z", 12, 170, 1);
    Json undated = first;
    undated["created"] = nullptr;
    // The scans go in out of order, and the undated one has no place on the time axis. Four
    // documents therefore give three points in each series.
    const auto charts = scan_trends({&later, &first, &undated, &middle});
    ASSERT_EQ(charts.size(), 3u);

    const auto values = [](const TrendSeries& series) {
        std::vector<double> out;
        for (const auto& point : series.points) out.push_back(point.value);
        return out;
    };
    EXPECT_EQ(charts[0].title, "Battery wear");
    EXPECT_THAT(values(charts[0].series.at(0)), ::testing::ElementsAre(10, 12, 14));
    EXPECT_EQ(charts[1].series.at(0).label, "Disk 0");
    EXPECT_THAT(values(charts[1].series.at(0)), ::testing::ElementsAre(188, 170, 150));
    EXPECT_THAT(values(charts[2].series.at(0)), ::testing::ElementsAre(0, 1, 2));
}

TEST(ScanTrends, ValuesAScanDidNotCollectLeaveAGapNotAZero) {
    const Json first = scan_at("2027-01-01T00:00:00Z", 10, 188, 0);
    Json second = scan_at("2027-02-01T00:00:00Z", 12, 170, 1);
    // All three sources become null in the second scan, so each chart keeps just the point of the
    // first.
    second["inventory"]["battery"] = nullptr;
    second["inventory"]["problem_devices"] = nullptr;
    second["inventory"]["disks"][0]["free_bytes"] = nullptr;
    const auto charts = scan_trends({&first, &second});
    for (const auto& chart : charts) {
        SCOPED_TRACE(chart.title);
        EXPECT_EQ(chart.series.at(0).points.size(), 1u);
    }
    // Wear computed from the capacities when the scan gave none.
    Json computed = first;
    computed["inventory"]["battery"]["wear_percent"] = nullptr;
    // The given wear was cleared, so this 10 can only come from the capacities held in the shared
    // document.
    EXPECT_DOUBLE_EQ(scan_trends({&computed})[0].series[0].points.at(0).value, 10.0);
}

TEST(ChartSvg, DrawsEveryPointInsideThePlotWithItsTip) {
    // Points are pairs of seconds since 1970 and a value, so 86400 is the start of the second day.
    // The two series differ tenfold, which makes them share a scale set by the largest value, 400,
    // whose upper end is 500.
    TrendChart chart{.title = "Disk free space", .unit = "GB", .series = {{"C: <system>", {{0, 40}, {86400, 35}}}, {"D:", {{86400, 400}}}}};
    const auto layout = layout_chart(chart);
    EXPECT_EQ(layout.y_high, "500 GB");
    // The widest label, 500 GB, has six characters, reckoned here at 6.5 units each, so at least
    // 39 units must stay free.
    EXPECT_GE(layout.left, 6.5 * 6) << "the axis text fits left of the plot";
    EXPECT_EQ(layout.x_first, "1970-01-01");
    EXPECT_EQ(layout.x_last, "1970-01-02");
    for (const auto& line : layout.lines) {
        for (const auto& point : line.points) {
            EXPECT_GE(point.x, layout.left);
            EXPECT_LE(point.x, layout.right);
            EXPECT_GE(point.y, layout.top);
            EXPECT_LE(point.y, layout.bottom);
        }
    }
    // Scans of one day are told apart by their time.
    const auto same_day = layout_chart(TrendChart{.title = "Problem devices", .unit = "", .series = {{"", {{3600, 1}, {7500, 2}}}}});
    // Both scans fall on the first day, so the time is added: 3600 seconds is 01:00 and 7500
    // seconds is 02:05.
    EXPECT_EQ(same_day.x_first, "1970-01-01 01:00");
    EXPECT_EQ(same_day.x_last, "1970-01-01 02:05");
    const std::string svg = chart_svg(chart);
    EXPECT_THAT(svg, HasSubstr("<polyline"));
    EXPECT_THAT(svg, HasSubstr("<title>1970-01-02 00:00: 400 GB</title>"));
    // Disk names are text of the scanned machine.
    EXPECT_THAT(svg, HasSubstr("C: &lt;system&gt;"));
    EXPECT_THAT(svg, Not(HasSubstr("<system>")));
}

TEST(ChartSvg, AChartWithoutDataSaysSo) {
    // The series exists but holds no points, so the drawing code must cope with having no smallest
    // or largest value.
    const std::string svg = chart_svg(TrendChart{.title = "Battery wear", .unit = "%", .series = {TrendSeries{}}});
    EXPECT_THAT(svg, HasSubstr("Not recorded in the stored scans"));
    EXPECT_THAT(svg, Not(HasSubstr("<circle")));
}

}  // namespace
}  // namespace pexlo::changes
