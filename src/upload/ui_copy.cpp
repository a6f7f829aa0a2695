/*
 * Prepares, sends and logs the interface's report uploads. The configuration decides between FTP
 * and HTTP during preparation, which fixes the payload, file name and destination in a
 * PreparedUpload. send_upload then transfers that payload and logs the outcome beside its
 * manifest, so what is shown, sent and logged has one source. upload_report_if_allowed puts the
 * consent check in front of this path, while the functions below it go ahead without asking.
 */
#include "upload/ui_copy.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "app/paths.h"
#include "app/settings.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/values.h"
#include "upload/ftp_upload.h"
#include "upload/identifiers.h"
#include "upload/naming.h"
#include "upload/texts.h"
#include "upload/transfer.h"
#include "upload/upload_log.h"

namespace pexlo::upload::ui_copy {
namespace {

using platform::host;
using platform::say;

// What send_upload hands to upload_by_ftp. The 30 seconds are fixed here: the configured timeout
// applies to this copy's HTTP uploads only.
const FtpPolicy FTP_POLICY = {
    .incomplete_error = "FTP configuration incomplete (missing host, username, or password)",
    .fixed_timeout_seconds = 30.0,
    .after_login = "",
    .creation = DirectoryCreation::WholePathOnce,
    .directory_error = "Cannot access or create upload directory: {dir}",
    .before_store = "Uploading {name}...",
    .after_store = "Report uploaded successfully to FTP server: {name}",
    .quit_failure_fails = false,
    .success_message = "Report uploaded successfully via FTP as {name}",
    .ftp_error = "FTP upload failed: {error}",
    .ftp_error_line = "FTP upload error: {error}",
    .other_error = "Upload failed: {error}",
    .other_error_line = "Upload error: {error}",
};

// A missing key, a null value or a system_info that is not an object gives "Unknown", so the
// caller always has a text to send. Other values are turned into text.
std::string system_value(const Json& system_info, const char* key) {
    if (!system_info.is_object()) return "Unknown";
    const auto it = system_info.find(key);
    return it == system_info.end() || it->is_null() ? "Unknown" : probe::text_of(*it);
}

// The answer to a successful upload: a JSON object, or nothing usable.
Json answer_object(const std::string& body) {
    // With exceptions off, malformed JSON parses to a discarded value, which is not an object. An
    // HTML page or empty body therefore becomes an empty object, and a successful upload stays
    // successful with the fallback texts.
    Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    return answer.is_object() ? answer : Json::object();
}

// A value the server sent, scrubbed of secrets; the fallback when it sent none.
std::string answer_text(const Json& answer, const char* key, const std::string& fallback,
                        const std::vector<std::string>& secrets) {
    // The fallback is the program's own text and is returned unredacted: a short secret such as
    // "2025" would otherwise mangle the time stamp in a file name used as upload_id.
    const auto it = answer.find(key);
    return it == answer.end() || it->is_null() ? fallback : redact(probe::text_of(*it), secrets);
}

// The last step of every send, successful or not. The error is scrubbed in place before logging,
// so the log and the caller both get the redacted text.
void finish(UploadResult& result, const PreparedUpload& upload, const std::filesystem::path& report,
            std::string_view scan_type) {
    result.error = redact(std::move(result.error), secrets_of(upload.config));
    log_upload_result(interface_upload_log(), report, scan_type, result, manifest_json(manifest_of(upload.payload)));
}

}  // namespace

// Later sources win: built-in defaults, then the file, then the environment. With "ftp" as the
// default method, a file saying "http" switches to HTTP, and UPLOAD_METHOD=ftp switches back.
ServerConfig get_server_config() {
    ServerConfig config = default_server_config("ftp", true);
    try {
        if (const auto file = app::server_config_path()) merge_server_config_file(config, *file);
        // A variable set to an empty string counts as unset, so it cannot blank out a value from
        // the file.
        const auto set = [&](const char* variable) -> std::optional<std::string> {
            auto value = host().env(variable);
            return value && !value->empty() ? value : std::nullopt;
        };
        if (auto method = set("UPLOAD_METHOD")) config["upload_method"] = *method;
        if (auto value = set("FTP_HOST")) set_ftp_setting(config, "host", *value);
        if (auto value = set("FTP_USERNAME")) set_ftp_setting(config, "username", *value);
        if (auto value = set("FTP_PASSWORD")) set_ftp_setting(config, "password", *value);
    } catch (const std::exception& e) {
        say(redact(std::string("Warning: Could not load server config: ") + e.what(), secrets_of(config)));
    }
    return config;
}

// Two switches must both be on. auto_upload is read loosely, so 1 counts as set, but share_reports
// must be the boolean true: a missing key or the text "true" means no consent.
bool uploads_allowed() {
    const ServerConfig config = get_server_config();
    const auto auto_upload = config.find("auto_upload");
    if (auto_upload == config.end() || !truthy(*auto_upload)) return false;
    const auto settings = app::load_settings();
    const auto share = settings.find("share_reports");
    return share != settings.end() && share->is_boolean() && share->get<bool>();
}

// An empty optional means that no upload was allowed or that an exception stopped it. An upload
// that was tried and failed comes back as a result with success false and its error, so callers
// must check both.
std::optional<UploadResult> upload_report_if_allowed(const std::filesystem::path& report_file,
                                                     std::string_view scan_type, const Json& system_info) {
    try {
        if (report_file.empty() || !uploads_allowed()) return std::nullopt;
        say(fmt::format("Uploading {} report to server...", scan_type));
        UploadResult result = upload_report_to_server(report_file, scan_type, system_info);
        if (result.success) {
            say("✓ Report uploaded successfully: " + result.upload_id);
        } else {
            say("✗ Upload failed: " + result.error);
        }
        return result;
    } catch (const std::exception& e) {
        say(std::string("Warning: Could not upload report: ") + e.what());
        return std::nullopt;
    }
}

// Only remove_identifiers comes from the settings; the other members keep the defaults of Sharing.
Sharing sharing_from_settings() {
    const auto settings = app::load_settings();
    return {.remove_identifiers = app::remove_identifiers(settings)};
}

UploadResult upload_report_to_server(const std::filesystem::path& report_path, std::string_view scan_type,
                                     const Json& system_info) {
    // Configuration and settings are read once and kept in the prepared upload, so a change made
    // meanwhile cannot set the manifest and the transfer apart.
    const auto upload = prepare_upload(report_path, scan_type, system_info, get_server_config(), sharing_from_settings());
    if (goes_out(upload.payload, upload.config)) {
        for (const auto& line : manifest_lines(manifest_of(upload.payload))) say(line);
    }
    // Runs even when no manifest was shown, so that an upload with incomplete FTP settings still
    // ends in a logged result.
    return send_upload(upload, report_path, scan_type);
}

// For "MY-PC 1", scan type "battery", stamp "20250314_093015_123_456" and a .html report the name
// is "PEXLO_UI_Report_MY_PC_1_battery_20250314_093015_123_456.html".
std::string upload_name(const std::filesystem::path& report_path, std::string_view scan_type,
                        const std::string& stamp, std::string_view computer) {
    return safe_remote_name(fmt::format("PEXLO_UI_Report_{}_{}_{}{}", computer_for_name(computer), scan_type, stamp,
                                        report_path.extension().string()));
}

// Uses the network name as the host reports it. The prepare functions call the longer form
// instead, with a name that has been through the redaction when one is asked for.
std::string upload_name(const std::filesystem::path& report_path, std::string_view scan_type,
                        const std::string& stamp) {
    return upload_name(report_path, scan_type, stamp, host().network_name());
}

namespace {

// The file to send and the computer name to send with it, both without identifiers when asked.
struct Redacted {
    OutgoingFile file;
    std::string computer;
    // Null when identifiers are not removed.
    std::unique_ptr<UploadRedaction> redaction;  // holds a lock: not movable itself
};

Redacted read_for_sharing(const std::filesystem::path& report_path, const Json& system_info, const Sharing& sharing) {
    Redacted out;
    // The bytes are held in memory only when they must be changed. A file that is already
    // redacted, or may keep its identifiers, is not read into content.
    out.file = outgoing_file(report_path, /*keep_content=*/sharing.remove_identifiers && !sharing.file_is_redacted);
    out.computer = host().network_name();
    if (sharing.remove_identifiers) {
        out.redaction = std::make_unique<UploadRedaction>(system_info);
        auto& redaction = *out.redaction;
        // An already redacted file is left alone, but the computer name below still needs the
        // redactor.
        if (!sharing.file_is_redacted) redaction.redact_file(out.file);
        // Before the name is made safe for a file name, which would hide it from the redactor.
        out.computer = redaction.text(out.computer);
    }
    return out;
}

// FTP carries the file alone, without form fields, so there is no system information to pass on
// and the redaction is built from a null value. The file name is the one place where the computer
// name appears.
PreparedUpload prepare_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                           const ServerConfig& config, const Sharing& sharing) {
    PreparedUpload upload;
    upload.config = config;
    upload.payload.ftp = true;
    upload.payload.destination = ftp_destination(config);
    auto redacted = read_for_sharing(report_path, Json(), sharing);
    upload.payload.file = std::move(redacted.file);
    upload.payload.file.name = upload_name(report_path, scan_type, UploadStamp::now().joined(), redacted.computer);
    upload.payload.identifiers_removed = sharing.remove_identifiers;
    return upload;
}

PreparedUpload prepare_http(const std::filesystem::path& report_path, std::string_view scan_type,
                            const Json& system_info, const ServerConfig& config, const Sharing& sharing) {
    PreparedUpload upload;
    upload.config = config;
    auto& payload = upload.payload;
    payload.destination = address_without_credentials(http_settings_of(config).upload_url);
    // One stamp serves the timestamp field, unique_id and the file name. A second reading could
    // differ, and the server could no longer match the fields to the file.
    const UploadStamp stamp = UploadStamp::now();
    auto redacted = read_for_sharing(report_path, system_info, sharing);
    const std::string computer = computer_for_name(redacted.computer);
    payload.fields = {{"scan_type", std::string(scan_type)},
                      {"timestamp", stamp.timestamp},
                      {"computer_name", computer},
                      {"upload_source", "PEXLO_UI"},
                      {"unique_id", stamp.joined()}};
    // Null or empty system information adds no machine fields. Otherwise all three are sent, with
    // "Unknown" for those it lacks.
    const bool has_system_info = !system_info.is_null() && !system_info.empty();
    if (has_system_info) {
        for (const char* key : {"os_version", "manufacturer", "model"}) {
            const auto value = system_value(system_info, key);
            // Goes through the same redactor as the file, which is why Redacted must live until
            // the fields are built.
            payload.fields.push_back({key, redacted.redaction ? redacted.redaction->text(value) : value});
        }
    }
    payload.file = std::move(redacted.file);
    payload.file.field = "report";
    // Set after the move, which replaces the whole file entry, name included. upload_name converts
    // the computer name itself, so it gets the unconverted one.
    payload.file.name = upload_name(report_path, scan_type, stamp.joined(), redacted.computer);
    payload.file.content_type = sharing.content_type;
    payload.identifiers_removed = sharing.remove_identifiers;
    return upload;
}

// Failures come back in the result rather than as exceptions: a missing client is reported before
// the file is opened, and a file that cannot be opened or sized before anything is posted.
UploadResult send_http(const PreparedUpload& upload) {
    const HttpSettings http = http_settings_of(upload.config);
    const auto& payload = upload.payload;
    UploadResult result;
    if (!transfer_client_available()) {
        result.error = NO_HTTP_CLIENT;
        return result;
    }
    try {
        // Must outlive the loop below: post.file is a plain pointer to this stream, and each
        // attempt reads it again from the start.
        const auto file = open_outgoing(payload.file);
        if (!payload.file.size)
            throw std::runtime_error("cannot read the size of " + platform::path_to_utf8(payload.file.source));

        MultipartPost post;
        post.url = http.upload_url;
        post.bearer_token = http.api_key;
        post.headers = {{"X-Upload-Source", "PEXLO-UI"}};
        for (const auto& field : payload.fields) post.fields.emplace_back(field.name, field.value);
        post.file_field = payload.file.field;
        post.file_name = payload.file.name;
        post.file_content_type = payload.file.content_type;
        post.file = file.get();
        post.file_size = *payload.file.size;
        // Fractions of a second survive down to the millisecond: 2.5 becomes 2500 ms.
        post.timeout = std::chrono::milliseconds(static_cast<long long>(http.timeout_seconds * 1000.0));
        post.trust.ca_file = ca_file_of(upload.config);

        // max_retries counts all attempts, the first included. With 3 there are at most three
        // posts, with pauses of 2 and 4 seconds between them.
        for (long long attempt = 1; attempt <= http.max_retries; ++attempt) {
            say(fmt::format("Uploading report to server (attempt {})...", attempt));
            const HttpAnswer answer = post_multipart(post);
            if (answer.failure != HttpAnswer::Failure::None) {
                result.error = "Network error: " + answer.error;
            } else if (answer.status == 200) {
                const Json body = answer_object(answer.body);
                result.success = true;
                // Drops the error left by an earlier failed attempt, so a success on a later one
                // carries none.
                result.error.clear();
                const auto secrets = secrets_of(upload.config);
                result.message = answer_text(body, "message", "Report uploaded successfully", secrets);
                result.server_url = answer_text(body, "url", "", secrets);
                result.upload_id = answer_text(body, "upload_id", payload.file.name, secrets);
                say("Report uploaded successfully: " + result.upload_id);
                break;
            } else {
                result.error =
                    fmt::format("Server error: {} - {}", answer.status, first_chars(answer.body, 200));
                // Below 500 the same request would most likely be refused again, so a 404 ends the
                // loop at once, while a 503 or a network failure is tried again.
                if (answer.status < 500) break;
            }
            // No pause follows the last attempt, as nothing comes after it.
            if (attempt < http.max_retries) {
                say(fmt::format("Upload attempt {} failed, retrying...", attempt));
                sleep_before_retry(std::chrono::seconds(2 * attempt));
            }
        }
    } catch (const std::exception& e) {
        // Starts from a fresh result, so nothing set before the exception is reported with the
        // failure.
        result = UploadResult{};
        result.error = std::string("Upload preparation failed: ") + e.what();
    }
    return result;
}

}  // namespace

