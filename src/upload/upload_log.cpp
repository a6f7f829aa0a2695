/*
 * Keeps a capped JSON history of upload outcomes. The differences between the two logs (place,
 * path key, order, escaping) are data in UploadLog, so both go through the same code.
 * log_upload_result reads the whole log, adds the record from make_log_entry at the end the log
 * asks for, trims it and replaces the file. The read has to come first: it carries over the old
 * entries, and it moves an oversized log away before a new file takes its path.
 */
#include "upload/upload_log.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "platform/output.h"
#include "upload/naming.h"

namespace pexlo::upload {

UploadLog interface_upload_log() {
    return {"upload_log.json", "report_path", false, true};
}

UploadLog engine_upload_log() {
    return {std::filesystem::path("diagnosis_logs") / "upload_history.json", "report_file", true, false};
}

Json make_log_entry(const UploadLog& log, const std::filesystem::path& report, std::string_view scan_type,
                    const UploadResult& result, const Json& manifest) {
    Json entry = Json::object();
    entry["timestamp"] = iso_timestamp_now();
    entry[std::string(log.report_key)] = report.string();
    entry["scan_type"] = scan_type;
    entry["upload_success"] = result.success;
    entry["upload_id"] = result.upload_id;
    entry["server_url"] = result.server_url;
    entry["error"] = result.error;
    entry["message"] = result.message;
    if (!manifest.is_null()) entry["manifest"] = manifest;
    return entry;
}

namespace {

// A log too large to read is renamed out of the way, so that nothing of it is lost.
void keep_too_large_log_aside(const UploadLog& log, std::uintmax_t size) {
    std::error_code ec;
    // For upload_log.json the names tried are upload_log.json.too-large, then
    // upload_log.json.too-large-2, up to -999. Names already in use are passed over, so an earlier
    // log kept aside is not replaced.
    for (int n = 1; n < 1000; ++n) {
        auto aside = log.file;
        aside += ".too-large";
        if (n > 1) aside += std::string(1, '-') + std::to_string(n);
        // symlink_status does not follow links, so a dangling link also counts as a name in use.
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
        std::filesystem::rename(log.file, aside, ec);
        // A failed rename ends the search and leads to the throw below. The caller then never
        // reaches its write, and the large log stays where it is.
        if (ec) break;
        platform::say("Upload log " + platform::path_to_utf8(log.file) + " is too large (" +
                      platform::size_for_message(size) + "; at most " +
                      platform::size_for_message(MAX_UPLOAD_LOG_BYTES) + " is read): kept as " +
                      platform::path_to_utf8(aside) + ", a new log is started");
        return;
    }
    throw std::runtime_error("the upload log " + platform::path_to_utf8(log.file) +
                             " is too large and cannot be kept aside");
}

}  // namespace

Json read_upload_log(const UploadLog& log) {
    const auto read = platform::read_file_capped(log.file, MAX_UPLOAD_LOG_BYTES);
    if (read.state == platform::CappedRead::State::TooLarge) {
        keep_too_large_log_aside(log, read.size);
        return Json::array();
    }
    if (read.state != platform::CappedRead::State::Read) return Json::array();
    // Without exceptions a broken text yields a discarded value, which is no array and so ends as
    // the empty list below.
    Json entries = Json::parse(read.content, nullptr, /*allow_exceptions=*/false);
    return entries.is_array() ? entries : Json::array();
}

void log_upload_result(const UploadLog& log, const std::filesystem::path& report, std::string_view scan_type,
                       const UploadResult& result, const Json& manifest) {
    // The too-large failure from read_upload_log is caught here too, so trouble with the log does
    // not reach the code that did the upload.
    try {
        Json entries = read_upload_log(log);
        Json entry = make_log_entry(log, report, scan_type, result, manifest);
        if (log.newest_first) {
            entries.insert(entries.begin(), std::move(entry));
            while (entries.size() > UPLOAD_LOG_LIMIT) entries.erase(entries.end() - 1);
        } else {
            entries.push_back(std::move(entry));
            // The oldest entries are at the front here. With 130 entries in the file the new one
            // makes 131, and the first 31 are erased.
            if (entries.size() > UPLOAD_LOG_LIMIT) {
                entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(UPLOAD_LOG_LIMIT));
            }
        }
        // A bare file name such as upload_log.json has no parent path, so there is no folder to
        // create.
        if (log.file.has_parent_path()) std::filesystem::create_directories(log.file.parent_path());
        // Invalid UTF-8, for example in a server's message, is written as a replacement character;
        // the strict handler would throw and the entry would be lost.
        platform::write_file_atomic(log.file,
                                    entries.dump(2, ' ', log.ascii_only, Json::error_handler_t::replace));
    } catch (const std::exception& e) {
        platform::say(std::string("Warning: Could not log upload result: ") + e.what());
    }
}

}  // namespace pexlo::upload
