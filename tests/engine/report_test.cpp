/*
 * Builds HTML reports from small hand-made ScanData values and checks the resulting text: page
 * frame, tabs, style sheet, advice items, description line and escaping. Most tests start from
 * make_empty_scan_data, fill in the sections they need, call generate_html_report and search
 * either the whole page or one panel cut out by panel_html. Since the checks compare exact markup,
 * a change of spacing or attribute order in the report breaks them. The description line, date
 * text and escaping are also tested through their own functions, without a page around them.
 */
#include "engine/report/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "app/constants.h"
#include "engine/advice.h"
#include "engine/report/document.h"
#include "report_test_support.h"

namespace pexlo::engine {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::count_of;
using testing_support::panel_html;

// Sets only the advice section; the other sections stay as make_empty_scan_data leaves them.
ScanData with_advice(Json advice) {
    ScanData data = make_empty_scan_data();
    data["advice"] = std::move(advice);
    return data;
}

// Has all five lists present but empty, unlike bare empty scan data, which the missing-list test
// uses. Tests push items into the lists they need.
Json empty_advice() {
    return Json{{"critical", Json::array()},
                {"recommended", Json::array()},
                {"optional", Json::array()},
                {"informative", Json::array()},
                {"okay", Json::array()}};
}

TEST(ReportDocumentTest, EmptyScanDataGivesACompleteDocument) {
    const std::string html = generate_html_report(with_advice(empty_advice()));
    EXPECT_THAT(html, StartsWith("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"));
    EXPECT_THAT(html,
                HasSubstr("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"));
    EXPECT_THAT(html, HasSubstr("<title>PEXLO - VORQUIL Report</title>"));
    EXPECT_THAT(html, HasSubstr("<h1>PEXLO - VORQUIL Report</h1>"));
    EXPECT_THAT(html, HasSubstr(std::string("<style>\n") + std::string(report::style_sheet()) + "</style>"));
    EXPECT_THAT(html, EndsWith("</script>\n</div>\n</body>\n</html>\n"));
    EXPECT_THAT(html, HasSubstr("function openTab(evt, tabName) {"));

    const std::string advice = panel_html(html, "advice");
    for (const char* text : {"<p>No critical issues detected.</p>", "<p>No recommended actions.</p>",
                             "<p>No optional items.</p>", "<p>No informative notes.</p>",
                             "<p>No working components identified.</p>"}) {
        EXPECT_THAT(advice, HasSubstr(text));
    }
    // One section per advice list, so a list without items still shows its heading and
    // placeholder.
    EXPECT_EQ(count_of(advice, "<div class=\"section\">"), 5);
    // These panels must hold at least one section even with nothing scanned, so no tab opens on a
    // blank page.
    for (const char* id : {"system", "security", "hardware", "drivers", "software", "processes"}) {
        EXPECT_THAT(panel_html(html, id), HasSubstr("<div class=\"section\">")) << id;
    }
}

TEST(ReportDocumentTest, MissingAdviceListsCountAsEmpty) {
    const std::string html = generate_html_report(make_empty_scan_data());
    // Each of the five placeholders begins with "No", so this count shows that a missing list
    // gives the same text as an empty one.
    EXPECT_EQ(count_of(panel_html(html, "advice"), "<p>No "), 5);
    ScanData odd = make_empty_scan_data();
    // A string where a list belongs is treated as an empty list instead of failing the report.
    odd["advice"] = {{"critical", "not a list"}};
    EXPECT_THAT(panel_html(generate_html_report(odd), "advice"),
                HasSubstr("<p>No critical issues detected.</p>"));
}

TEST(ReportDocumentTest, TabBarAndPanelsInOrderWithAdviceActive) {
    const std::string html = generate_html_report(make_empty_scan_data());
    const char* buttons[][2] = {
        {"advice", "Advice"},      {"changes", "Changes"}, {"system", "System"},   {"security", "Network & Security"},
        {"hardware", "Hardware"},  {"drivers", "Drivers"}, {"software", "Software"},
        {"processes", "Processes"}};
    // Each button and panel must be found further on than the one before, which proves the order
    // of both rows in a single pass. ASSERT stops on a missing one, since npos would make the
    // later position checks meaningless.
    std::size_t last_button = 0;
    std::size_t last_panel = 0;
    for (const auto& [id, label] : buttons) {
        const std::string active = std::string(id) == "advice" ? " active" : "";
        const auto button = html.find("<button class=\"tab-button" + active +
                                      "\" onclick=\"openTab(event, '" + id + "')\">" + label + "</button>");
        const auto panel =
            html.find("<div id=\"" + std::string(id) + "\" class=\"tab-content" + active + "\">");
        ASSERT_NE(button, std::string::npos) << id;
        ASSERT_NE(panel, std::string::npos) << id;
        EXPECT_GT(button, last_button) << id;
        EXPECT_GT(panel, last_panel) << id;
        last_button = button;
        last_panel = panel;
    }
    // One button and one panel are active. The two counts below leave out the closing quote of the
    // class, so they include the active elements too.
    EXPECT_EQ(count_of(html, " active\""), 2);
    EXPECT_EQ(count_of(html, "class=\"tab-button"), 8);
    EXPECT_EQ(count_of(html, "class=\"tab-content"), 8);
    // Only a full scan is compared with an earlier one.
    for (const char* scan_type : {"custom", "scenario", "hardware"}) {
        const std::string other = generate_html_report(make_empty_scan_data(), scan_type);
        EXPECT_EQ(count_of(other, "class=\"tab-button"), 7) << scan_type;
        EXPECT_EQ(other.find("id=\"changes\""), std::string::npos) << scan_type;
    }
}

TEST(ReportDocumentTest, StyleSheetHasEveryRule) {
    const std::string_view css = report::style_sheet();
    for (const char* rule : {
             "body { font-family: Arial, sans-serif; margin: 20px; background-color: #f4f4f4; }",
             ".tab-button.active { background: #007bff; color: white; }",
             ".tab-content { display: none; padding: 20px; border: 1px solid #ddd; border-top: none; }",
             ".tab-content.active { display: block; }",
             ".critical { border-left-color: #dc3545; background: #f8d7da; }",
             ".okay { border-left-color: #28a745; background: #d4edda; }",
             ".no-data { text-align: center; color: #999; font-style: italic; padding: 20px; }",
             "th, td { border: 1px solid #ddd; padding: 8px; text-align: left; }",
             ".note { font-style: italic; color: #666; }",
         }) {
        EXPECT_THAT(css, HasSubstr(rule));
    }
    // Counts rule endings, so a rule added or removed anywhere changes the number and it has to be
    // updated together with the style sheet.
    EXPECT_EQ(count_of(css, "}\n"), 23);
}

// Covers the five escaped characters in titles and descriptions, and the order of items within a
// list. A list with items loses its placeholder, while the untouched "recommended" list keeps it.
TEST(ReportAdviceTabTest, SectionsItemsAndEscapedTexts) {
    Json advice = empty_advice();
    advice["critical"].push_back({{"title", "<b>Bold</b>"}, {"desc", "Don't \"panic\" & relax"}});
    advice["okay"].push_back({{"title", "Processor"}, {"desc", "CPU 7 - CPU is functioning normally"}});
    advice["okay"].push_back({{"title", "Overall System Health"}, {"desc", "Found 1 components"}});
    const std::string panel = panel_html(generate_html_report(with_advice(advice)), "advice");

    EXPECT_THAT(panel, HasSubstr("<div class=\"item critical\"><strong>&lt;b&gt;Bold&lt;/b&gt;:</strong> "
                                 "Don&#x27;t &quot;panic&quot; &amp; relax</div>"));
    // The report's own markup uses strong, so a b tag could only come from the title.
    EXPECT_THAT(panel, Not(HasSubstr("<b>")));
    EXPECT_THAT(
        panel, HasSubstr("<div class=\"item okay\"><strong>Processor:</strong> CPU 7 - CPU is functioning "
                         "normally</div>\n<div class=\"item okay\"><strong>Overall System Health:</strong>"));
    EXPECT_THAT(panel,
                HasSubstr("<h3>Critical items :  <span style=\"font-size: 14px; font-weight: normal; color: "
                          "#666;\"> Follow the advices listed to improve the security and/or stability of "
                          "your computer unless you have a very good reason not to do so.</span></h3>"));
    EXPECT_THAT(panel,
                HasSubstr("<h3>Okay :  <span style=\"font-size: 14px; font-weight: normal; color: #666;\">"
                          "Components working properly - No action required.</span></h3>"));
    EXPECT_THAT(panel, Not(HasSubstr("No critical issues detected.")));
    EXPECT_THAT(panel, Not(HasSubstr("No working components identified.")));
    EXPECT_THAT(panel, HasSubstr("<p>No recommended actions.</p>"));
}

TEST(ReportDocumentTest, ScanTypeChangesOnlyTheDescriptionLineAndTheChangesTab) {
    ScanData data = make_empty_scan_data();
    data["system"] = {{"os_version", "Windows 11"}};
    data["advice"] = generate_advice({}, {}, {}, {}, Json::array(), data["system"], {});
    // Matches the whole description line including the date, so two reports generated on either
    // side of a minute change still compare equal.
    const std::regex line("<p>[A-Za-z ]+ Generated on \\d\\d [A-Z][a-z]{2} \\d{4}, \\d\\d:\\d\\d[AP]M</p>");
    // The embedded data document names its own kind, so it is left out of the comparison.
    const std::regex data_script("<script type=\"application/json\" id=\"pexlo-data\">[^<]*</script>");
    // A full scan is compared with the previous one in its Changes tab; other scans have none.
    const std::regex changes_tab("<button class=\"tab-button\" onclick=\"openTab\\(event, 'changes'\\)\">Changes</button>\n|"
                                 "<div id=\"changes\" class=\"tab-content\">[\\s\\S]*?(?=<div id=\"system\")");
    // Replaces the parts that may differ between scan types; whatever is left has to be identical.
    const auto normalised = [&](std::string_view type) {
        std::string html = generate_html_report(data, type);
        html = std::regex_replace(html, line, "<p>DESCRIPTION</p>");
        html = std::regex_replace(html, data_script, "DATA");
        return std::regex_replace(html, changes_tab, "");
    };
    const std::string full = generate_html_report(data, "full");
    EXPECT_TRUE(std::regex_search(full, line));
    EXPECT_THAT(full, HasSubstr("<p>Full System Report Generated on "));
    EXPECT_THAT(generate_html_report(data, "scenario"), HasSubstr("<p>Scenario Scan Report Generated on "));
    EXPECT_EQ(normalised("scenario"), normalised("full"));
    // Shows that the line pattern really matched, so the comparison above was made on replaced
    // text.
    EXPECT_THAT(normalised("full"), HasSubstr("<p>DESCRIPTION</p>"));
    // The header names the program and the version that wrote the report, as set by the build.
    EXPECT_THAT(normalised("full"), HasSubstr("<p>DESCRIPTION</p>\n<p class=\"program\">VORQUIL PEXLO " + std::string(app::APP_VERSION) +
                                "</p>\n</div>"));
    EXPECT_TRUE(std::regex_match(std::string(app::APP_VERSION), std::regex("\\d+\\.\\d+\\.\\d+")));
}

TEST(ReportDocumentTest, DescriptionLineByScanType) {
    EXPECT_EQ(report::description_line("full", "D"), "Full System Report Generated on D");
    EXPECT_EQ(report::description_line("custom", "D"), "Custom Scan Report Generated on D");
    EXPECT_EQ(report::description_line("scenario", "D"), "Scenario Scan Report Generated on D");
    // Matching is case-sensitive: "Full" is not "full" and gets the general wording, as does an
    // empty type.
    EXPECT_EQ(report::description_line("Full", "D"), "System Report Generated on D");
    EXPECT_EQ(report::description_line("", "D"), "System Report Generated on D");
}

TEST(ReportDocumentTest, DateIsEnglishWithATwelveHourClock) {
    // std::tm counts years from 1900 and months from 0, so March 2025 is stored as 125 and 2. The
    // remaining fields stay zero.
    const auto at = [](int year, int month, int day, int hour, int minute) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        return report::report_date_text(t);
    };
    EXPECT_EQ(at(2025, 3, 14, 9, 30), "14 Mar 2025, 09:30AM");
    // The edges of the twelve-hour clock: hour 0 is shown as 12 AM, hour 12 as 12 PM and hour 23
    // as 11 PM. Day and hour keep their leading zero.
    EXPECT_EQ(at(2025, 1, 1, 0, 5), "01 Jan 2025, 12:05AM");
    EXPECT_EQ(at(2024, 12, 31, 12, 0), "31 Dec 2024, 12:00PM");
    EXPECT_EQ(at(2030, 9, 7, 23, 59), "07 Sep 2030, 11:59PM");
}

