/*
 * Converts a ScanDocument to JSON and back, and escapes JSON text so that it can stand inside a
 * script. Writing goes from to_json through a dump to script_safe_json; append_json_value instead
 * writes a Json value compactly and escapes as it goes. Reading goes through read_scan_document,
 * which refuses a non-object or an unknown kind and lets other gaps become empty or absent fields.
 * The writing and reading functions each spell out the key names, so a renamed key has to change
 * on both sides. Check ids and collected values are prepared by separate helpers, and no state is
 * kept between calls.
 */
#include "probe/scan_document.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <chrono>
#include <set>
#include <utility>

#include "app/constants.h"
#include "probe/text.h"

namespace pexlo::probe {

namespace scan_document_parts {

// Searched in both directions, by kind_name and kind_from_name, and the first match wins, so kinds
// and names must each stay unique. Renaming an entry makes read_scan_document refuse documents
// written with the old name.
constexpr std::array<std::pair<DocumentKind, std::string_view>, 3> KINDS = {{
    {DocumentKind::FullScan, "full_scan"},
    {DocumentKind::Component, "component"},
    {DocumentKind::Scenario, "scenario"},
}};

// Used both ways like KINDS, but an outcome name not found here does not fail the reading: the
// check becomes NotChecked.
constexpr std::array<std::pair<CheckOutcome, std::string_view>, 4> OUTCOMES = {{
    {CheckOutcome::Ok, "ok"},
    {CheckOutcome::Warning, "warning"},
    {CheckOutcome::Error, "error"},
    {CheckOutcome::NotChecked, "not_checked"},
}};

// The units the collectors write after a number, longest first where one is the end of another.
constexpr std::array<std::string_view, 22> UNITS = {"%",   "GB",  "MB",  "KB",  "TB",   "B",    "GHz", "MHz",
                                                    "°C",  "mWh", "Wh",  "mW",  "W",    "RPM",  "ms",  "Mbps",
                                                    "Gbps", "dBm", "V",   "mV",  "days", "hours"};

// An absent text becomes null rather than a left-out key, so the keys of a written record do not
// depend on what was collected.
Json text_json(const OptionalText& text) {
    return text ? Json(*text) : Json(nullptr);
}

// Keeps an unknown number (null) apart from a measured 0.
template <typename T>
Json number_json(const std::optional<T>& number) {
    return number ? Json(*number) : Json(nullptr);
}

// A text that is a plain decimal number ("12", "-3.5"), as a JSON number; integers stay integers.
std::optional<Json> plain_number(std::string_view text) {
    // Strict on purpose of its callers' data: a text that does not fit exactly gives nullopt, and
    // collected_value then leaves it as text. Surrounding white space is not accepted, so the
    // caller trims first.
    if (text.empty()) return std::nullopt;
    std::size_t i = text[0] == '-' ? 1 : 0;
    std::size_t digits = 0;
    bool fraction = false;
    // The sign is already skipped, so a second "-" fails here. A point counts once and after at
    // least one digit: "1.2.3" and ".5" both give nullopt.
    for (; i < text.size(); ++i) {
        if (is_ascii_digit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !fraction && digits > 0) {
            fraction = true;
        } else {
            return std::nullopt;
        }
    }
    // Catches what the loop lets through: "-" has no digit, and "5." ends in its point.
    if (digits == 0 || text.back() == '.') return std::nullopt;
    // A leading zero is kept as text: "007" is an identifier, not a seven.
    const std::string_view unsigned_part = text[0] == '-' ? text.substr(1) : text;
    // "0", "-0" and "0.5" pass, because the zero stands alone or before the point; "-07" and
    // "00.5" do not.
    if (unsigned_part.size() > 1 && unsigned_part[0] == '0' && unsigned_part[1] != '.') return std::nullopt;
    if (!fraction) {
        long long whole = 0;
        // Whole numbers beyond long long, from 9223372036854775808 upwards, report an out-of-range
        // error and give nullopt, so they stay text instead of being rounded through a double.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (ec == std::errc() && end == text.data() + text.size()) return Json(whole);
        return std::nullopt;
    }
    double value = 0;
    // from_chars does not depend on the locale, so "3.5" reads the same where the system writes a
    // decimal comma.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && end == text.data() + text.size()) return Json(value);
    return std::nullopt;
}

// Strict read: a number or boolean under the key gives nullopt and is not turned into text. An
// empty string is still a present text. The object test comes first, so callers may pass list
// elements of any type.
OptionalText field_text(const Json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// For fields that are plain strings in the document; a missing key and an empty text can't be told
// apart afterwards.
std::string text_or_empty(const Json& record, std::string_view key) {
    return field_text(record, key).value_or("");
}

// Returns nullopt for a missing key, a non-number or a record that is no object. Numbers written
// as text, such as "12", are not converted.
template <typename T>
std::optional<T> field_number(const Json& record, std::string_view key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    if constexpr (std::is_same_v<T, std::uint64_t>) {
        // A float or a negative number would convert to a wrong byte count: -1 would become
        // 18446744073709551615. Signed storage alone is no reason to refuse, since a Json made
        // from an int holds even a positive value as signed.
        if (it->is_number_float() || (it->is_number_integer() && !it->is_number_unsigned() && it->get<long long>() < 0))
            return std::nullopt;
    }
    return it->get<T>();
}

// A list field as records read by `read_one`; nullopt when it is missing or no list.
template <typename T, typename Read>
std::optional<std::vector<T>> read_list(const Json& record, std::string_view key, Read read_one) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(it->size());
    // Elements are not filtered. One that is no object still yields a record, with its fields
    // absent, so the list keeps its length and order; read_one therefore has to cope with any
    // element type.
    for (const auto& element : *it) out.push_back(read_one(element));
    return out;
}

// Counterpart of read_list: nullopt is written as null and an empty list as [], so "not collected"
// and "collected, none found" stay distinct after a round trip.
template <typename T, typename Write>
Json write_list(const std::optional<std::vector<T>>& list, Write write_one) {
    if (!list) return nullptr;
    Json out = Json::array();
    for (const auto& element : *list) out.push_back(write_one(element));
    return out;
}

// The order of assignments and of the keys in each record is the order in the output, because Json
// keeps insertion order. read_inventory looks up the same key names.
Json inventory_json(const DocumentInventory& inventory) {
    Json out = Json::object();
    out["devices"] = write_list(inventory.devices, [](const InventoryDevice& d) {
        return Json{{"name", text_json(d.name)},
                    {"id", text_json(d.id)},
                    {"class", text_json(d.device_class)},
                    {"status", text_json(d.status)}};
    });
    out["drivers"] = write_list(inventory.drivers, [](const InventoryDriver& d) {
        return Json{{"name", text_json(d.name)}, {"version", text_json(d.version)}, {"provider", text_json(d.provider)}};
    });
    out["software"] = write_list(inventory.software, [](const InventorySoftware& s) {
        return Json{{"name", text_json(s.name)}, {"version", text_json(s.version)}, {"publisher", text_json(s.publisher)}};
    });
    out["startup_programs"] = write_list(inventory.startup_programs, [](const InventoryStartupProgram& s) {
        return Json{{"name", text_json(s.name)}, {"command", text_json(s.command)}, {"location", text_json(s.location)}};
    });
    out["problem_devices"] = write_list(inventory.problem_devices, [](const InventoryProblemDevice& d) {
        return Json{{"name", text_json(d.name)}, {"id", text_json(d.id)}, {"problem", text_json(d.problem)}};
    });
    out["disks"] = write_list(inventory.disks, [](const InventoryDisk& d) {
        return Json{{"name", text_json(d.name)},
                    {"model", text_json(d.model)},
                    {"health", text_json(d.health)},
                    {"size_bytes", number_json(d.size_bytes)},
                    {"free_bytes", number_json(d.free_bytes)}};
    });
    // The section is null without a battery record; with one, single unknown figures are null
    // inside the object.
    if (inventory.battery) {
        const auto& b = *inventory.battery;
        out["battery"] = Json{{"design_capacity_mwh", number_json(b.design_capacity_mwh)},
                              {"full_capacity_mwh", number_json(b.full_capacity_mwh)},
                              {"wear_percent", number_json(b.wear_percent)}};
    } else {
        out["battery"] = nullptr;
    }
    out["critical_events"] = write_list(inventory.critical_events, [](const InventoryCriticalEvent& e) {
        return Json{{"time", text_json(e.time)},
                    {"source", text_json(e.source)},
                    {"event_id", number_json(e.event_id)},
                    {"message", text_json(e.message)}};
    });
    return out;
}

// Expects an object, which read_scan_document checks before the call. The records are filled by
// position, so the order of the field reads has to follow the members of each record type; two
// swapped texts would still compile.
DocumentInventory read_inventory(const Json& in) {
    DocumentInventory inventory;
    inventory.devices = read_list<InventoryDevice>(in, "devices", [](const Json& r) {
        return InventoryDevice{field_text(r, "name"), field_text(r, "id"), field_text(r, "class"), field_text(r, "status")};
    });
    inventory.drivers = read_list<InventoryDriver>(in, "drivers", [](const Json& r) {
        return InventoryDriver{field_text(r, "name"), field_text(r, "version"), field_text(r, "provider")};
    });
    inventory.software = read_list<InventorySoftware>(in, "software", [](const Json& r) {
        return InventorySoftware{field_text(r, "name"), field_text(r, "version"), field_text(r, "publisher")};
    });
    inventory.startup_programs = read_list<InventoryStartupProgram>(in, "startup_programs", [](const Json& r) {
        return InventoryStartupProgram{field_text(r, "name"), field_text(r, "command"), field_text(r, "location")};
    });
    inventory.problem_devices = read_list<InventoryProblemDevice>(in, "problem_devices", [](const Json& r) {
        return InventoryProblemDevice{field_text(r, "name"), field_text(r, "id"), field_text(r, "problem")};
    });
    inventory.disks = read_list<InventoryDisk>(in, "disks", [](const Json& r) {
        return InventoryDisk{field_text(r, "name"), field_text(r, "model"), field_text(r, "health"),
                             field_number<std::uint64_t>(r, "size_bytes"), field_number<std::uint64_t>(r, "free_bytes")};
    });
    // A null or otherwise malformed battery leaves the member absent, matching the null that
    // inventory_json writes for none.
    if (const auto it = in.find("battery"); it != in.end() && it->is_object()) {
        inventory.battery = InventoryBattery{field_number<double>(*it, "design_capacity_mwh"),
                                             field_number<double>(*it, "full_capacity_mwh"),
                                             field_number<double>(*it, "wear_percent")};
    }
    inventory.critical_events = read_list<InventoryCriticalEvent>(in, "critical_events", [](const Json& r) {
        return InventoryCriticalEvent{field_text(r, "time"), field_text(r, "source"), field_number<long long>(r, "event_id"),
                                      field_text(r, "message")};
    });
    return inventory;
}

// The length of the valid UTF-8 sequence at the start of the bytes, 0 when there is none there.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t n) {
    // Reads the first byte unchecked, so n must be at least 1. ASCII bytes also end in 0;
    // append_json_string asks only about bytes from 0x80 up.
    const unsigned char c = p[0];
    // The bounds test comes before the read, so a sequence cut off at the end of the text counts
    // as invalid and nothing past it is read.
    const auto continuation = [&](std::size_t i) { return i < n && (p[i] & 0xC0) == 0x80; };
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF) return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!continuation(1) || !continuation(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
        if (c == 0xED && p[1] > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
        // Below 0x90 the sequence would be an overlong form of a character that fits in three
        // bytes; the next test refuses code points above U+10FFFF.
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}

void append_unicode_escape(std::string& out, unsigned code) {
    static constexpr std::string_view HEX = "0123456789abcdef";
    const char escape[6] = {'\\', 'u', HEX[(code >> 12) & 0xF], HEX[(code >> 8) & 0xF], HEX[(code >> 4) & 0xF], HEX[code & 0xF]};
    out.append(escape, sizeof escape);
}

}  // namespace scan_document_parts

using namespace scan_document_parts;

// A value outside the table falls back to "full_scan", so the written kind is one that
// kind_from_name accepts.
std::string_view kind_name(DocumentKind kind) {
    for (const auto& [k, name] : KINDS)
        if (k == kind) return name;
    return "full_scan";
}

// Exact, case-sensitive match; the empty text of a missing kind gives nullopt as well.
std::optional<DocumentKind> kind_from_name(std::string_view name) {
    for (const auto& [k, n] : KINDS)
        if (n == name) return k;
    return std::nullopt;
}

std::string_view outcome_name(CheckOutcome outcome) {
    for (const auto& [o, name] : OUTCOMES)
        if (o == outcome) return name;
    return "not_checked";
}

std::optional<CheckOutcome> outcome_from_name(std::string_view name) {
    for (const auto& [o, n] : OUTCOMES)
        if (n == name) return o;
    return std::nullopt;
}

// Lowers ASCII letters, keeps digits and turns each run of other bytes between them into one "_".
// "CPU Temp. (max)" becomes "cpu_temp_max". Bytes of non-ASCII letters count as gaps too.
std::string check_id(std::string_view title) {
    std::string id;
    bool gap = false;
    for (const char c : title) {
        if (is_ascii_digit(c) || is_ascii_letter(c)) {
            // The "_" is written when the next letter or digit arrives, not when the gap starts,
            // so an id neither begins nor ends with one.
            if (gap && !id.empty()) id += '_';
            gap = false;
            id += lower_char(c);
        } else {
            gap = true;
        }
    }
    // A title without ASCII letters or digits would give an empty id; several such titles all
    // become "check" and need make_check_ids_unique to tell them apart.
    return id.empty() ? std::string("check") : id;
}

// The first check with an id keeps it and later ones get the lowest free suffix from _2 on. Since
// the result depends on the order of the list, the same checks in another order can get other ids.
void make_check_ids_unique(std::vector<DocumentCheck>& checks) {
    std::set<std::string> taken;
    for (auto& check : checks) {
        if (taken.insert(check.id).second) continue;
        for (int n = 2;; ++n) {
            // Candidates are tested against the ids taken so far, including generated ones: "a",
            // "a", "a_2" become "a", "a_2", "a_2_2".
            auto candidate = check.id + "_" + std::to_string(n);
            if (taken.insert(candidate).second) {
                check.id = std::move(candidate);
                break;
            }
        }
    }
}

std::string utc_timestamp_now() {
    // Cut to whole seconds because %S would otherwise print the clock's fraction as well, giving a
    // longer timestamp.
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", now);
}

// Trimming serves only the test: " N/A " and blank text become null, while other text is returned
// with its white space intact. "n/a" in lower case is kept.
Json text_or_null(std::string_view text) {
    const auto trimmed = trim_view(text);
    if (trimmed.empty() || trimmed == "N/A") return nullptr;
    return std::string(text);
}

OptionalText optional_text(const Json& value) {
    if (value.is_string()) {
        const Json text = text_or_null(value.get_ref<const std::string&>());
        if (text.is_null()) return std::nullopt;
        return text.get<std::string>();
    }
    // Numbers and booleans take their JSON spelling, so true reads "true" here and not "True".
    // Null, lists and maps give nullopt.
    if (value.is_number() || value.is_boolean()) return value.dump();
    return std::nullopt;
}

// Splits a collected text such as "16 GB" into the number 16 and the unit "GB". Numbers and
// booleans pass through without a unit; null, lists and maps leave the value null.
DocumentValue collected_value(std::string section, std::string name, const Json& collected) {
    DocumentValue out{std::move(section), std::move(name), nullptr, std::nullopt};
    if (collected.is_number() || collected.is_boolean()) {
        out.value = collected;
        return out;
    }
    if (!collected.is_string()) return out;
    const std::string& text = collected.get_ref<const std::string&>();
    // Set before the unit search, so text that matches no unit stays as it was collected. That
    // includes a bare "12", which remains text because only a number followed by a unit is
    // converted.
    out.value = text_or_null(text);
    if (out.value.is_null()) return out;
    const auto trimmed = trim_view(text);
    for (const auto unit : UNITS) {
        // The size test refuses a text that is nothing but a unit, and it also makes the look at
        // the character before "B" further down valid.
        if (trimmed.size() <= unit.size() || !trimmed.ends_with(unit)) continue;
        const auto number = plain_number(trim_view(trimmed.substr(0, trimmed.size() - unit.size())));
        // A matching ending alone decides nothing; the search goes on with the next unit. "5 mV"
        // first meets "V", where "5 m" is no number, and then "mV", where "5" is.
        if (!number) continue;
        // "5 B" but never "5B" as bytes: a bare letter after digits is more often part of a name.
        if (unit == "B" && trimmed[trimmed.size() - 2] != ' ') continue;
        out.value = *number;
        out.unit = std::string(unit);
        return out;
    }
    return out;
}

// Builds the document as a Json tree, without escaping or UTF-8 repair; write_scan_document does
// both when it makes the text.
Json to_json(const ScanDocument& document) {
    Json out = Json::object();
    out["schema_version"] = SCAN_DOCUMENT_VERSION;
    out["kind"] = kind_name(document.kind);
    // An empty product_version means the running program's own version; a document that was read
    // with a version keeps that one when written again.
    out["product"] = Json{{"name", app::APP_NAME},
                          {"version", document.product_version.empty() ? std::string(app::APP_VERSION)
                                                                        : document.product_version}};
    out["created"] = document.created;
    out["title"] = document.title;
    const auto& m = document.machine;
    out["machine"] = Json{{"system", m.system},
                          {"computer_name", text_json(m.computer_name)},
                          {"manufacturer", text_json(m.manufacturer)},
                          {"model", text_json(m.model)},
                          {"serial_number", text_json(m.serial_number)},
                          {"operating_system", text_json(m.operating_system)}};
    Json values = Json::array();
    values.get_ref<Json::array_t&>().reserve(document.values.size());
    for (const auto& v : document.values) {
        values.push_back(Json{{"section", v.section}, {"name", v.name}, {"value", v.value}, {"unit", text_json(v.unit)}});
    }
    out["values"] = std::move(values);
    out["inventory"] = document.inventory ? inventory_json(*document.inventory) : Json(nullptr);
    Json checks = Json::array();
    for (const auto& c : document.checks) {
        checks.push_back(Json{{"id", c.id},
                              {"title", c.title},
                              {"outcome", outcome_name(c.outcome)},
                              {"reason", text_json(c.reason)},
                              {"texts", c.texts}});
    }
    out["checks"] = std::move(checks);
    Json advice = Json::array();
    for (const auto& a : document.advice) {
        advice.push_back(Json{{"title", a.title}, {"text", a.text}, {"severity", a.severity}});
    }
    out["advice"] = std::move(advice);
    return out;
}

// The two steps depend on their order: the dump yields valid JSON, which script_safe_json
// requires. Non-ASCII characters are left as UTF-8, since the third dump argument turns ASCII-only
// output off.
std::string write_scan_document(const ScanDocument& document) {
    // Invalid UTF-8 from a device's name is replaced rather than failing the whole document.
    return script_safe_json(to_json(document).dump(2, ' ', false, Json::error_handler_t::replace)) + "\n";
}

void append_json_string(std::string& out, std::string_view text) {
    // Built at compile time. It marks the bytes that need a closer look: control characters,
    // quote, backslash, markup characters, DEL and each byte from 0x80 up. Other bytes pass with a
    // single lookup.
    static constexpr auto SPECIAL = [] {
        std::array<bool, 256> special{};
        for (int c = 0; c < 0x20; ++c) special[static_cast<std::size_t>(c)] = true;
        for (const unsigned char c : {'"', '\\', '<', '>', '&', '\x7f'}) special[c] = true;
        for (int c = 0x80; c < 0x100; ++c) special[static_cast<std::size_t>(c)] = true;
        return special;
    }();
    out += '"';
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t run = 0;  // start of the bytes not yet copied
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = bytes[i];
        if (!SPECIAL[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const std::size_t length = utf8_sequence_length(bytes + i, n - i);
            // U+2028 and U+2029 end a line in a script; every other valid sequence is copied as it is.
            if (length == 3 && c == 0xE2 && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xA8 || bytes[i + 2] == 0xA9)) {
                out.append(text, run, i - run);
                append_unicode_escape(out, bytes[i + 2] == 0xA8 ? 0x2028U : 0x2029U);
                i += 3;
                run = i;
            } else if (length > 0) {
                // run stays where it is, so the valid sequence is copied along with its neighbours
                // at the next flush.
                i += length;
            } else {
                out.append(text, run, i - run);
                // U+FFFD in UTF-8. One is written for each invalid byte, and the scan resumes at
                // the very next byte, so a valid character after a broken sequence survives.
                out += "\xEF\xBF\xBD";
                run = ++i;
            }
            continue;
        }
        out.append(text, run, i - run);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Takes the remaining control characters, DEL, '<', '>' and '&', which have no short
            // escape in this switch.
            default: append_unicode_escape(out, c); break;
        }
        run = ++i;
    }
    out.append(text, run, n - run);
    out += '"';
}

