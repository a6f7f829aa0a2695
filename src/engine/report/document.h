// Pieces of the report document below generate_html_report, exposed for tests.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

#include "engine/scan_data.h"

namespace pexlo::engine::report {

// The complete style sheet of the page.
std::string_view style_sheet();

// "14 Mar 2025, 09:30AM": English month names and a 12-hour clock, whatever the locale.
std::string report_date_text(const std::tm& local_time);

// "Full System Report Generated on {date}" and its variants by scan type.
std::string description_line(std::string_view scan_type, std::string_view date);

// The document around already built panels, with the given description line and, when given, the scan
// data document's text (made script-safe here) in its script element. The Changes tab is there when its
// panel is given.
std::string assemble_document(const ScanData& escaped, std::string_view description,
                              std::string_view data_document = {}, const std::string* changes_panel = nullptr);

// The same with the data document written by `write_data` straight into the page (script-safe text,
// about `data_size` bytes); where it landed goes to data_begin and data_size.
std::string assemble_document(const ScanData& escaped, std::string_view description,
                              const std::function<void(std::string&)>& write_data, std::size_t data_size,
                              std::size_t& data_begin, std::size_t& data_length,
                              const std::string* changes_panel = nullptr);

// Inner HTML of the Changes panel of a full scan: the comparison with the previous full scan of the same
// machine that the history holds data of, and the trends of the stored scans. The scan's document is
// asked for only when the history holds a full scan with data.
std::string changes_tab(const std::function<Json()>& document);

// Inner HTML of the Advice panel from an escaped AdviceSet; missing lists count as empty.
std::string advice_tab(const Json& escaped_advice);

}  // namespace pexlo::engine::report
