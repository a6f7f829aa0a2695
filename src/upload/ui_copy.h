// The interface copy of the upload: used inside the desktop application by component scans and
// scenario diagnoses. Its configuration comes from server_config_path(); every upload is logged in
// upload_log.json.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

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

// Reads the configuration afresh and uploads by FTP or HTTP. Never throws.
UploadResult upload_report_to_server(const std::filesystem::path& report_path, std::string_view scan_type,
                                     const Json& system_info);

UploadResult upload_via_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                            const ServerConfig& config);
UploadResult upload_via_http(const std::filesystem::path& report_path, std::string_view scan_type,
                             const Json& system_info, const ServerConfig& config);

// "PEXLO_UI_Report_{computer}_{scan type}_{stamp}{extension}" with this computer's network name.
std::string upload_name(const std::filesystem::path& report_path, std::string_view scan_type,
                        const std::string& stamp);

}  // namespace pexlo::upload::ui_copy