// Writes compact JSON in one pass, with no second run through script_safe_json, because keys and
// texts go through append_json_string. It calls itself for nested values, so stack use grows with
// their depth.
void append_json_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::string: append_json_string(out, value.get_ref<const std::string&>()); return;
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) out += ',';
                first = false;
                append_json_string(out, key);
                out += ':';
                append_json_value(out, element);
            }
            out += '}';
            return;
        }
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                append_json_value(out, element);
            }
            out += ']';
            return;
        }
        // dump() would write <discarded> here, which is not JSON.
        case Json::value_t::discarded: out += "null"; return;
        // Strings never get here, so dump() can't throw over invalid UTF-8 in them; numbers,
        // booleans and null take their usual form.
        default: out += value.dump(); return;
    }
}

std::string script_safe_json(std::string_view json_text) {
    std::string out;
    // The extra 1/32 is only an estimate for the escapes. A markup character grows from one byte
    // to six, and text with many of them simply makes the string grow again.
    out.reserve(json_text.size() + json_text.size() / 32);
    append_script_safe_json(out, json_text);
    return out;
}

void append_script_safe_json(std::string& out, std::string_view json_text) {
    // Runs of harmless bytes are copied whole: the document is megabytes for a large inventory.
    std::size_t start = 0;
    for (std::size_t i = 0; i < json_text.size(); ++i) {
        const char c = json_text[i];
        const bool markup = c == '<' || c == '>' || c == '&';
        // The length test keeps both look-aheads inside the text when 0xE2 is one of its last two
        // bytes.
        const bool separator = c == '\xE2' && i + 2 < json_text.size() && json_text[i + 1] == '\x80' &&
                               (json_text[i + 2] == '\xA8' || json_text[i + 2] == '\xA9');
        if (!markup && !separator) continue;
        out.append(json_text, start, i - start);
        if (markup) {
            append_unicode_escape(out, static_cast<unsigned char>(c));
        } else {
            append_unicode_escape(out, json_text[i + 2] == '\xA8' ? 0x2028U : 0x2029U);
            // Skips two of the separator's three bytes, the loop's own step passes the third, and
            // start lands just behind it.
            i += 2;
        }
        start = i + 1;
    }
    out.append(json_text, start, json_text.size() - start);
}

