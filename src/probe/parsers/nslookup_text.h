// Reader for the server lines that nslookup prints before its answer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pexlo::probe::parsers {

// The DNS server nslookup used: "{name} ({address})", the address alone when the name is "UnKnown" or
// empty, or the name alone when no "Address:" line follows. nullopt when there is no "Server:" line.
std::optional<std::string> parse_nslookup_server(std::string_view output);

}  // namespace pexlo::probe::parsers
