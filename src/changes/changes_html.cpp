/*
 * Turns a finished comparison and a set of trend charts into HTML, either as fragments for a tab
 * or as a whole page. Both forms run compare_scans on two documents, pass the result through the
 * same section builder and append the charts from scan_trends. Text taken from the scan documents
 * is escaped here as it is inserted, while area titles and styles are fixed texts of the program.
 * Nothing is kept between calls.
 */
#include "changes/changes_html.h"

#include <fmt/format.h>

#include "changes/format.h"
#include "probe/text.h"

namespace pexlo::changes {

namespace changes_html_detail {

using probe::escape_html;

// The leading space and the brackets belong to the result, so that a document without a version
// adds nothing to the sentence it is inserted in.
std::string product_text(const Json& document) {
    const Json* product = field(document, "product");
    const std::string version = product != nullptr ? text_of(*product, "version") : std::string();
    return version.empty() ? std::string() : fmt::format(" (VORQUIL PEXLO {})", version);
}

// Matches the change words that compare.cpp hands to differ: additions are green, removals red,
// and the rest ("updated", "changed") amber. A new word falls into the amber case until it is
// listed here.
std::string_view change_style(std::string_view change) {
    if (change == "added" || change == "new") return "color: #1e7e34;";
    if (change == "removed" || change == "gone") return "color: #c82333;";
    return "color: #856404;";
}

}  // namespace changes_html_detail

std::string scan_time_text(const Json& document) {
    const std::string created = text_of(document, "created");
    // Sixteen characters are the least that both cuts below need: 0 to 9 for the date, 11 to 15
    // for the time. From "2027-01-02T03:04:05" they take "2027-01-02" and "03:04".
    if (created.size() < 16 || !document_time(document)) return "an unknown time";
    return fmt::format("{} {} UTC", created.substr(0, 10), created.substr(11, 5));
}

std::string comparison_html(const Comparison& comparison, const Json& older, const Json& newer) {
    using namespace changes_html_detail;
    std::string out = "<div class=\"section changes-list\">\n";
    fmt::format_to(std::back_inserter(out), "<h3>Changes since {}</h3>\n", escape_html(scan_time_text(older)));
    fmt::format_to(std::back_inserter(out), "<p class=\"note\">Compared: the scan of {}{} with the scan of {}{}.</p>\n",
                   escape_html(scan_time_text(older)), escape_html(product_text(older)),
                   escape_html(scan_time_text(newer)), escape_html(product_text(newer)));
    if (comparison.different_machines)
        out += "<p class=\"item recommended\">These scans name different computers: the differences include "
               "those between the machines.</p>\n";
    if (comparison.differences.empty()) {
        out += "<p class=\"no-data\">No differences found.</p>\n";
    } else {
        out += "<table>\n<tr><th>Area</th><th>Change</th><th>What</th></tr>\n";
        for (const auto& difference : comparison.differences) {
            // Names, versions and event messages come from the scanned computer and may hold < or
            // &, so the text is escaped. The raw change word picks the style, and its escaped form
            // is what the cell shows.
            fmt::format_to(std::back_inserter(out),
                           "<tr class=\"change\"><td>{}</td><td style=\"{}\">{}</td><td>{}</td></tr>\n",
                           area_title(difference.area), change_style(difference.change), escape_html(difference.change),
                           escape_html(difference.text));
        }
        out += "</table>\n";
    }
    out += "</div>\n";
    // This is a section of its own after the first one is closed, and it is left out when there is
    // nothing to list.
    if (!comparison.not_compared.empty()) {
        out += "<div class=\"section not-compared\">\n<h3>Not Compared</h3>\n<ul>\n";
        for (const auto& line : comparison.not_compared)
            fmt::format_to(std::back_inserter(out), "<li>{}</li>\n", escape_html(line));
        out += "</ul>\n</div>\n";
    }
    return out;
}

std::string trends_html(const std::vector<TrendChart>& charts) {
    std::string out = "<div class=\"section trends\">\n<h3>Trends</h3>\n"
                      "<div style=\"display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start;\">\n";
    for (const auto& chart : charts) out += chart_svg(chart);
    out += "</div>\n</div>\n";
    return out;
}

std::string changes_panel(const Json& current, const std::vector<const Json*>& earlier) {
    // The test for a null first pointer matters as much as the one for an empty list, since the
    // code below dereferences earlier.front().
    if (earlier.empty() || earlier.front() == nullptr) {
        return "<div class=\"section changes-list\">\n<h3>Changes Since the Last Scan</h3>\n"
               "<p class=\"no-data\">This is the first full scan of this computer with stored data: there is "
               "nothing to compare yet. The next full scan lists what changed since this one.</p>\n</div>\n";
    }
    std::string out = comparison_html(compare_scans(*earlier.front(), current), *earlier.front(), current);
    // The comparison uses just the newest earlier scan, while the charts get them all plus the
    // current one. Only pointers are copied, so the documents must stay alive until the charts are
    // drawn.
    std::vector<const Json*> documents(earlier.begin(), earlier.end());
    documents.push_back(&current);
    out += trends_html(scan_trends(documents));
    return out;
}

// The page carries its own style rules for classes the fragments use, such as item, recommended,
// no-data and note; renaming one in comparison_html means changing it here too. The two compared
// scans are not added to trend_documents, so the caller includes them if the charts should show
// them.
std::string comparison_page(const Json& older, const Json& newer, const std::vector<const Json*>& trend_documents) {
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n"
        "<title>VORQUIL PEXLO - Scan Comparison</title>\n<style>\n"
        "body { font-family: Arial, sans-serif; margin: 20px; background-color: #f4f4f4; }\n"
        ".container { max-width: 1200px; margin: 0 auto; background: white; padding: 20px; border-radius: 8px; }\n"
        ".section { margin-bottom: 20px; }\n"
        ".section h3 { color: #007bff; border-bottom: 1px solid #eee; padding-bottom: 5px; }\n"
        ".item { padding: 10px; margin: 5px 0; border-left: 4px solid #ddd; }\n"
        ".recommended { border-left-color: #ffc107; background: #fff3cd; }\n"
        ".no-data { text-align: center; color: #999; font-style: italic; padding: 20px; }\n"
        "table { width: 100%; border-collapse: collapse; margin: 10px 0; }\n"
        "th, td { border: 1px solid #ddd; padding: 8px; text-align: left; }\n"
        "th { background-color: #f2f2f2; }\n.note { font-style: italic; color: #666; }\n"
        "</style>\n</head>\n<body>\n<div class=\"container\">\n<h1>Scan Comparison</h1>\n";
    out += comparison_html(compare_scans(older, newer), older, newer);
    out += trends_html(scan_trends(trend_documents));
    out += "</div>\n</body>\n</html>\n";
    return out;
}

}  // namespace pexlo::changes
