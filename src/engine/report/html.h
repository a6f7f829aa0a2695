// A small writer for the report's HTML: sections, tables and lists. Cell texts are written as they are:
// they are either fixed texts of the document or values that were escaped beforehand.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "engine/scan_data.h"
#include "probe/text.h"

namespace pexlo::engine::report {

using probe::append_escaped_html;
using probe::escape_html;

struct Cell {
    Cell(std::string_view content) : text(content) {}    // NOLINT: cells are built from texts implicitly
    Cell(const std::string& content) : text(content) {}  // NOLINT
    Cell(const char* content) : text(content) {}         // NOLINT

    std::string_view text;
    std::string_view style;      // inline style, empty for none
    std::string_view css_class;  // class attribute, empty for none
    int colspan = 0;             // 0 for none
};

inline Cell styled(std::string_view text, std::string_view style) {
    Cell cell(text);
    cell.style = style;
    return cell;
}

// One row of a two-column property table: a fixed label and the record field behind it.
using LabeledField = std::pair<std::string_view, std::string_view>;

class Html {
  public:
    Html& raw(std::string_view text);
    Html& begin_section(std::string_view heading);
    Html& end_section();
    Html& note(std::string_view text);
    Html& begin_table(std::initializer_list<std::string_view> columns);
    Html& row(std::initializer_list<Cell> cells);
    // The single row of an empty list table: one no-data cell across every column.
    Html& no_data_row(std::string_view text, int columns);
    Html& end_table();
    // One row per label, the field read from the record with the "N/A" fallback.
    Html& field_rows(const Json& record, std::initializer_list<LabeledField> rows);
    Html& bullet_list(std::initializer_list<std::string_view> items);

    std::string take() { return std::move(out_); }

  private:
    std::string out_;
};

}  // namespace pexlo::engine::report