// Only string values are escaped, at any depth. Map keys stay as they are, as "<key>" shows, so
// code that prints a key has to escape it itself.
TEST(ReportEscapingTest, NestedValuesKeepNumbersBooleansAndNull) {
    const Json input = {{"text", "<a href='x'>Tom & \"Jerry\"</a>"},
                        {"list", {1, -2, 2.5, true, false, nullptr, "<i>", Json::array({"&"})}},
                        {"map", {{"<key>", {{"inner", "'"}, {"n", 7u}}}}},
                        {"empty", Json::object()}};
    const Json expected = {{"text", "&lt;a href=&#x27;x&#x27;&gt;Tom &amp; &quot;Jerry&quot;&lt;/a&gt;"},
                           {"list", {1, -2, 2.5, true, false, nullptr, "&lt;i&gt;", Json::array({"&amp;"})}},
                           {"map", {{"<key>", {{"inner", "&#x27;"}, {"n", 7u}}}}},
                           {"empty", Json::object()}};
    const Json escaped = escape_for_html(input);
    EXPECT_EQ(escaped, expected);
    // Json compares numbers by value, so 1 equals 1.0 and the comparison above would miss a
    // changed number type; the types are checked separately.
    EXPECT_TRUE(escaped["list"][0].is_number_integer());
    EXPECT_TRUE(escaped["list"][2].is_number_float());
    EXPECT_TRUE(escaped["map"]["<key>"]["n"].is_number_unsigned());
    // Sorted keys would put "empty" first, so this fails if escaping rebuilds the map in another
    // order.
    EXPECT_EQ(escaped.begin().key(), "text");        // key order kept
    EXPECT_EQ(escape_for_html("&lt;"), "&amp;lt;");  // "&" first: escaping twice escapes again
}

