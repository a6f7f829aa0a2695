/*
 * Builds the server configuration as JSON and turns it into typed settings for the transfers.
 * Defaults come first, then merge_server_config_file and set_ftp_setting write over them. The
 * readers, such as ftp_settings_of and http_settings_of, take the finished JSON and supply
 * fallbacks again, because a merged file may have put null or another type in place of a default.
 */
#include "upload/server_config.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "platform/files.h"
#include "probe/text.h"
#include "probe/values.h"
#include "upload/texts.h"

namespace pexlo::upload {
namespace {

Json default_ftp_settings() {
    Json ftp = Json::object();
    ftp["host"] = "";
    ftp["username"] = "";
    ftp["password"] = "";
    ftp["port"] = 21;
    ftp["upload_directory"] = "/Reports/";
    ftp["use_passive"] = true;
    ftp["use_tls"] = false;
    return ftp;
}

// Returns a reference into config, or to a static empty object when ftp_settings is missing or not
// an object, so lookups then find nothing and use their fallbacks. The static keeps that reference
// valid after the return.
const Json& ftp_map(const ServerConfig& config) {
    static const Json empty = Json::object();
    const auto it = config.find("ftp_settings");
    return it != config.end() && it->is_object() ? *it : empty;
}

std::string text_setting(const Json& map, const char* key, std::string_view fallback) {
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? std::string(fallback) : probe::text_of(*it);
}

// The fallback covers a missing key alone; a null that is present goes through truthy, unlike in
// text_setting.
bool flag_setting(const Json& map, const char* key, bool fallback) {
    const auto it = map.find(key);
    return it == map.end() ? fallback : truthy(*it);
}

// Numbers, or texts holding a number, as the file may carry either.
std::optional<double> number_setting(const Json& map, const char* key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    if (it->is_number()) return it->get<double>();
    if (it->is_string()) return probe::parse_number(it->get_ref<const std::string&>());
    return std::nullopt;
}

}  // namespace

ServerConfig default_server_config(std::string_view upload_method, bool auto_upload) {
    ServerConfig config = ServerConfig::object();
    config["upload_method"] = upload_method;
    config["upload_url"] = DEFAULT_UPLOAD_URL;
    config["api_key"] = DEFAULT_API_KEY;
    config["timeout"] = 30;
    config["max_retries"] = 3;
    config["auto_upload"] = auto_upload;
    config["ftp_settings"] = default_ftp_settings();
    return config;
}

void merge_server_config(ServerConfig& config, const Json& file) {
    if (!file.is_object()) throw std::runtime_error("the configuration is not a JSON object");
    for (const auto& [key, value] : file.items()) {
        // operator[] adds a null entry for a key that config lacks, so unknown keys from the file
        // are kept too.
        auto& target = config[key];
        // FTP settings merge key by key: a file giving just a host keeps port 21 and the other
        // defaults. A value of another type replaces the whole entry.
        if (key == "ftp_settings" && value.is_object() && target.is_object()) {
            for (const auto& [ftp_key, ftp_value] : value.items()) target[ftp_key] = ftp_value;
        } else {
            target = value;
        }
    }
}

// The size cap and the parse come before the merge, so a file that fails either leaves config
// unchanged.
void merge_server_config_file(ServerConfig& config, const std::filesystem::path& file) {
    const auto read = platform::read_file_capped(file, MAX_SERVER_CONFIG_BYTES);
    if (read.state == platform::CappedRead::State::TooLarge) {
        throw std::runtime_error(file.string() + " is too large (" + platform::size_for_message(read.size) +
                                 "; at most " + platform::size_for_message(MAX_SERVER_CONFIG_BYTES) +
                                 " is read)");
    }
    if (read.state != platform::CappedRead::State::Read)
        throw std::runtime_error("cannot read " + file.string());
    Json parsed;
    try {
        parsed = Json::parse(read.content);
    } catch (const Json::parse_error& e) {
        // The library's message quotes the text it last read, which may be part of a password.
        throw std::runtime_error("cannot parse " + file.string() + ": invalid JSON at byte " +
                                 std::to_string(e.byte));
    }
    merge_server_config(config, parsed);
    // Has to follow the merge, which copies the path as written. A relative path is resolved
    // against the configuration file's directory rather than the working directory: "certs/ca.pem"
    // beside /etc/pexlo/server_config.json becomes /etc/pexlo/certs/ca.pem.
    if (const auto it = parsed.find("ca_file"); it != parsed.end() && it->is_string() && !it->empty()) {
        const std::filesystem::path ca = it->get<std::string>();
        if (ca.is_relative())
            config["ca_file"] = (std::filesystem::absolute(file).parent_path() / ca).string();
    }
}

void set_ftp_setting(ServerConfig& config, const std::string& key, const std::string& value) {
    auto& ftp = config["ftp_settings"];
    // A file may have replaced ftp_settings with a null or a text; the defaults are restored first
    // so the key has an object to go into.
    if (!ftp.is_object()) ftp = default_ftp_settings();
    ftp[key] = value;
}

// The comparison ignores case, so "FTP" matches. A missing method, one that is not a string, or
// any other word gives false, and the engine copy then uses HTTP.
bool uses_ftp(const ServerConfig& config) {
    const auto it = config.find("upload_method");
    if (it == config.end() || !it->is_string()) return false;
    return probe::lower(it->get_ref<const std::string&>()) == "ftp";
}

FtpSettings ftp_settings_of(const ServerConfig& config) {
    const Json& ftp = ftp_map(config);
    FtpSettings settings;
    settings.host = text_setting(ftp, "host", "");
    settings.username = text_setting(ftp, "username", "");
    settings.password = text_setting(ftp, "password", "");
    if (const auto port = number_setting(ftp, "port")) settings.port = static_cast<long>(*port);
    settings.upload_directory = text_setting(ftp, "upload_directory", "/Reports/");
    settings.use_passive = flag_setting(ftp, "use_passive", true);
    settings.use_tls = flag_setting(ftp, "use_tls", false);
    return settings;
}

// Zero, negative, infinite and unreadable values all give 30 seconds, so callers can rely on a
// positive, finite number. The text "45" works like the number 45.
double timeout_of(const ServerConfig& config) {
    const auto timeout = number_setting(config, "timeout");
    return timeout && std::isfinite(*timeout) && *timeout > 0 ? *timeout : 30.0;
}

HttpSettings http_settings_of(const ServerConfig& config) {
    HttpSettings settings;
    settings.upload_url = text_setting(config, "upload_url", DEFAULT_UPLOAD_URL);
    settings.api_key = text_setting(config, "api_key", DEFAULT_API_KEY);
    settings.timeout_seconds = timeout_of(config);
    if (const auto retries = number_setting(config, "max_retries"); retries && std::isfinite(*retries)) {
        // The fraction is cut off, so 2.9 gives 2. Without a finite number the default of
        // HttpSettings stays.
        settings.max_retries = static_cast<long long>(*retries);
    }
    return settings;
}

std::string ca_file_of(const ServerConfig& config) {
    return text_setting(config, "ca_file", "");
}

// Reads the values in force after all merging, so call it on the same config the upload uses;
// otherwise redact would look for outdated texts.
std::vector<std::string> secrets_of(const ServerConfig& config) {
    return {text_setting(ftp_map(config), "password", ""), text_setting(config, "api_key", "")};
}

}  // namespace pexlo::upload
