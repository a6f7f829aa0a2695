/*
 * Turns a scan's JSON record into one self-contained HTML page that carries the scan's data
 * document in a script element. Both public generators escape the record for the panels, build the
 * Changes panel for a full scan, and pass the results to assemble_document, which writes head, tab
 * buttons, panels, data and script in that order. The data document is written from the unescaped
 * record or taken from a given text, so the escaped copy and the raw record must not be swapped.
 * The position of the data inside the page travels back through reference parameters.
 */
#include "engine/report/report.h"

#include <array>
#include <ctime>
#include <functional>
#include <optional>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "changes/changes_html.h"
#include "changes/stored_scans.h"
#include "engine/data_document.h"
#include "engine/report/data_tabs.h"
#include "engine/report/document.h"
#include "app/constants.h"
#include "engine/report/html.h"
#include "probe/display.h"

namespace pexlo::engine {

using namespace probe;

namespace {

// Used for both the title element and the heading. It is inserted without escaping, so it must
// stay free of HTML special characters.
constexpr std::string_view REPORT_TITLE = "PEXLO - VORQUIL Report";

// The id does three jobs: panel() dispatches on it, it becomes the id of the panel's div, and it
// is passed to openTab inside a single-quoted script string. Keep it to plain characters without
// quotes or spaces.
struct Tab {
    std::string_view label;
    std::string_view id;
};

// The Changes tab is in full scan reports only: other scans are not compared.
constexpr std::array<Tab, 8> TABS = {{
    {"Advice", "advice"},
    {"Changes", "changes"},
    {"System", "system"},
    {"Network & Security", "security"},
    {"Hardware", "hardware"},
    {"Drivers", "drivers"},
    {"Software", "software"},
    {"Processes", "processes"},
}};

// Clears the active class everywhere before setting it on one panel and one button, so a single
// tab shows at a time. The text is appended as it is and never used as a format string, so its
// braces need no doubling.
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

// An id without a test here falls through to the processes tab, so a new entry in TABS needs its
// own line. "changes" does not reach this function: assemble_document takes that panel from its
// caller.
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

// The tm fields count months from 0 and years from 1900: day 14, month 2, year 125, 9:30 gives "14
// Mar 2025, 09:30AM". A negative month would stay negative after the remainder and make at()
// throw.
std::string report_date_text(const std::tm& t) {
    static constexpr std::array<std::string_view, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Hours 0 and 12 both leave remainder 0 and are shown as 12, so 00:05 becomes 12:05AM and
    // 12:05 becomes 12:05PM, while 13 becomes 01.
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    return fmt::format("{:02} {} {:04}, {:02}:{:02}{}", t.tm_mday,
                       MONTHS.at(static_cast<std::size_t>(t.tm_mon % 12)), t.tm_year + 1900, hour12, t.tm_min,
                       t.tm_hour < 12 ? "AM" : "PM");
}

// The comparison is exact and case-sensitive; any other scan type keeps the plain "System Report".
// "custom" gives "Custom Scan Report Generated on" and the date.
std::string description_line(std::string_view scan_type, std::string_view date) {
    std::string_view kind = "System Report";
    if (scan_type == "full") kind = "Full System Report";
    if (scan_type == "custom") kind = "Custom Scan Report";
    if (scan_type == "scenario") kind = "Scenario Scan Report";
    return fmt::format("{} Generated on {}", kind, date);
}

std::string changes_tab(const std::function<Json()>& document) {
    // Without any stored full scan the scan's own document is not read back.
    if (!changes::any_stored_full_scan()) return changes::changes_panel(Json::object(), {});
    const Json current = document();
    const auto earlier = changes::earlier_full_scans(current);
    // These pointers refer to documents held by `earlier`, which therefore has to stay alive and
    // unchanged until changes_panel returns.
    std::vector<const Json*> documents;
    for (const auto& scan : earlier) documents.push_back(&scan.document);
    return changes::changes_panel(current, documents);
}

std::string assemble_document(const ScanData& escaped, std::string_view description,
                              const std::function<void(std::string&)>& write_data, std::size_t data_size,
                              std::size_t& data_begin, std::size_t& data_length, const std::string* changes_panel) {
    // The panels first, so that the document is allocated once at its final size.
    std::array<std::string, TABS.size()> panels;
    // Only a reservation: a data_size that is too small costs a reallocation, not a wrong page.
    std::size_t size = 4096 + style_sheet().size() + TAB_SCRIPT.size() + data_size;
    // All three loops over TABS use this one test, so a button is never written without its panel.
    // A null changes_panel drops both.
    const auto shown = [changes_panel](const Tab& tab) { return tab.id != "changes" || changes_panel != nullptr; };
    for (std::size_t i = 0; i < TABS.size(); ++i) {
        if (!shown(TABS[i])) continue;
        panels[i] = TABS[i].id == "changes" ? *changes_panel : panel(TABS[i].id, escaped);
        size += panels[i].size() + 128;
    }

    std::string out;
    out.reserve(size);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"UTF-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n";
    // The style sheet is an argument, not part of the format string, so its braces come out
    // untouched.
    fmt::format_to(std::back_inserter(out), "<title>{}</title>\n<style>\n{}</style>\n</head>\n", REPORT_TITLE,
                   style_sheet());
    out += "<body>\n<div class=\"container\">\n";
    // The description is inserted unescaped; a caller must pass text that is already fit for HTML.
    fmt::format_to(std::back_inserter(out),
                   "<div class=\"header\">\n<h1>{}</h1>\n<p>{}</p>\n<p class=\"program\">{}</p>\n</div>\n", REPORT_TITLE,
                   description, app::APP_NAME_AND_VERSION);

    out += "<div class=\"tabs\">\n";
    for (const auto& tab : TABS) {
        if (!shown(tab)) continue;
        // Advice is marked active in the markup itself, here and on its panel below, so the page
        // shows a tab before any click. Both places must name the same id.
        fmt::format_to(std::back_inserter(out),
                       "<button class=\"tab-button{}\" onclick=\"openTab(event, '{}')\">{}</button>\n",
                       tab.id == "advice" ? " active" : "", tab.id, tab.label);
    }
    out += "</div>\n";

    for (std::size_t i = 0; i < TABS.size(); ++i) {
        if (!shown(TABS[i])) continue;
        fmt::format_to(std::back_inserter(out), "<div id=\"{}\" class=\"tab-content{}\">\n", TABS[i].id,
                       TABS[i].id == "advice" ? " active" : "");
        out += panels[i];
        out += "</div>\n";
        // Drops the panel's text once it is in the page, so that the panels and the growing page
        // are not all held until the end.
        panels[i] = std::string();
    }

    // npos means that no data element was written; EngineReport::data_document() then falls back
    // on its own `data` text.
    data_begin = std::string::npos;
    data_length = 0;
    if (write_data) {
        fmt::format_to(std::back_inserter(out), "<script type=\"application/json\" id=\"{}\">", DATA_SCRIPT_ID);
        // Taken after the opening tag, with the length measured before the closing one, so the
        // range covers just the document: from 50000 to 62000 gives length 12000. Offsets stay
        // valid if the string reallocates while write_data runs, provided write_data only appends.
        data_begin = out.size();
        write_data(out);
        data_length = out.size() - data_begin;
        out += "</script>\n";
    }
    out += TAB_SCRIPT;
    out += "</div>\n</body>\n</html>\n";
    return out;
}

std::string assemble_document(const ScanData& escaped, std::string_view description,
                              std::string_view data_document, const std::string* changes_panel) {
    // This overload's callers have no use for the position, but the other one needs somewhere to
    // store it.
    std::size_t begin = 0, length = 0;
    std::function<void(std::string&)> write_data;
    // With an empty text the function object stays empty, and the other overload then writes no
    // script element at all.
    if (!data_document.empty()) {
        write_data = [data_document](std::string& out) {
            // The writers' text is script-safe already; a text from elsewhere is made so, as only a "<"
            // could end the element early.
            if (data_document.find('<') == std::string_view::npos) {
                out += data_document;
            } else {
                append_script_safe_json(out, data_document);
            }
        };
    }
    return assemble_document(escaped, description, write_data, data_document.size(), begin, length, changes_panel);
}

}  // namespace report

EngineReport generate_engine_report(const ScanData& data, std::string_view scan_type,
                                    const std::vector<std::string>* selected_components, std::string_view data_title) {
    // The drivers and software are most of a large scan: each record's document entry is written right
    // after the record is escaped, while it is still in the cache, instead of in a second walk.
    ScanData escaped = Json::object();
    std::string drivers, software;
    // Entries are appended straight to the underlying container, which keeps the sections in
    // source order and relies on their keys being unique.
    auto& sections = escaped.get_ref<Json::object_t&>();
    sections.reserve(data.size());
    for (const auto& [key, section] : data.items()) {
        const bool is_drivers = key == "drivers", is_software = key == "software";
        // A drivers or software section that is not a list is escaped whole like the others, and
        // its text stays empty, so it is not passed on as a written list.
        if ((!is_drivers && !is_software) || !section.is_array()) {
            sections.emplace_back(key, escape_for_html(section));
            continue;
        }
        std::string& list = is_drivers ? drivers : software;
        // An estimate per record, to limit regrowth: 250 records reserve 24002 bytes.
        list.reserve(96 * section.size() + 2);
        Json records = Json::array();
        records.get_ref<Json::array_t&>().reserve(section.size());
        for (const auto& record : section) {
            // The escaped copy goes to the panels, while the entry below is made from the raw
            // record, so that HTML entities do not end up in the JSON data.
            records.push_back(escape_for_html(record));
            if (is_drivers) {
                append_driver_entry(list, record);
            } else {
                append_software_entry(list, record);
            }
        }
        finish_inventory_list(list);
        sections.emplace_back(key, std::move(records));
    }
    // Holds pointers to the two local strings, which must not change or go away while write_data
    // may still run.
    WrittenLists written;
    if (!drivers.empty()) written.drivers = &drivers;
    if (!software.empty()) written.software = &software;

    // May run twice for a full scan, once for the comparison and once into the page, so it must
    // leave everything it captures intact.
    const auto write_data = [&](std::string& out) {
        append_engine_document(out, data, scan_type, data_title, selected_components, written);
    };
    std::optional<std::string> changes;
    if (scan_type == "full") {
        // The page takes the document as it is written; the comparison reads its own copy.
        changes = report::changes_tab([&write_data] {
            std::string text;
            write_data(text);
            // With exceptions off, a failed parse gives a discarded value, which is no object; the
            // comparison then works on an empty one.
            Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
            return document.is_object() ? document : Json::object();
        });
    }
    EngineReport report;
    const std::string date = report::report_date_text(fmt::localtime(std::time(nullptr)));
    // The call fills data_begin and data_size while it builds the page. They index into html, so
    // html must not be edited afterwards.
    report.html = report::assemble_document(escaped, report::description_line(scan_type, date), write_data,
                                            drivers.size() + software.size() + 4096, report.data_begin,
                                            report.data_size, changes ? &*changes : nullptr);
    return report;
}

std::string generate_html_report(const ScanData& data, std::string_view scan_type,
                                 const std::vector<std::string>* selected_components,
                                 std::string_view data_document) {
    if (data_document.empty()) return generate_engine_report(data, scan_type, selected_components).html;
    std::optional<std::string> changes;
    if (scan_type == "full") {
        // Parses the same text that gets embedded, so the comparison and the page's data agree.
        // Text that is no JSON object counts as an empty one.
        changes = report::changes_tab([data_document] {
            Json document = Json::parse(data_document, nullptr, /*allow_exceptions=*/false);
            return document.is_object() ? document : Json::object();
        });
    }
    const ScanData escaped = escape_for_html(data);
    const std::string date = report::report_date_text(fmt::localtime(std::time(nullptr)));
    return report::assemble_document(escaped, report::description_line(scan_type, date), data_document,
                                     changes ? &*changes : nullptr);
}

// Walks the value recursively and returns a new tree of the same shape and order. Keys are copied
// unescaped, so lookups by name still work, but a key must not be printed as HTML directly. For a
// record with name "A<B" and size 3, only the name changes.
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
        // Binary data is turned into display text first, so it comes back as a string.
        case Json::value_t::binary:
            return report::escape_html(display_text(value));
        default:
            return value;  // null, booleans and numbers stay as they are
    }
}

}  // namespace pexlo::engine
