/*
 * Finds the first line that begins with "Server:" and joins its value with the address from the
 * line directly below; later server lines are not looked at.
 */
#include "probe/parsers/nslookup_text.h"

#include "probe/text.h"

namespace pexlo::probe::parsers {
namespace {

// Cuts at the first colon only, so an IPv6 address keeps its own colons.
std::string_view after_first_colon(std::string_view line) {
    const auto colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view() : trim_view(line.substr(colon + 1));
}

}  // namespace

std::optional<std::string> parse_nslookup_server(std::string_view output) {
    const auto lines = split_lines(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto line = trim_view(lines[i]);
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (line.rfind("Server:", 0) != 0) continue;
        const auto name = after_first_colon(line);
        // An empty or other line in between means no address is found, and the name is returned
        // alone.
        if (i + 1 < lines.size()) {
            const auto next = trim_view(lines[i + 1]);
            if (next.rfind("Address:", 0) == 0) {
                const auto address = after_first_colon(next);
                if (name.empty() || iequals(name, "unknown")) return std::string(address);
                return std::string(name) + " (" + std::string(address) + ")";
            }
        }
        return std::string(name);
    }
    return std::nullopt;
}

}  // namespace pexlo::probe::parsers
