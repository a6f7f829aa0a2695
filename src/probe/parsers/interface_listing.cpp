/*
 * Both readers go through a listing line by line, keep the header lines and turn each into one
 * entry, in listing order. They differ in how a header is recognised and where its name stands;
 * lines that do not fit are skipped without an error.
 */
#include "probe/parsers/interface_listing.h"

#include "probe/text.h"

namespace pexlo::probe::parsers {

std::vector<ListedInterface> parse_ip_addr_show(std::string_view output) {
    std::vector<ListedInterface> interfaces;
    for (const auto line : split_lines(output)) {
        // Indented lines hold an interface's details, and their addresses may contain colons, so
        // they must be gone before colons are counted.
        if (line.empty() || line.front() == ' ' || line.front() == '\t') continue;
        const auto first = line.find(':');
        if (first == std::string_view::npos) continue;
        const auto second = line.find(':', first + 1);
        // "2: wlp2s0: <UP>" gives "wlp2s0"; without a second colon the rest of the line is the
        // name.
        const auto name = trim_view(line.substr(
            first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
        if (name.empty()) continue;
        const auto lower = probe::lower(name);
        ListedInterface entry;
        entry.name = std::string(name);
        entry.up = line.find("UP") != std::string_view::npos;
        // rfind with position 0 tests the start of the name only, so "wl" elsewhere does not
        // count.
        entry.wireless = lower.find("wlan") != std::string::npos || lower.find("wifi") != std::string::npos ||
                         lower.rfind("wl", 0) == 0;
        interfaces.push_back(std::move(entry));
    }
    return interfaces;
}

std::vector<ListedInterface> parse_ifconfig(std::string_view output) {
    std::vector<ListedInterface> interfaces;
    for (const auto line : split_lines(output)) {
        const auto colon = line.find(':');
        // Requiring "flags=" keeps out detail lines that contain a colon, such as those with
        // hardware or IPv6 addresses.
        if (colon == std::string_view::npos || line.find("flags=") == std::string_view::npos) continue;
        const auto name = trim_view(line.substr(0, colon));
        if (name.empty()) continue;
        const auto lower = probe::lower(name);
        ListedInterface entry;
        entry.name = std::string(name);
        entry.up = line.find("UP") != std::string_view::npos;
        entry.wireless = lower.find("en1") != std::string::npos || lower.find("wifi") != std::string::npos;
        interfaces.push_back(std::move(entry));
    }
    return interfaces;
}

}  // namespace pexlo::probe::parsers
