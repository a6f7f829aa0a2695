/*
 * Builds the Advice panel by walking a fixed table of sections, so their order on the page comes
 * from the table and not from the data. The matching list of each section is looked up in advice
 * that was escaped beforehand, which is why entries are appended without further treatment. A
 * section with no entries still appears, with its own closing sentence in place of the items.
 */
#include "engine/report/document.h"
#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine::report {

using namespace probe;

namespace {

// The list name is both the key looked up in the advice and the CSS class of the items, so
// changing it affects both.
struct AdviceSection {
    std::string_view list;
    std::string_view heading;
    std::string_view explanation;
    std::string_view empty_text;
};

constexpr AdviceSection ADVICE_SECTIONS[] = {
    {"critical", "Critical items :",
     " Follow the advices listed to improve the security and/or stability of your computer unless you have a "
     "very good reason not to do so.",
     "No critical issues detected."},
    {"recommended", "Recommended items :",
     "We strongly suggest following the advices listed to improve the performance, security and/or stability "
     "of your computer.",
     "No recommended actions."},
    {"optional", "Optional items :",
     "You may follow the advices listed to bring your computer up to date but this is often not necessary if "
     "your computer is working okay.",
     "No optional items."},
    {"informative", "Informative items :",
     "The advices listed may help you to solve hardware and/or software problems and identify deviations "
     "from "
     "standard installations.",
     "No informative notes."},
    {"okay", "Okay :", "Components working properly - No action required.",
     "No working components identified."},
};

}  // namespace

std::string advice_tab(const Json& escaped_advice) {
    std::string out;
    for (const auto& section : ADVICE_SECTIONS) {
        out += "<div class=\"section\">\n<h3>";
        out += section.heading;
        out += "  <span style=\"font-size: 14px; font-weight: normal; color: #666;\">";
        out += section.explanation;
        out += "</span></h3>\n";
        const Json& items = list_field(escaped_advice, section.list);
        for (const auto& item : items) {
            out += "<div class=\"item ";
            out += section.list;
            out += "\"><strong>";
            // The fallback is empty here, so an entry without a title shows just the bold colon
            // before its description.
            out += field_text(item, "title", "");
            out += ":</strong> ";
            out += field_text(item, "desc", "");
            out += "</div>\n";
        }
        if (items.empty()) {
            out += "<p>";
            out += section.empty_text;
            out += "</p>\n";
        }
        out += "</div>\n";
    }
    return out;
}

}  // namespace pexlo::engine::report
