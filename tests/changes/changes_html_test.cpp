/*
 * Checks the HTML made from scan comparisons: the panel inside a report and the page that compares
 * two scans. The inputs are copies of the notebook document with small edits, so each expected
 * text can be traced to one edit. The checks look for fragments and count elements, which leaves
 * the layout around them free to change.
 */
#include "changes/changes_html.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "changes/changes_fixture.h"

namespace pexlo::changes {
namespace {

using testing::notebook_document;
using ::testing::HasSubstr;
using ::testing::Not;

// Each search starts one character after the last match, so overlapping matches would count too.
std::size_t occurrences(const std::string& text, std::string_view needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST(ChangesPanel, TheFirstScanHasNothingToCompare) {
    // The second argument holds the earlier scans; with none there is neither a comparison nor a
    // trend to draw.
    const std::string html = changes_panel(notebook_document(), {});
    EXPECT_THAT(html, HasSubstr("nothing to compare yet"));
    EXPECT_THAT(html, Not(HasSubstr("<svg")));
}

TEST(ChangesPanel, ListsTheDifferencesEscapedWithTheTrends) {
    const Json before = notebook_document();
    Json after = before;
    after["created"] = "2027-02-02T03:04:05Z";
    // A program name is text from the scanned machine and may contain markup. It must appear in
    // the table escaped, and the raw tag nowhere on the panel.
    after["inventory"]["software"].push_back({{"name", "<script>alert(1)</script>"}, {"version", "1"}});
    const std::string html = changes_panel(after, {&before});
    // The heading takes its time from the older scan, shortened to the minute.
    EXPECT_THAT(html, HasSubstr("<h3>Changes since 2027-01-02 03:04 UTC</h3>"));
    EXPECT_THAT(html, HasSubstr("<td>Software</td>"));
    EXPECT_THAT(html, HasSubstr("&lt;script&gt;alert(1)&lt;/script&gt; 1"));
    EXPECT_THAT(html, Not(HasSubstr("<script>")));
    // One row per difference; battery wear, disk free space and problem devices drawn.
    EXPECT_EQ(occurrences(html, "<tr class=\"change\">"), 1u);
    EXPECT_EQ(occurrences(html, "<svg"), 3u);
}

TEST(ChangesPanel, SaysWhatItCouldNotCompareAndThatNothingChanged) {
    Json before = notebook_document();
    // With null for the older battery the panel must say both things: no differences, and what
    // could not be compared.
    before["inventory"]["battery"] = nullptr;
    const std::string html = changes_panel(notebook_document(), {&before});
    EXPECT_THAT(html, HasSubstr("No differences found."));
    EXPECT_THAT(html, HasSubstr("<li>Battery: not collected in the older scan</li>"));
}

TEST(ComparisonPage, IsOneDocumentWithoutScripts) {
    const Json before = notebook_document();
    Json after = before;
    // Another serial number makes this a different computer, which the page has to say.
    after["machine"]["serial_number"] = "EX-0000-0001";
    const std::string page = comparison_page(before, after, {&before, &after});
    EXPECT_THAT(page, HasSubstr("<!DOCTYPE html>"));
    EXPECT_THAT(page, HasSubstr("name different computers"));
    // The tag is searched without its closing bracket, so a script with attributes is found as
    // well.
    EXPECT_THAT(page, Not(HasSubstr("<script")));
}

}  // namespace
}  // namespace pexlo::changes
