// Reader for the value lines that "reg query KEY /v NAME" prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pexlo::probe::parsers {

struct RegQueryValue {
    std::string type;  // "REG_DWORD", "REG_SZ", ...
    std::string data;  // as printed, trimmed; "0x1" for a DWORD of 1
};

// The value line "    NAME    REG_TYPE    DATA" whose name matches (any case). Names and data may contain
// spaces; the type word separates them.
std::optional<RegQueryValue> parse_reg_query_value(std::string_view output, std::string_view name);

// A REG_DWORD or REG_QWORD as printed ("0x1", "0x10"); nullopt when the data is not such a number.
std::optional<unsigned long long> reg_query_number(const RegQueryValue& value);

}  // namespace pexlo::probe::parsers
