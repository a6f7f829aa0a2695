// The interface copy of the upload: used inside the desktop application by component scans and
// scenario diagnoses. Its configuration comes from server_config_path(); every upload is logged in
// upload_log.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "upload/manifest.h"
#include "upload/server_config.h"
#include "upload/upload_result.h"

namespace pexlo::upload::ui_copy {

// Defaults (FTP, automatic upload allowed), the file, then UPLOAD_METHOD, FTP_HOST, FTP_USERNAME and
// FTP_PASSWORD when set and not empty. A failure prints a warning and keeps what was merged.
ServerConfig get_server_config();

// The upload gate: auto_upload of this copy's configuration and share_reports exactly true.
bool uploads_allowed();

// Uploads when the report is given and the gate is open, printing what happened; nullopt when it did
// nothing. Never throws.
std::optional<UploadResult> upload_report_if_allowed(const std::filesystem::path& report_file,
                                                     std::string_view scan_type, const Json& system_info);

// How a file is shared.
struct Sharing {
    bool remove_identifiers = false;  // the file, its data and the metadata are sent redacted
    bool file_is_redacted = false;    // the file is a redacted record already and is sent as it is
    std::string content_type = "text/html";
};

// The user's setting "Remove identifiers from shared reports".
Sharing sharing_from_settings();

// One upload, prepared before anything is sent: what is sent is payload, and nothing else.
struct PreparedUpload {
    ServerConfig config;
    UploadPayload payload;
};

// Reads the file (and removes the identifiers when asked); never throws and never connects.
PreparedUpload prepare_upload(const std::filesystem::path& report_path, std::string_view scan_type,
                              const Json& system_info, const ServerConfig& config, const Sharing& sharing);
// Sends a prepared upload by its method and logs it with its manifest. Never throws.
UploadResult send_upload(const PreparedUpload& upload, const std::filesystem::path& report_path,
                         std::string_view scan_type);

// Reads the configuration afresh, prints the manifest and uploads by FTP or HTTP. Never throws.
UploadResult upload_report_to_server(const std::filesystem::path& report_path, std::string_view scan_type,
                                     const Json& system_info);

UploadResult upload_via_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                            const ServerConfig& config);
UploadResult upload_via_http(const std::filesystem::path& report_path, std::string_view scan_type,
                             const Json& system_info, const ServerConfig& config);

// "PEXLO_UI_Report_{computer}_{scan type}_{stamp}{extension}" with this computer's network name (or
// the name given).
std::string upload_name(const std::filesystem::path& report_path, std::string_view scan_type,
                        const std::string& stamp);
std::string upload_name(const std::filesystem::path& report_path, std::string_view scan_type,
                        const std::string& stamp, std::string_view computer);

}  // namespace pexlo::upload::ui_copy
