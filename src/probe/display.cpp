/*
 * Turns a JSON value into its report text by walking it recursively and appending to a single
 * output string. display_text starts the walk and append_value calls itself for list elements and
 * map values, handing floats to float_text. The field readers all go through find_field, which
 * answers nullptr both for a missing key and for a record that is not a map, so field_text,
 * map_field and list_field each add just their own fallback.
 */
#include "probe/display.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace pexlo::probe {

namespace {

// A text inside a list or map literal: single quotes, with backslashes and control characters escaped.
void append_quoted(std::string& out, std::string_view text) {
    out += '\'';
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast keeps bytes of 0x80 and above from counting as negative and so as below
                // 0x20; UTF-8 sequences therefore pass through unchanged, while byte 0x1b is
                // written as \x1b.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(c));
                } else {
                    out += c;
                }
        }
    }
    out += '\'';
}

// nested is false just for the outermost value: the text a on its own gives a, but inside a list
// it gives ['a'], so commas and brackets within a text cannot be taken for structure.
void append_value(std::string& out, const Json& value, bool nested) {
    switch (value.type()) {
        case Json::value_t::string:
            if (nested) {
                append_quoted(out, value.get_ref<const std::string&>());
            } else {
                out += value.get_ref<const std::string&>();
            }
            break;
        case Json::value_t::boolean:
            out += value.get<bool>() ? "True" : "False";
            break;
        case Json::value_t::null:
        case Json::value_t::discarded:
            out += "None";
            break;
        case Json::value_t::number_integer:
            fmt::format_to(std::back_inserter(out), "{}", value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            // Read as unsigned, since a value above the signed 64-bit maximum would otherwise turn
            // negative.
            fmt::format_to(std::back_inserter(out), "{}", value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            out += float_text(value.get<double>());
            break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ", ";
                first = false;
                append_value(out, element, true);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : value.items()) {
                if (!first) out += ", ";
                first = false;
                append_quoted(out, key);
                out += ": ";
                append_value(out, element, true);
            }
            out += '}';
            break;
        }
        case Json::value_t::binary:
            out += "b''";
            break;
    }
}

const Json& empty_object() {
    // Lives until the program ends, so map_field can return a reference to it when the record has
    // no map to offer.
    static const Json empty = Json::object();
    return empty;
}

const Json& empty_array() {
    static const Json empty = Json::array();
    return empty;
}

}  // namespace

// Lets std::to_chars choose the digits and then places the decimal point by hand. NaN and the
// infinities leave first because they have no digits or exponent to take apart.
std::string float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";

    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02".
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (ec != std::errc{}) return fmt::format("{}", value);
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));

    const bool negative = scientific.front() == '-';
    const auto e = scientific.find('e');
    std::string digits;
    // Collects the digits without sign and point: "-1.2345e+02" gives "12345" and exponent 2.
    for (const char c : scientific.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') digits += c;
    }
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    // With digits "12345" and exponent 2 the point falls after 3 digits, giving 123.45.
    const int point = exponent + 1;  // position of the decimal point relative to the digits

    std::string out = negative ? "-" : "";
    // Plain notation covers exponents -4 to 15. 0.0001 has point -3 and is written out, 1e-05 has
    // point -4 and is not; 1e15 has point 16 and is written out, 1e16 has point 17 and is not.
    if (point > -4 && point <= 16) {
        const auto count = static_cast<int>(digits.size());
        if (point <= 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (point >= count) {
            out += digits;
            out.append(static_cast<std::size_t>(point - count), '0');
            out += ".0";
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += '.';
            out += digits.substr(static_cast<std::size_t>(point));
        }
    } else {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        fmt::format_to(std::back_inserter(out), "e{}{:02}", exponent < 0 ? '-' : '+', std::abs(exponent));
    }
    return out;
}

std::string display_text(const Json& value) {
    std::string out;
    append_value(out, value, false);
    return out;
}

const Json* find_field(const Json& record, std::string_view key) {
    // The returned pointer refers into record, so it is valid only while record lives and that
    // entry stays in place.
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

std::string field_text(const Json& record, std::string_view key, std::string_view fallback) {
    const Json* value = find_field(record, key);
    return value ? display_text(*value) : std::string(fallback);
}

// The result refers either into record or to the shared empty map; a caller that keeps it must
// keep record alive as well.
const Json& map_field(const Json& record, std::string_view key) {
    const Json* value = find_field(record, key);
    return value && value->is_object() ? *value : empty_object();
}

const Json& list_field(const Json& record, std::string_view key) {
    const Json* value = find_field(record, key);
    return value && value->is_array() ? *value : empty_array();
}

bool non_empty(const Json& value) {
    // Numbers, booleans and texts give false whatever they hold, and so does null.
    return (value.is_object() || value.is_array()) && !value.empty();
}

}  // namespace pexlo::probe
