/*
 * Checks reading and writing of the timestamps kept in the history, and the conversion of file
 * modification times to local time. Times are plain calendar fields with microseconds and no time
 * zone. What iso_text writes, parse_iso_timestamp must read back unchanged.
 */
#include "history/local_time.h"

#include <gtest/gtest.h>

#include <fmt/chrono.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "support/temp_dir.h"

namespace pexlo::history {
namespace {

TEST(LocalTime, ParsesStoredTimestampsWithAndWithoutFraction) {
    // A short fraction is filled up on the right, so .5 means 500000 microseconds. Digits after
    // the sixth are cut, not rounded: .1234567 gives 123456. Missing parts become zero, and an
    // offset or Z is accepted but does not shift the time.
    const struct {
        const char* text;
        LocalDateTime expected;
    } cases[] = {
        {"2024-05-01T10:00:00", {2024, 5, 1, 10, 0, 0, 0}},
        {"2024-05-01T10:00:00.000000", {2024, 5, 1, 10, 0, 0, 0}},
        {"2024-05-01T10:00:00.123456", {2024, 5, 1, 10, 0, 0, 123456}},
        {"2024-05-01T10:00:00.5", {2024, 5, 1, 10, 0, 0, 500000}},
        {"2024-05-01T10:00:00.1234567", {2024, 5, 1, 10, 0, 0, 123456}},
        {"2024-02-29 23:59", {2024, 2, 29, 23, 59, 0, 0}},
        {"2024-05-01", {2024, 5, 1, 0, 0, 0, 0}},
        {"2024-05-01T10:00:00+02:00", {2024, 5, 1, 10, 0, 0, 0}},
        {"2024-05-01T10:00:00Z", {2024, 5, 1, 10, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_iso_timestamp(c.text), c.expected) << c.text;
}

TEST(LocalTime, RejectsTextsThatAreNoDateTime) {
    // 2023 has no 29 February, hour 24 and minute 61 are out of range, months need two digits, and
    // a dot needs digits after it.
    for (const char* text :
         {"", "yesterday", "2024-5-1T10:00:00", "2023-02-29T10:00:00", "2024-13-01", "2024-05-01T24:00:00",
          "2024-05-01T10:00:00.", "2024-05-01T10:00:00 extra", "2024-05-01T10:61"}) {
        EXPECT_THROW(parse_iso_timestamp(text), std::invalid_argument) << text;
    }
}

TEST(LocalTime, FormatsLeaveOutAZeroFraction) {
    EXPECT_EQ((LocalDateTime{2024, 5, 1, 9, 3, 7, 0}).iso_text(), "2024-05-01T09:03:07");
    // The fraction is padded to six digits; without that, 42 microseconds would read back as
    // 420000.
    EXPECT_EQ((LocalDateTime{2024, 5, 1, 9, 3, 7, 42}).iso_text(), "2024-05-01T09:03:07.000042");
    EXPECT_EQ((LocalDateTime{2024, 5, 1, 9, 3, 7, 42}).date_minute_text(), "2024-05-01 09:03");
    const auto now = local_now();
    EXPECT_EQ(parse_iso_timestamp(now.iso_text()), now);
}

TEST(LocalTime, FileModificationTimeIsLocalWallClock) {
    using namespace std::chrono;
    testing_support::TempDir dir;
    const auto file = dir.write("a.txt", "x");
    // A fixed instant whose expected fields come from the machine's own localtime, so the test
    // holds in any time zone.
    const sys_seconds instant{seconds{1714557600}};
    std::filesystem::last_write_time(file, file_clock::from_sys(instant + microseconds{250000}));
    const std::tm tm = fmt::localtime(static_cast<std::time_t>(instant.time_since_epoch().count()));
    // tm counts years from 1900 and months from zero.
    const LocalDateTime expected{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                 tm.tm_min,         tm.tm_sec,     250000};
    EXPECT_EQ(file_modification_time(file), expected);
    EXPECT_THROW(file_modification_time(dir / "missing.txt"), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace pexlo::history
