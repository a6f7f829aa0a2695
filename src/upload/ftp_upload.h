// The FTP upload both copies share; a policy holds what the copies do differently.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "upload/manifest.h"
#include "upload/server_config.h"
#include "upload/upload_result.h"

namespace pexlo::upload {

enum class DirectoryCreation {
    WholePathOnce,  // one MKD of the whole path; a permanent refusal of it or of the next CWD fails
    EveryPrefix,    // MKD of every prefix from the root, refusals ignored; then CWD, which must work
};

// Texts are fmt formats with the named arguments given in the comments.
struct FtpPolicy {
    std::string_view incomplete_error;
    std::optional<double> fixed_timeout_seconds;  // none: the configuration's timeout
    std::string_view after_login;                 // printed after the login when not empty
    DirectoryCreation creation = DirectoryCreation::WholePathOnce;
    std::string_view directory_error;   // {dir}, {error}
    std::string_view before_store;      // {name}
    std::string_view after_store;       // {dir}, {name}
    bool quit_failure_fails = false;    // else QUIT is sent on every way out and its failure ignored
    std::string_view success_message;   // {name}
    std::string_view ftp_error;         // {error}: protocol, socket, TLS or end-of-stream failures
    std::string_view ftp_error_line;    // {error}
    std::string_view other_error;       // {error}
    std::string_view other_error_line;  // {error}
};

// The prefixes of a remote directory from the root: "/Reports/2025/" gives "/Reports", "/Reports/2025".
std::vector<std::string> directory_prefixes(std::string_view directory);

// The address an FTP upload goes to, as its manifest names it: "ftp://{host}:{port}{directory}".
std::string ftp_destination(const ServerConfig& config);

// Whether host, user name and password are all set; without them nothing is sent.
bool ftp_settings_complete(const ServerConfig& config);

// Uploads the file under its name into ftp_settings.upload_directory. Never throws.
UploadResult upload_by_ftp(const FtpPolicy& policy, const ServerConfig& config, const OutgoingFile& file);

}  // namespace pexlo::upload
