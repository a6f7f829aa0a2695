/*
 * Sends one report to the configured server, as an HTTP form or by FTP, and returns the outcome as
 * a result, not an exception, on the HTTP path. The settings are built in layers from defaults, a
 * file and environment variables. The work has two stages: preparing fixes what will leave the
 * machine (content, name, form fields, destination), and sending transmits just that. This lets a
 * caller look at the prepared payload in between. The HTTP path retries, removes secrets from
 * errors and logs its result; the FTP path hands over to the shared FTP upload with this engine's
 * texts.
 */
#include "upload/engine_copy.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "app/constants.h"
#include "app/engine_protocol.h"
#include "platform/host.h"
#include "platform/output.h"
#include "probe/text.h"
#include "probe/values.h"
#include "upload/ftp_upload.h"
#include "upload/identifiers.h"
#include "upload/naming.h"
#include "upload/texts.h"
#include "upload/transfer.h"
#include "upload/upload_log.h"

namespace pexlo::upload::engine_copy {
namespace {

using platform::host;
using platform::say;

// Passed to upload_by_ftp by send_upload. The names in braces are still unfilled here, so a
// changed text should keep their spelling.
const FtpPolicy FTP_POLICY = {
    .incomplete_error = "Missing FTP credentials in configuration",
    .fixed_timeout_seconds = std::nullopt,
    .after_login = "Connected to FTP server successfully",
    .creation = DirectoryCreation::EveryPrefix,
    .directory_error = "Could not access upload directory {dir}: {error}",
    .before_store = "Uploading report as {name}...",
    .after_store = "✅ Report uploaded successfully to {dir}{name}",
    .quit_failure_fails = true,
    .success_message = "Report uploaded successfully to FTP server",
    .ftp_error = "FTP Error: {error}",
    .ftp_error_line = "❌ FTP upload failed: FTP Error: {error}",
    .other_error = "Upload Error: {error}",
    .other_error_line = "❌ Upload failed: Upload Error: {error}",
};

// Case and outer blanks do not matter: " Yes " turns it on. Anything else, such as "on" or an
// unset variable, leaves it off.
bool auto_upload_from(const std::optional<std::string>& value) {
    if (!value) return false;
    const auto text = probe::lower(probe::trim(*value));
    return text == "true" || text == "1" || text == "yes";
}

// A missing key or a value that is not an object gives an empty text, so callers need not check
// the shape first.
std::string system_text(const Json& system_info, const char* key) {
    if (!system_info.is_object()) return {};
    const auto it = system_info.find(key);
    return it == system_info.end() ? std::string() : probe::text_of(*it);
}

// Sends the request up to max_retries times; fills result and prints as the engine does.
void send_with_retries(const MultipartPost& post, long long max_retries, const std::string& upload_id,
                       const std::vector<std::string>& secrets, UploadResult& result) {
    // max_retries counts all attempts, the first included: 3 means three requests. post_multipart
    // rewinds the file each time, so the same `post` can be reused.
    for (long long attempt = 1; attempt <= max_retries; ++attempt) {
        const bool last = attempt == max_retries;
        say(fmt::format("Upload attempt {}/{}...", attempt, max_retries));
        const HttpAnswer answer = post_multipart(post);
        switch (answer.failure) {
            case HttpAnswer::Failure::None:
                // Leaves only the switch and goes on to the status; the `continue` of the cases
                // below goes to the next attempt of the loop.
                break;
            case HttpAnswer::Failure::Timeout:
                if (last) {
                    result.error = "Upload timeout - server may be slow or unreachable";
                } else {
                    say("   Upload timeout, retrying...");
                }
                continue;
            case HttpAnswer::Failure::Connection:
                if (last) {
                    result.error = "Connection failed - check internet connection and server URL";
                } else {
                    say("   Connection failed, retrying...");
                }
                continue;
            case HttpAnswer::Failure::Other:
                // Not retried, since such a failure lies in the request or its set-up and would
                // come back unchanged.
                result.error = "Upload request failed: " + first_chars(answer.error, 200);
                return;
        }
        if (answer.status == 200) {
            // Parsing without exceptions marks bad input as discarded. This case ends the upload
            // without another attempt, because the server has already answered 200.
            const Json body = Json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
            if (body.is_discarded()) {
                result.error = "Upload request failed: the server's answer is not JSON: " +
                               first_chars(answer.body, 200);
                return;
            }
            // Any valid JSON is enough for success; the link is optional and stays empty if the
            // server sends none.
            result.success = true;
            result.message = "Report uploaded successfully";
            if (body.is_object()) {
                if (const auto url = body.find("view_url"); url != body.end()) {
                    result.server_url = redact(probe::text_of(*url), secrets);
                }
            }
            // This is the ID made during preparation and sent in the metadata, not one taken from
            // the answer.
            result.upload_id = upload_id;
            return;
        }
        // 401 and 413 are final: the same key and the same file would only be refused again.
        if (answer.status == 401) {
            result.error = "Authentication failed - check API key";
            return;
        }
        if (answer.status == 413) {
            result.error = "File too large for server";
            return;
        }
        // Every other status is tried again. With three attempts that all get 503, two notices are
        // printed and the third sets "Server error 503: ..." with at most 200 characters of the
        // body.
        if (last) {
            result.error = fmt::format("Server error {}: {}", answer.status, first_chars(answer.body, 200));
        } else {
            say(fmt::format("   Upload failed (HTTP {}), retrying...", answer.status));
        }
    }
}

}  // namespace

// An empty variable counts as unset. The default name is relative, so the file is looked for in
// the current working directory.
ServerConfig get_server_config() {
    const auto named = host().env(app::CONFIG_FILE_VARIABLE);
    return get_server_config(named && !named->empty() ? std::filesystem::path(*named) : "server_config.json");
}

ServerConfig get_server_config(const std::filesystem::path& file) {
    // Later layers win: these defaults first, then the file if it exists, then the variables that
    // are set.
    ServerConfig config = default_server_config("http", false);
    try {
        if (std::filesystem::exists(file)) merge_server_config_file(config, file);
        const auto set = [&](std::string_view variable) { return host().env(variable); };
        if (auto value = set(app::UPLOAD_METHOD_VARIABLE)) config["upload_method"] = *value;
        if (auto value = set(app::UPLOAD_URL_VARIABLE)) config["upload_url"] = *value;
        if (auto value = set(app::API_KEY_VARIABLE)) config["api_key"] = *value;
        if (auto value = set(app::FTP_HOST_VARIABLE)) set_ftp_setting(config, "host", *value);
        if (auto value = set(app::FTP_USER_VARIABLE)) set_ftp_setting(config, "username", *value);
        if (auto value = set(app::FTP_PASS_VARIABLE)) set_ftp_setting(config, "password", *value);
    } catch (const std::exception& e) {
        // The error text may quote the settings, so the secrets known so far are removed before it
        // is printed. The caller still gets a usable configuration.
        say(redact(std::string("Warning: Could not load server config: ") + e.what(), secrets_of(config)));
    }
    // Outside the try block and without a condition, so the environment alone decides: a value
    // from the file is overwritten even when the variable is unset.
    config["auto_upload"] = auto_upload_from(host().env(app::AUTO_UPLOAD_VARIABLE));
    return config;
}

// Only "1" counts, apart from outer blanks; "true" or "yes", which turn on the automatic upload,
// do not work here.
Sharing sharing_from_environment() {
    const auto value = host().env(app::REMOVE_IDENTIFIERS_VARIABLE);
    return {.remove_identifiers = value && probe::trim(*value) == "1"};
}

// Does both stages in one go, with settings and sharing choice read from the environment at the
// time of the call.
UploadResult upload_report_to_server(const std::filesystem::path& report_path, std::string_view scan_type,
                                     const Json& system_info) {
    return send_upload(prepare_upload(report_path, scan_type, system_info, get_server_config(),
                                      sharing_from_environment()),
                       report_path, scan_type);
}

// Without a computer name its underscore goes too: "PEXLO_Report_PC1_full_<stamp>.html" becomes
// "PEXLO_Report_full_<stamp>.html". The finished name passes through safe_remote_name as a whole,
// because the scan type comes from the caller.
std::string ftp_upload_name(std::string_view scan_type, const Json& system_info, const std::string& stamp) {
    const std::string computer = computer_for_name(system_text(system_info, "computer_name"));
    if (computer.empty()) return safe_remote_name(fmt::format("PEXLO_Report_{}_{}.html", scan_type, stamp));
    return safe_remote_name(fmt::format("PEXLO_Report_{}_{}_{}.html", computer, scan_type, stamp));
}

namespace {

PreparedUpload prepare_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                           const Json& given_system_info, const ServerConfig& config, const Sharing& sharing) {
    PreparedUpload upload;
    upload.config = config;
    upload.payload.ftp = true;
    upload.payload.destination = ftp_destination(config);
    // The content is kept in memory only when it has to be rewritten for the removal of
    // identifiers.
    upload.payload.file = outgoing_file(report_path, /*keep_content=*/sharing.remove_identifiers);
    Json system_info = given_system_info;
    if (sharing.remove_identifiers) {
        // Built from the unchanged system information, which tells it what to look for; the same
        // object then treats both the file and the JSON.
        UploadRedaction redaction(given_system_info);
        redaction.redact_file(upload.payload.file);
        system_info = redaction.json(given_system_info);
        upload.payload.identifiers_removed = true;
    }
    // Must follow the redaction: the name contains the computer name, which would otherwise leave
    // the machine in the file name.
    upload.payload.file.name = ftp_upload_name(scan_type, system_info, UploadStamp::now().joined());
    return upload;
}

PreparedUpload prepare_http(const std::filesystem::path& report_path, std::string_view scan_type,
                            const Json& given_system_info, const ServerConfig& config, const Sharing& sharing) {
    PreparedUpload upload;
    upload.config = config;
    auto& payload = upload.payload;
    // For the payload's description only; send_http posts to the full address from the
    // configuration.
    payload.destination = address_without_credentials(http_settings_of(config).upload_url);
    std::error_code ec;
    // The error_code forms do not throw, and `ec` is tested last so that it covers both calls. A
    // missing or oversized file is still prepared, and send_http reports the reason.
    const bool sendable = std::filesystem::exists(report_path, ec) &&
                          std::filesystem::file_size(report_path, ec) <= MAX_REPORT_BYTES && !ec;
    // A report too large to send is never read whole.
    payload.file = outgoing_file(report_path, /*keep_content=*/sendable && sharing.remove_identifiers);
    Json system_info = given_system_info;
    if (sharing.remove_identifiers) {
        UploadRedaction redaction(given_system_info);
        redaction.redact_file(payload.file);
        system_info = redaction.json(given_system_info);
        payload.identifiers_removed = true;
    }
    payload.file.field = "report";
    payload.file.name = "report.html";
    payload.file.content_type = "text/html";
    try {
        // Stands in when the file is missing or too large and is therefore not read.
        std::string hash = "00000000";
        if (sendable) {
            // Hashes the outgoing content after the redaction, not the original report. The first
            // 8 of 32 hex digits are used: empty content gives "d41d8cd9".
            const auto file = open_outgoing(payload.file);
            hash = md5_hex(*file).substr(0, 8);
        }
        const UploadStamp stamp = UploadStamp::now();
        // A null serial number counts as missing, so the ID says "unknown".
        const bool has_serial = system_info.is_object() && system_info.contains("serial_number") &&
                                !system_info["serial_number"].is_null();
        const std::string serial = has_serial ? system_text(system_info, "serial_number") : "unknown";
        // With no serial number the ID reads
        // "PEXLO_full_<timestamp>_<ms>_unknown_d41d8cd9_<rand>". The serial number comes from the
        // redacted information, so the ID does not bring back what was removed.
        upload.upload_id =
            fmt::format("PEXLO_{}_{}_{}_{}_{}_{}", scan_type, stamp.timestamp, stamp.ms, serial, hash, stamp.rand);

        Json metadata = Json::object();
        metadata["upload_id"] = upload.upload_id;
        metadata["scan_type"] = scan_type;
        metadata["timestamp"] = iso_timestamp_now();
        // An unknown size is written as 0 here, but send_http refuses to send such a file.
        metadata["file_size"] = payload.file.size.value_or(0);
        metadata["client_version"] = fmt::format("{} v{}", app::APP_NAME, app::APP_VERSION);
        metadata["system_info"] = system_info.is_null() ? Json::object() : system_info;
        // The `replace` handler swaps invalid UTF-8 for a replacement character, where the default
        // would throw; one odd device name does not stop the upload.
        payload.fields = {
            {"metadata", metadata.dump(-1, ' ', /*ensure_ascii=*/true, Json::error_handler_t::replace)},
            {"upload_type", "html_report"}};
    } catch (const std::exception& e) {
        // Stored and not thrown, so the caller still gets the payload to show; send_http returns
        // this text instead of sending.
        upload.preparation_error = "Upload error: " + first_chars(e.what(), 200);
    }
    return upload;
}

// Checks, sends and reports one prepared upload. No std::exception from the work in the try block
// gets out; it becomes the result's error.
UploadResult send_http(const PreparedUpload& upload, const std::filesystem::path& report_path) {
    const HttpSettings http = http_settings_of(upload.config);
    const auto secrets = secrets_of(upload.config);
    const auto& payload = upload.payload;
    UploadResult result;
    try {
        if (!transfer_client_available()) {
            result.error = NO_HTTP_CLIENT;
        } else {
            say("Uploading report to server...");
            std::error_code ec;
            // Looks at the disk again, since time may have passed since preparation and the report
            // may have been deleted or replaced.
            if (!std::filesystem::exists(report_path, ec)) {
                result.error = "Report file not found: " + report_path.string();
            } else if (const auto size = std::filesystem::file_size(report_path); size > MAX_REPORT_BYTES) {
                // Size in units of 1,048,576 bytes: 62,914,560 bytes are shown as "60.0MB".
                result.error = fmt::format("Report file too large: {:.1f}MB (max 50MB)",
                                           static_cast<double>(size) / (1024.0 * 1024.0));
            } else if (!upload.preparation_error.empty()) {
                result.error = upload.preparation_error;
            } else {
                // Owns the stream for all attempts; `post` gets only a plain pointer to it, so it
                // has to live until send_with_retries returns.
                const auto file = open_outgoing(payload.file);
                // The size is the announced length of the file part, so nothing is sent without
                // it.
                if (!payload.file.size) throw std::runtime_error("cannot read the size of " + report_path.string());
                MultipartPost post;
                post.url = http.upload_url;
                post.bearer_token = http.api_key;
                post.user_agent = fmt::format("VORQUIL-PEXLO/{}", app::APP_VERSION);
                for (const auto& field : payload.fields) post.fields.emplace_back(field.name, field.value);
                post.file_field = payload.file.field;
                post.file_name = payload.file.name;
                post.file_content_type = payload.file.content_type;
                post.file = file.get();
                post.file_size = *payload.file.size;
                // Fractions of a second survive down to the millisecond: 2.5 becomes 2500.
                post.timeout =
                    std::chrono::milliseconds(static_cast<long long>(http.timeout_seconds * 1000.0));
                post.trust.ca_file = ca_file_of(upload.config);

                send_with_retries(post, http.max_retries, upload.upload_id, secrets, result);
                if (result.success) {
                    say("✅ Report uploaded successfully!");
                    say("   Upload ID: " + result.upload_id);
                    if (!result.server_url.empty()) say("   View online: " + result.server_url);
                }
            }
        }
    } catch (const std::exception& e) {
        // Starts over, so that fields already filled before the exception do not stay beside the
        // error.
        result = UploadResult{};
        result.error = "Upload error: " + first_chars(e.what(), 200);
    }
    // Every error path ends here, including texts quoted from the server's answer, so no branch
    // needs its own redaction.
    result.error = redact(std::move(result.error), secrets);
    return result;
}

}  // namespace

