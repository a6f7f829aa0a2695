#include "engine/report/report.h"

#include <array>
#include <ctime>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "engine/report/data_tabs.h"
#include "engine/report/document.h"
#include "app/constants.h"
#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine {

using namespace probe;

namespace {

constexpr std::string_view REPORT_TITLE = "PEXLO - VORQUIL Report";

struct Tab {
    std::string_view label;
    std::string_view id;
};

constexpr std::array<Tab, 7> TABS = {{
    {"Advice", "advice"},
    {"System", "system"},
    {"Network & Security", "security"},
    {"Hardware", "hardware"},
    {"Drivers", "drivers"},
    {"Software", "software"},
    {"Processes", "processes"},
}};

constexpr std::string_view TAB_SCRIPT = R"(<script>
function openTab(evt, tabName) {
    var contents = document.getElementsByClassName("tab-content");
    for (var i = 0; i < contents.length; i++) {
        contents[i].classList.remove("active");
    }
    var buttons = document.getElementsByClassName("tab-button");
    for (var j = 0; j < buttons.length; j++) {
        buttons[j].classList.remove("active");
    }
    document.getElementById(tabName).classList.add("active");
    evt.currentTarget.classList.add("active");
}
</script>
)";

std::string panel(std::string_view id, const ScanData& escaped) {
    using namespace report;
    if (id == "advice") return advice_tab(map_field(escaped, "advice"));
    if (id == "system") return system_tab(escaped);
    if (id == "security") return security_tab(escaped);
    if (id == "hardware") return hardware_tab(escaped);
    if (id == "drivers") return drivers_tab(escaped);
    if (id == "software") return software_tab(escaped);
    return processes_tab(escaped);
}

}  // namespace

namespace report {

std::string report_date_text(const std::tm& t) {
    static constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return fmt::format("{:02} {} {:04}, {:02}:{:02}{}", t.tm_mday,
                       MONTHS.at(static_cast<std::size_t>(t.tm_mon % 12)), t.tm_year + 1900, hour12, t.tm_min,
                       t.tm_hour < 12 ? "AM" : "PM");
}

std::string description_line(std::string_view scan_type, std::string_view date) {
    std::string_view kind = "System Report";
    if (scan_type == "full") kind = "Full System Report";
    if (scan_type == "custom") kind = "Custom Scan Report";
    if (scan_type == "scenario") kind = "Scenario Scan Report";
    return fmt::format("{} Generated on {}", kind, date);
}

std::string assemble_document(const ScanData& escaped, std::string_view description) {
    // The panels first, so that the document is allocated once at its final size.
    std::array<std::string, TABS.size()> panels;
    std::size_t size = 4096 + style_sheet().size() + TAB_SCRIPT.size();
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        panels[i] = panel(TABS[i].id, escaped);
        size += panels[i].size() + 128;
    }

    std::string out;
    out.reserve(size);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
    fmt::format_to(std::back_inserter(out), "<title>{}</title>\n<style>\n{}</style>\n</head>\n", REPORT_TITLE,
                   style_sheet());
    out += "<body>\n<div class=\"container\">\n";
    fmt::format_to(std::back_inserter(out),
                   "<div class=\"header\">\n<h1>{}</h1>\n<p>{}</p>\n<p class=\"program\">{}</p>\n</div>\n", REPORT_TITLE,
                   description, app::APP_NAME_AND_VERSION);

    out += "<div class=\"tabs\">\n";
    for (const auto& tab : TABS) {
        fmt::format_to(std::back_inserter(out),
                       "<button class=\"tab-button{}\" onclick=\"openTab(event, '{}')\">{}</button>\n",
                       tab.id == "advice" ? " active" : "", tab.id, tab.label);
    }
    out += "</div>\n";

    for (std::size_t i = 0; i < TABS.size(); ++i) {
        fmt::format_to(std::back_inserter(out), "<div id=\"{}\" class=\"tab-content{}\">\n", TABS[i].id,
                       TABS[i].id == "advice" ? " active" : "");
        out += panels[i];
        out += "</div>\n";
        panels[i] = std::string();
    }

    out += TAB_SCRIPT;
    out += "</div>\n</body>\n</html>\n";
    return out;
}

}  // namespace report

std::string generate_html_report(const ScanData& data, std::string_view scan_type,
                                 const std::vector<std::string>* /*selected_components*/) {
    const ScanData escaped = escape_for_html(data);
    const std::string date = report::report_date_text(fmt::localtime(std::time(nullptr)));
    return report::assemble_document(escaped, report::description_line(scan_type, date));
}

Json escape_for_html(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object: {
            Json out = Json::object();
            // The keys of the source are unique, so entries are appended without the lookup of operator[].
            auto& entries = out.get_ref<Json::object_t&>();
            entries.reserve(value.size());
            for (const auto& [key, element] : value.items())
                entries.emplace_back(key, escape_for_html(element));
            return out;
        }
        case Json::value_t::array: {
            Json out = Json::array();
            out.get_ref<Json::array_t&>().reserve(value.size());
            for (const auto& element : value) out.push_back(escape_for_html(element));
            return out;
        }
        case Json::value_t::string:
            return report::escape_html(value.get_ref<const std::string&>());
        case Json::value_t::binary:
            return report::escape_html(display_text(value));
        default:
            return value;  // null, booleans and numbers stay as they are
    }
}

}  // namespace pexlo::engine
