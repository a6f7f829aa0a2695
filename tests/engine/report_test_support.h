// Reading pieces of a generated report in tests.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::testing_support {

// The inner HTML of the panel with the given id.
inline std::string panel_html(const std::string& document, std::string_view id) {
    const std::string open = "<div id=\"" + std::string(id) + "\" class=\"tab-content";
    const auto start = document.find(open);
    if (start == std::string::npos) return {};
    const auto body = document.find('>', start) + 1;
    auto end = document.find("<div id=\"", body);
    if (end == std::string::npos) end = document.find("<script>", body);
    return document.substr(body, end - body);
}

inline int count_of(std::string_view text, std::string_view part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace pexlo::testing_support