PreparedUpload prepare_upload(const std::filesystem::path& report_path, std::string_view scan_type,
                              const Json& system_info, const ServerConfig& config, const Sharing& sharing) {
    return uses_ftp(config) ? prepare_ftp(report_path, scan_type, config, sharing)
                            : prepare_http(report_path, scan_type, system_info, config, sharing);
}

// The method was fixed at preparation: payload.ftp decides, not a new look at the configuration.
// report_path and scan_type serve only the log entry here, since the file to send is in the
// payload.
UploadResult send_upload(const PreparedUpload& upload, const std::filesystem::path& report_path,
                         std::string_view scan_type) {
    UploadResult result = upload.payload.ftp ? upload_by_ftp(FTP_POLICY, upload.config, upload.payload.file)
                                             : send_http(upload);
    finish(result, upload, report_path, scan_type);
    return result;
}

// Sends by FTP whatever upload_method says, with the defaults of Sharing and without printing a
// manifest. The result is logged as usual.
UploadResult upload_via_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                            const ServerConfig& config) {
    return send_upload(prepare_ftp(report_path, scan_type, config, Sharing{}), report_path, scan_type);
}

// The HTTP counterpart, equally independent of upload_method; system_info supplies the machine
// fields.
UploadResult upload_via_http(const std::filesystem::path& report_path, std::string_view scan_type,
                             const Json& system_info, const ServerConfig& config) {
    return send_upload(prepare_http(report_path, scan_type, system_info, config, Sharing{}), report_path, scan_type);
}

}  // namespace pexlo::upload::ui_copy
