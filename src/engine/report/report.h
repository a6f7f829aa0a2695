// The engine's self-contained, tabbed HTML report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_data.h"

namespace pexlo::engine {

// The whole document; every report has all tabs, whatever components were selected.
// The scan data document is embedded as <script type="application/json" id="pexlo-data">: the given
// text (as write_scan_document wrote it), or, when none is given, the document of `data`.
std::string generate_html_report(const ScanData& data, std::string_view scan_type = "full",
                                 const std::vector<std::string>* selected_components = nullptr,
                                 std::string_view data_document = {});

// The report and the scan data document it embeds, made in one pass over the collected records. The
// document is written once, into the page; data_document() is that part of it (or `data`, for a report
// made elsewhere, such as a test's).
struct EngineReport {
    std::string html;
    std::string data;
    std::size_t data_begin = std::string::npos;
    std::size_t data_size = 0;

    std::string_view data_document() const {
        return data_begin == std::string::npos ? std::string_view(data) : std::string_view(html).substr(data_begin, data_size);
    }
};
EngineReport generate_engine_report(const ScanData& data, std::string_view scan_type = "full",
                                    const std::vector<std::string>* selected_components = nullptr,
                                    std::string_view data_title = {});

// The id of the embedded scan data document's script element.
inline constexpr std::string_view DATA_SCRIPT_ID = "pexlo-data";

// An escaped copy of any ScanData value: texts HTML-escaped, numbers, booleans and null unchanged.
Json escape_for_html(const Json& value);

}  // namespace pexlo::engine
