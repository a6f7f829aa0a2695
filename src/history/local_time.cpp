/*
 * Turns clock readings and file times into broken-down local time, writes such times as text and
 * parses them back from ISO text. Both clock sources are cut to microseconds and pass through one
 * conversion. The parser walks the text with a single position that the digit reader advances,
 * checking each field's range before storing it. Nothing is shared between calls.
 */
#include "history/local_time.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace pexlo::history {
namespace {

using Micros = std::chrono::sys_time<std::chrono::microseconds>;

LocalDateTime from_system_time(Micros when) {
    // Rounding down, not toward zero, keeps the microseconds at 0 or above for times before 1970:
    // -0.25 s becomes second -1 plus 750000 microseconds.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(when);
    const std::tm tm = fmt::localtime(static_cast<std::time_t>(seconds.time_since_epoch().count()));
    LocalDateTime local;
    // std::tm counts years from 1900 and months from 0.
    local.year = tm.tm_year + 1900;
    local.month = tm.tm_mon + 1;
    local.day = tm.tm_mday;
    local.hour = tm.tm_hour;
    local.minute = tm.tm_min;
    // A leap second (60) is folded into the minute, as the history's format cannot hold it.
    local.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    local.microsecond = static_cast<int>((when - seconds).count());
    return local;
}

bool is_leap_year(int year) {
    // So 2024 and 2000 are leap years, while 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be 1 to 12, since it indexes the table.
int days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// Reads exactly `count` digits at `pos`; nullopt when they are not all there.
std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count) {
    // The position moves only on success, after all the digits have been checked.
    if (pos + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool is_zone_suffix(std::string_view rest) {
    if (rest == "Z") return true;
    // Lengths 3, 5 and 6 stand for "+02", "+0200" and "+02:00". The final position check rejects
    // mixtures such as "+02000", which has the right length but a digit left over.
    if (rest.size() != 3 && rest.size() != 5 && rest.size() != 6) return false;
    if (rest[0] != '+' && rest[0] != '-') return false;
    std::size_t pos = 1;
    const auto hours = digits(rest, pos, 2);
    if (!hours || *hours > 23) return false;
    if (pos == rest.size()) return true;
    if (rest[pos] == ':') ++pos;
    const auto minutes = digits(rest, pos, 2);
    return minutes && *minutes < 60 && pos == rest.size();
}

}  // namespace

std::string LocalDateTime::date_text() const {
    return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string LocalDateTime::time_text() const {
    return fmt::format("{:02}:{:02}:{:02}", hour, minute, second);
}

std::string LocalDateTime::date_minute_text() const {
    return fmt::format("{} {:02}:{:02}", date_text(), hour, minute);
}

std::string LocalDateTime::iso_text() const {
    auto text = date_text() + "T" + time_text();
    // Padded to six digits, so 5000 microseconds are written as ".005000" and parse back to the
    // same value.
    if (microsecond != 0) text += fmt::format(".{:06}", microsecond);
    return text;
}

LocalDateTime local_now() {
    return from_system_time(std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

LocalDateTime file_modification_time(const std::filesystem::path& path) {
    const auto written = std::filesystem::last_write_time(path);
    // The file clock's epoch depends on the implementation, so the time is converted to the system
    // clock first.
    const auto system = std::chrono::file_clock::to_sys(written);
    return from_system_time(std::chrono::floor<std::chrono::microseconds>(system));
}

LocalDateTime parse_iso_timestamp(std::string_view text) {
    const auto fail = [&]() -> LocalDateTime {
        throw std::invalid_argument("Invalid isoformat string: '" + std::string(text) + "'");
    };
    LocalDateTime parsed;
    std::size_t pos = 0;
    const auto year = digits(text, pos, 4);
    // The bounds test must precede the read, which also steps past the separator.
    if (!year || pos >= text.size() || text[pos++] != '-') return fail();
    const auto month = digits(text, pos, 2);
    if (!month || pos >= text.size() || text[pos++] != '-') return fail();
    const auto day = digits(text, pos, 2);
    // days_in_month comes last so that the month range has been checked before it is called.
    if (!day || *year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > days_in_month(*year, *month)) {
        return fail();
    }
    parsed.year = *year;
    parsed.month = *month;
    parsed.day = *day;
    // A date alone means midnight, from the default fields; a zone suffix directly after the date
    // is rejected below.
    if (pos == text.size()) return parsed;

    if (text[pos] != 'T' && text[pos] != ' ') return fail();
    ++pos;
    const auto hour = digits(text, pos, 2);
    if (!hour || *hour > 23) return fail();
    parsed.hour = *hour;
    // Each smaller unit is looked for only after the larger one, so "T10" and "T10:20" are both
    // accepted.
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const auto minute = digits(text, pos, 2);
        if (!minute || *minute > 59) return fail();
        parsed.minute = *minute;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            const auto second = digits(text, pos, 2);
            if (!second || *second > 59) return fail();
            parsed.second = *second;
            if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
                ++pos;
                int micro = 0;
                std::size_t count = 0;
                for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, ++count) {
                    // Digits past the sixth are read but dropped, and shorter fractions are filled
                    // up: ".5" gives 500000 and ".1234567" gives 123456.
                    if (count < 6) micro = micro * 10 + (text[pos] - '0');
                }
                if (count == 0) return fail();
                for (; count < 6; ++count) micro *= 10;
                parsed.microsecond = micro;
            }
        }
    }
    if (pos != text.size() && !is_zone_suffix(text.substr(pos))) return fail();
    return parsed;
}

}  // namespace pexlo::history
