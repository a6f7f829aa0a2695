// ServerConfig: the upload configuration both copies read from server_config.json and the environment.
// The copies differ in defaults, in where the file is found and in which variables override it; the
// reading and merging itself is shared here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "upload/upload_result.h"

namespace pexlo::upload {

using ServerConfig = Json;

// Placeholders meaning that nothing is configured. The host of the URL is in the reserved .invalid
// domain, so a report can never go to a real server by default.
inline constexpr std::string_view DEFAULT_UPLOAD_URL = "https://reports.invalid/api/reports/upload";
inline constexpr std::string_view DEFAULT_API_KEY = "no-api-key-configured";

// upload_method, upload_url, api_key, timeout, max_retries, auto_upload, ftp_settings, in this order.
// The two copies differ only in the default method and auto_upload.
ServerConfig default_server_config(std::string_view upload_method, bool auto_upload);

// Overlays a parsed server_config.json: its top-level keys replace the defaults, the keys of its
// ftp_settings map replace the default FTP settings one by one, unknown keys are carried along.
// Throws std::runtime_error when the document is not a JSON object.
void merge_server_config(ServerConfig& config, const Json& file);

// The largest server_config.json that is read; a real one holds well under a kilobyte. It is read on the
// interface thread too (the first-run sharing question), where a parse of this much stays a few
// milliseconds.
inline constexpr std::uintmax_t MAX_SERVER_CONFIG_BYTES = 64 * 1024;

// Reads, parses and merges a server_config.json. A relative ca_file in it is resolved against the
// file's folder. Throws std::runtime_error naming the file when it cannot be read or parsed, or when it
// is larger than MAX_SERVER_CONFIG_BYTES (then it is not read at all).
void merge_server_config_file(ServerConfig& config, const std::filesystem::path& file);

// Sets one key of ftp_settings (an ftp_settings that is not a map is replaced by the defaults first).
void set_ftp_setting(ServerConfig& config, const std::string& key, const std::string& value);

// "ftp" in any case means FTP; every other value, also a non-text one, means HTTP.
bool uses_ftp(const ServerConfig& config);

struct FtpSettings {
    std::string host;
    std::string username;
    std::string password;
    long port = 21;
    std::string upload_directory = "/Reports/";
    bool use_passive = true;
    bool use_tls = false;
};

struct HttpSettings {
    std::string upload_url;
    std::string api_key;
    double timeout_seconds = 30;
    long long max_retries = 3;
};

// Each setting with its default when it is missing or of an unusable type.
FtpSettings ftp_settings_of(const ServerConfig& config);
HttpSettings http_settings_of(const ServerConfig& config);
// The HTTP time-out, which the engine copy also uses to connect by FTP.
double timeout_of(const ServerConfig& config);

// The private CA bundle to trust instead of the system's (the optional key ca_file); empty for the
// system's trusted authorities. Certificates and host names are verified either way.
std::string ca_file_of(const ServerConfig& config);

// The FTP password and the API key: texts that must never be printed, logged or returned.
std::vector<std::string> secrets_of(const ServerConfig& config);

}  // namespace pexlo::upload
