// The two upload logs: JSON arrays of UploadLogEntry records, one file per upload copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "upload/upload_result.h"

namespace pexlo::upload {

inline constexpr std::size_t UPLOAD_LOG_LIMIT = 100;
// The largest log that is read, far above UPLOAD_LOG_LIMIT entries.
inline constexpr std::uintmax_t MAX_UPLOAD_LOG_BYTES = 4 * 1024 * 1024;

// Where a log lives and how it is kept.
struct UploadLog {
    std::filesystem::path file;   // relative to the working directory
    std::string_view report_key;  // the key that holds the report's path
    bool newest_first = false;    // new entries go to the start (and the first LIMIT stay), else to the end
    bool ascii_only = false;      // non-ASCII as \u escapes, else UTF-8 as it is
};

// The interface copy's log: oldest first, ASCII with escapes.
UploadLog interface_upload_log();
// The engine copy's log: newest first, UTF-8; its folder is created when missing.
UploadLog engine_upload_log();

// timestamp, the report's path, scan_type, upload_success, upload_id, server_url, error, message, and
// manifest (what was to be sent) when it is not null.
Json make_log_entry(const UploadLog& log, const std::filesystem::path& report, std::string_view scan_type,
                    const UploadResult& result, const Json& manifest = nullptr);

// The entries of a log file; a missing or unparsable file, or one that holds no list, counts as empty.
// A file larger than MAX_UPLOAD_LOG_BYTES is not read: it is renamed to "{file}.too-large" (throws
// std::runtime_error when that fails) and counts as empty.
Json read_upload_log(const UploadLog& log);

// Adds one entry and rewrites the file whole. A failure prints a warning and changes nothing else.
void log_upload_result(const UploadLog& log, const std::filesystem::path& report, std::string_view scan_type,
                       const UploadResult& result, const Json& manifest = nullptr);

}  // namespace pexlo::upload