// Picks the way once. The FTP branch marks the payload, and send_upload follows that mark and does
// not ask the configuration again.
PreparedUpload prepare_upload(const std::filesystem::path& report_path, std::string_view scan_type,
                              const Json& system_info, const ServerConfig& config, const Sharing& sharing) {
    return uses_ftp(config) ? prepare_ftp(report_path, scan_type, system_info, config, sharing)
                            : prepare_http(report_path, scan_type, system_info, config, sharing);
}

// Takes what prepare_upload returned. The path must name the same report: the HTTP way checks that
// file again and writes its path to the log.
UploadResult send_upload(const PreparedUpload& upload, const std::filesystem::path& report_path,
                         std::string_view scan_type) {
    // The engine's FTP uploads are not logged.
    if (upload.payload.ftp) return upload_by_ftp(FTP_POLICY, upload.config, upload.payload.file);
    UploadResult result = send_http(upload, report_path);
    // Failures are logged as well as successes, together with the manifest of what was prepared.
    log_upload_result(report_path, scan_type, result, manifest_json(manifest_of(upload.payload)));
    return result;
}

// Uses FTP whatever method the configuration names, and takes default sharing settings instead of
// those from the environment.
UploadResult upload_via_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                            const Json& system_info, const ServerConfig& config) {
    return send_upload(prepare_ftp(report_path, scan_type, system_info, config, Sharing{}), report_path, scan_type);
}

// The HTTP counterpart: the configured method is not consulted, and the result is logged by
// send_upload.
UploadResult upload_via_http(const std::filesystem::path& report_path, std::string_view scan_type,
                             const Json& system_info, const ServerConfig& config) {
    return send_upload(prepare_http(report_path, scan_type, system_info, config, Sharing{}), report_path, scan_type);
}

void log_upload_result(const std::filesystem::path& report_path, std::string_view scan_type,
                       const UploadResult& result, const Json& manifest) {
    // The qualified name selects the shared function, which takes the log as its first argument;
    // this wrapper only supplies the engine's own log.
    upload::log_upload_result(engine_upload_log(), report_path, scan_type, result, manifest);
}

}  // namespace pexlo::upload::engine_copy
