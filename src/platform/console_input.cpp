#include <limits>

#include "platform/console.h"

namespace pexlo::platform {

MenuLine read_menu_line(std::istream& in, std::size_t limit) {
    MenuLine line;
    std::string buffer(limit + 1, '\0');
    in.getline(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto taken = static_cast<std::size_t>(in.gcount());
    if (in.bad()) return line;
    if (in.fail() && !in.eof()) {
        // The buffer filled before the line ended: skip to its end without keeping any of it.
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        line.kind = MenuLine::Kind::TooLong;
        return line;
    }
    if (in.fail()) return line;  // nothing left to read
    // gcount counts the line break when one ended the line; the last line of the input may have none.
    buffer.resize(in.eof() ? taken : taken - 1);
    line.kind = MenuLine::Kind::Line;
    line.text = std::move(buffer);
    return line;
}

}  // namespace pexlo::platform