std::optional<ScanDocument> read_scan_document(const Json& in, std::string* error) {
    // error may be null. It is written only on failure, so a caller has to judge success by the
    // returned optional and not by the text.
    const auto fail = [error](std::string reason) -> std::optional<ScanDocument> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (!in.is_object()) return fail("the document is no JSON object");
    // A missing or non-text kind arrives as an empty name, which matches no entry and is refused
    // like an unknown one.
    const auto kind = kind_from_name(text_or_empty(in, "kind"));
    if (!kind) return fail("the document names no known kind (full_scan, component or scenario)");

    ScanDocument document;
    document.kind = *kind;
    // A product that is no object gives an empty version, which to_json would write as the running
    // program's version.
    if (const auto it = in.find("product"); it != in.end()) document.product_version = text_or_empty(*it, "version");
    document.created = text_or_empty(in, "created");
    document.title = text_or_empty(in, "title");
    if (const auto it = in.find("machine"); it != in.end() && it->is_object()) {
        document.machine = DocumentMachine{text_or_empty(*it, "system"),   field_text(*it, "computer_name"),
                                           field_text(*it, "manufacturer"), field_text(*it, "model"),
                                           field_text(*it, "serial_number"), field_text(*it, "operating_system")};
    } else {
        // Without a machine section the system reads as empty, the same as a section that does not
        // name it, whatever a new DocumentMachine starts with.
        document.machine.system.clear();
    }
    if (auto values = read_list<DocumentValue>(in, "values", [](const Json& r) {
            const auto it = r.is_object() ? r.find("value") : r.end();
            // Only scalars and null are taken over, in line with what collected_value produces; an
            // object or list becomes null, but the entry keeps its section, name and unit.
            const bool plain = r.is_object() && it != r.end() && !it->is_object() && !it->is_array();
            return DocumentValue{text_or_empty(r, "section"), text_or_empty(r, "name"), plain ? *it : Json(nullptr),
                                 field_text(r, "unit")};
        })) {
        document.values = std::move(*values);
    }
    if (const auto it = in.find("inventory"); it != in.end() && it->is_object()) document.inventory = read_inventory(*it);
    if (auto checks = read_list<DocumentCheck>(in, "checks", [](const Json& r) {
            // A missing or unknown outcome becomes NotChecked, so it can't pass for an "ok". The
            // id is taken as stored, without make_check_ids_unique.
            DocumentCheck check{text_or_empty(r, "id"), text_or_empty(r, "title"),
                                outcome_from_name(text_or_empty(r, "outcome")).value_or(CheckOutcome::NotChecked),
                                field_text(r, "reason"), {}};
            if (const auto texts = r.is_object() ? r.find("texts") : r.end(); texts != r.end() && texts->is_array()) {
                // Entries that are not text are dropped, so texts may come out shorter than the
                // stored list.
                for (const auto& t : *texts)
                    if (t.is_string()) check.texts.push_back(t.get<std::string>());
            }
            return check;
        })) {
        document.checks = std::move(*checks);
    }
    if (auto advice = read_list<DocumentAdvice>(in, "advice", [](const Json& r) {
            return DocumentAdvice{text_or_empty(r, "title"), text_or_empty(r, "text"), text_or_empty(r, "severity")};
        })) {
        document.advice = std::move(*advice);
    }
    return document;
}

}  // namespace pexlo::probe
