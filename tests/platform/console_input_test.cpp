// The console menus' input line: bounded, an over-long one refused without being kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/console.h"

namespace pexlo::platform {
namespace {

using Kind = MenuLine::Kind;

struct Read {
    Kind kind;
    std::string text;
    bool operator==(const Read&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Read& r) {
        return out << static_cast<int>(r.kind) << ":" << r.text;
    }
};

std::vector<Read> read_all(std::istream& in, std::size_t limit) {
    std::vector<Read> reads;
    for (int guard = 0; guard < 100; ++guard) {
        auto line = read_menu_line(in, limit);
        reads.push_back({line.kind, line.text});
        if (line.kind == Kind::End) break;
    }
    return reads;
}

TEST(MenuLine, LinesUpToTheLimitAreReadAndLongerOnesRefusedWhole) {
    const Read end{Kind::End, ""};
    const Read too_long{Kind::TooLong, ""};
    const struct {
        const char* input;
        std::vector<Read> reads;
    } cases[] = {
        {"", {end}},
        {"7\n 0 \n", {{Kind::Line, "7"}, {Kind::Line, " 0 "}, end}},
        {"\n", {{Kind::Line, ""}, end}},
        {"12", {{Kind::Line, "12"}, end}},                        // the last line may lack its break
        {"12345678\n0\n", {{Kind::Line, "12345678"}, {Kind::Line, "0"}, end}},  // exactly the limit
        {"12345678", {{Kind::Line, "12345678"}, end}},
        {"123456789\n0\n", {too_long, {Kind::Line, "0"}, end}},  // one over: refused, the next line intact
        {"1        \n", {too_long, end}},                        // a choice padded beyond the limit
        {"123456789012345678901234", {too_long, end}},
        {"1\r\n", {{Kind::Line, "1\r"}, end}},                    // the menus trim the carriage return
    };
    for (const auto& c : cases) {
        std::istringstream in(c.input);
        EXPECT_EQ(read_all(in, 8), c.reads) << c.input;
    }
}

// An input that makes its bytes as they are read: a 64 MiB line, then "0".
class LongLineSource : public std::streambuf {
  public:
    explicit LongLineSource(std::size_t line_bytes) : left_(line_bytes) {}

  protected:
    int_type underflow() override {
        if (left_ > 0) {
            const auto n = std::min(left_, chunk_.size());
            left_ -= n;
            setg(chunk_.data(), chunk_.data(), chunk_.data() + n);
            return traits_type::to_int_type(chunk_[0]);
        }
        if (tail_done_) return traits_type::eof();
        tail_done_ = true;
        setg(tail_.data(), tail_.data(), tail_.data() + tail_.size());
        return traits_type::to_int_type(tail_[0]);
    }

  private:
    std::size_t left_;
    std::string chunk_ = std::string(64 * 1024, 'x');
    std::string tail_ = "\n0\n";
    bool tail_done_ = false;
};

TEST(MenuLine, AHugeLineIsSkippedWithTheDefaultLimit) {
    LongLineSource source(64u * 1024 * 1024);
    std::istream in(&source);
    EXPECT_EQ(read_all(in, MENU_LINE_LIMIT),
              (std::vector<Read>{{Kind::TooLong, ""}, {Kind::Line, "0"}, {Kind::End, ""}}));
}

}  // namespace
}  // namespace pexlo::platform
