// The HTML of a comparison and of the trend charts: the report's Changes tab and the window's page
// comparing two history entries show the same thing.
#pragma once

#include <string>
#include <vector>

#include "changes/compare.h"
#include "changes/trends.h"

namespace pexlo::changes {

// "2027-01-02 03:04 UTC" from the document's "created", or "an unknown time".
std::string scan_time_text(const Json& document);

// One section: the differences as a table (area, change, what) and what could not be compared.
std::string comparison_html(const Comparison& comparison, const Json& older, const Json& newer);

// The charts side by side; charts without data say so.
std::string trends_html(const std::vector<TrendChart>& charts);

// The Changes tab's inner HTML for a new full scan. earlier holds the earlier full scans of the same
// machine, newest first; empty for the first scan.
std::string changes_panel(const Json& current, const std::vector<const Json*>& earlier);

// A whole self-contained page comparing two stored scans (older first) with the trends of the given
// documents.
std::string comparison_page(const Json& older, const Json& newer, const std::vector<const Json*>& trend_documents);

}  // namespace pexlo::changes
