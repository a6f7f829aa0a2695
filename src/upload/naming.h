// Time stamps and names of uploads.
#pragma once

#include <string>
#include <string_view>

namespace pexlo::upload {

// The three parts that make an upload's name unique: {timestamp} as yyyymmdd_hhmmss (local time),
// {ms} the first three digits of the microseconds of a second clock reading, {rand} 100 to 999.
struct UploadStamp {
    std::string timestamp;
    std::string ms;
    std::string rand;

    static UploadStamp now();
    // "{timestamp}_{ms}_{rand}"
    std::string joined() const;
};

// Local time in ISO 8601 form, "2025-03-14T09:30:15.123456"; without the fraction when the
// microseconds are zero.
std::string iso_timestamp_now();

// A computer name as it appears in upload names: every space and hyphen becomes an underscore.
std::string computer_for_name(std::string_view computer);

// A remote file name made safe to send: path separators and control characters become underscores,
// so an odd computer name can never move the file elsewhere or inject a protocol command.
std::string safe_remote_name(std::string_view name);

}  // namespace pexlo::upload
