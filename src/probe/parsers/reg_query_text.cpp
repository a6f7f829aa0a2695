/*
 * Picks one value out of reg query's text and, in a second step, turns its printed hexadecimal
 * data into a number. parse_reg_query_value returns copies of the type and data, so the result
 * outlives the text; reg_query_number then needs nothing but that result.
 */
#include "probe/parsers/reg_query_text.h"

#include <array>
#include <charconv>

#include "probe/text.h"

namespace pexlo::probe::parsers {
namespace {

// Words are compared whole and with case, so the order does not matter and "REG_DWORD_BIG_ENDIAN"
// is not mistaken for "REG_DWORD". The array size has to grow with the list.
constexpr std::array<std::string_view, 11> REG_TYPES = {"REG_SZ",
                                                        "REG_EXPAND_SZ",
                                                        "REG_MULTI_SZ",
                                                        "REG_DWORD",
                                                        "REG_QWORD",
                                                        "REG_BINARY",
                                                        "REG_NONE",
                                                        "REG_LINK",
                                                        "REG_DWORD_BIG_ENDIAN",
                                                        "REG_RESOURCE_LIST",
                                                        "REG_FULL_RESOURCE_DESCRIPTOR"};

bool is_reg_type(std::string_view word) {
    for (const auto type : REG_TYPES) {
        if (word == type) return true;
    }
    return false;
}

}  // namespace

std::optional<RegQueryValue> parse_reg_query_value(std::string_view output, std::string_view name) {
    for (const auto raw : split_lines(output)) {
        const auto line = trim_view(raw);
        // The first word that is a registry type, standing between white space, splits the line.
        std::size_t pos = 0;
        while (pos < line.size()) {
            while (pos < line.size() && is_space(line[pos])) ++pos;
            const auto start = pos;
            while (pos < line.size() && !is_space(line[pos])) ++pos;
            const auto word = line.substr(start, pos - start);
            // The line is trimmed, so a word at 0 has no name before it and must itself belong to
            // the name, even if it is spelled like a type.
            if (start == 0 || !is_reg_type(word)) continue;
            // This break leaves only the word loop; the search goes on with the next line.
            if (!iequals(trim_view(line.substr(0, start)), name)) break;
            // For "Install Date    REG_DWORD    0x1" the type starts at 16, the name is what
            // stands before it and the data is "0x1". With nothing after the type, the data is
            // empty.
            return RegQueryValue{std::string(word), trim(line.substr(pos))};
        }
    }
    return std::nullopt;
}

std::optional<unsigned long long> reg_query_number(const RegQueryValue& value) {
    if (value.type != "REG_DWORD" && value.type != "REG_QWORD") return std::nullopt;
    std::string_view data = value.data;
    // Three characters are the least that leave a digit after "0x". The prefix is removed below
    // because from_chars does not accept it in base 16.
    if (data.size() < 3 || data[0] != '0' || (data[1] != 'x' && data[1] != 'X')) return std::nullopt;
    data.remove_prefix(2);
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(data.data(), data.data() + data.size(), number, 16);
    // Fails on overflow as well as on leftover characters: "0x10" gives 16, "0x1g" gives nullopt.
    if (error != std::errc() || end != data.data() + data.size()) return std::nullopt;
    return number;
}

}  // namespace pexlo::probe::parsers
