// The standard streams of a console program.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace pexlo::platform {

// Makes the standard streams safe to print to: a stream that is not attached at all (a program started
// without a console) is pointed at a sink that discards everything, and an attached console is switched
// to UTF-8 output. Call once, before anything prints.
void prepare_console_streams();

// What colour escape sequences do on standard output.
enum class ConsoleColors {
    NotAConsole,  // output goes to a file, a pipe or a capture: sequences pass through as text
    Enabled,      // a console that interprets them (on Windows after switching its virtual-terminal mode on)
    Unavailable,  // a console that cannot interpret them
};
// Decides, and on Windows switches the console's virtual-terminal processing on when it can.
ConsoleColors enable_console_colors();

// One line of a console menu's input. A line longer than the limit is never held: its rest is read
// and thrown away, and it comes back as TooLong.
struct MenuLine {
    enum class Kind { Line, TooLong, End };
    Kind kind = Kind::End;
    std::string text;  // for Line, without the line break
};
// A menu's choices are a few characters; the limit leaves room for a pasted line and no more.
inline constexpr std::size_t MENU_LINE_LIMIT = 1024;
MenuLine read_menu_line(std::istream& in, std::size_t limit = MENU_LINE_LIMIT);

}  // namespace pexlo::platform
