/*
 * Appends HTML pieces to a single string, and each writing method returns the object so that calls
 * can be chained. Nothing is escaped and no nesting is checked: callers pass finished texts and
 * close what they opened, innermost first. Table rows of all kinds end up in row, which alone
 * decides how cell attributes are written.
 */
#include "engine/report/html.h"

#include "probe/display.h"

namespace pexlo::engine::report {

using namespace probe;

Html& Html::raw(std::string_view text) {
    out_ += text;
    return *this;
}

Html& Html::begin_section(std::string_view heading) {
    out_ += "<div class=\"section\">\n<h3>";
    out_ += heading;
    out_ += "</h3>\n";
    return *this;
}

Html& Html::end_section() {
    out_ += "</div>\n";
    return *this;
}

Html& Html::note(std::string_view text) {
    out_ += "<p class=\"note\">";
    out_ += text;
    out_ += "</p>\n";
    return *this;
}

Html& Html::begin_table(std::initializer_list<std::string_view> columns) {
    out_ += "<table>\n<tr>";
    for (const auto column : columns) {
        out_ += "<th>";
        out_ += column;
        out_ += "</th>";
    }
    out_ += "</tr>\n";
    return *this;
}

Html& Html::row(std::initializer_list<Cell> cells) {
    out_ += "<tr>";
    for (const auto& cell : cells) {
        out_ += "<td";
        // Attributes are written only when set, so a plain cell carries none.
        if (!cell.css_class.empty()) {
            out_ += " class=\"";
            out_ += cell.css_class;
            out_ += '"';
        }
        // Zero means no attribute; a cell built by no_data_row for five columns gets colspan="5".
        if (cell.colspan > 0) {
            out_ += " colspan=\"";
            out_ += std::to_string(cell.colspan);
            out_ += '"';
        }
        if (!cell.style.empty()) {
            out_ += " style=\"";
            out_ += cell.style;
            out_ += '"';
        }
        out_ += '>';
        out_ += cell.text;
        out_ += "</td>";
    }
    out_ += "</tr>\n";
    return *this;
}

// The count should equal the number of table headings, otherwise the message does not span the
// full width.
Html& Html::no_data_row(std::string_view text, int columns) {
    Cell cell(text);
    cell.css_class = "no-data";
    cell.colspan = columns;
    return row({cell});
}

Html& Html::end_table() {
    out_ += "</table>\n";
    return *this;
}

Html& Html::field_rows(const Json& record, std::initializer_list<LabeledField> rows) {
    // The text from field_text lives until row returns, which is long enough because row copies
    // it.
    for (const auto& [label, key] : rows) row({label, field_text(record, key)});
    return *this;
}

Html& Html::bullet_list(std::initializer_list<std::string_view> items) {
    out_ += "<ul>\n";
    for (const auto item : items) {
        out_ += "<li>";
        out_ += item;
        out_ += "</li>\n";
    }
    out_ += "</ul>\n";
    return *this;
}

}  // namespace pexlo::engine::report