// Puts the same script text in twelve places across the sections, including a diagnostic's name,
// which is a map key and not covered by escape_for_html.
TEST(ReportEscapingTest, EveryScanValueIsInsertedEscaped) {
    ScanData data = make_empty_scan_data();
    const std::string evil = "<script>window.pwned=1</script>";
    data["system"] = {{"os_version", evil}};
    data["network"] = {{"wifi_status", {{"status", evil}, {"adapters", {{{"name", evil}}}}}}};
    data["hardware"] = {{"gpus", {{{"name", evil}}}}};
    data["hardware_diagnostics"] = {{evil, {{"result", evil}, {"details", evil}}}};
    data["drivers"] = {{{"name", evil}}};
    data["software"] = {{{"name", evil}}};
    data["processes"] = {{{"name", evil}, {"pid", 1}}};
    data["advice"] = {{"critical", {{{"title", evil}, {"desc", evil}}}}};
    const std::string html = generate_html_report(data);
    // The data document's script tag has attributes and is not counted, but unescaped scan text
    // inside that document would be, so this covers the embedded JSON as well.
    EXPECT_EQ(count_of(html, "<script>"), 1);  // the tab script only
    // A lower bound, so the test does not depend on exactly how often each value is displayed.
    EXPECT_GE(count_of(html, "&lt;script&gt;window.pwned=1&lt;/script&gt;"), 10);
}

}  // namespace
}  // namespace pexlo::engine
