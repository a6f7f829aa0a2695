// Local date-times of the history: the timestamps it stores (ISO 8601 without zone offset) and the
// modification times of adopted files. Broken down, because the history compares wall-clock times.
#pragma once

#include <compare>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pexlo::history {

struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;

    auto operator<=>(const LocalDateTime&) const = default;

    // "YYYY-MM-DD"
    std::string date_text() const;
    // "HH:MM:SS"
    std::string time_text() const;
    // "YYYY-MM-DD HH:MM", as a history card shows it
    std::string date_minute_text() const;
    // "YYYY-MM-DDTHH:MM:SS.ffffff"; the fraction is left out when the microseconds are 0.
    std::string iso_text() const;
};

// The current local time, to the microsecond.
LocalDateTime local_now();

// A file's modification time as local time. Throws std::filesystem::filesystem_error when the file cannot
// be examined.
LocalDateTime file_modification_time(const std::filesystem::path& path);

// Parses "YYYY-MM-DD[THH[:MM[:SS[.fraction]]]]" ("T" or a space between date and time). A zone suffix
// ("Z", "+02:00") is accepted and ignored: the history holds wall-clock times. Throws
// std::invalid_argument naming the text when it is not such a date-time.
LocalDateTime parse_iso_timestamp(std::string_view text);

}  // namespace pexlo::history
