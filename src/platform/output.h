// All printing of diagnostics goes through say(). A thread that holds an OutputCapture collects its own
// lines; every other thread writes to standard output. Two jobs' lines never mix.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::platform {

// Prints text followed by a line end.
void say(std::string_view line);
// Prints text as it is (no line end added).
void say_raw(std::string_view text);
// Flushes standard output (a no-op for a capturing thread).
void flush_output();
// Prints a line to the error stream, never captured. Standard output is flushed first so that the two
// streams keep their order on a shared console.
void say_error(std::string_view line);

// While alive, everything this thread prints through say() goes into the capture instead of standard
// output. Captures nest: the innermost one receives the text.
class OutputCapture {
  public:
    OutputCapture();
    ~OutputCapture();
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;

    const std::string& text() const { return buffer_; }

  private:
    friend void say(std::string_view line);
    friend void say_raw(std::string_view text);
    std::string buffer_;
    OutputCapture* outer_;
};

}  // namespace pexlo::platform
