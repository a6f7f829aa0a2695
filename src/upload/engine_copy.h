// The engine copy of the upload: used by the scan engine after a full system scan. Its configuration
// comes from PEXLO_CONFIG_FILE (else server_config.json in the working directory) and the PEXLO_*
// variables; only its HTTP uploads are logged, in diagnosis_logs/upload_history.json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "upload/manifest.h"
#include "upload/server_config.h"
#include "upload/upload_result.h"

namespace pexlo::upload::engine_copy {

// Reports larger than this are refused before connecting.
inline constexpr std::uintmax_t MAX_REPORT_BYTES = 50ull * 1024 * 1024;

// Defaults (HTTP, no automatic upload), the file, the PEXLO_* overrides whenever set, and last
// auto_upload from PEXLO_AUTO_UPLOAD alone ("true", "1" or "yes", trimmed, any case).
ServerConfig get_server_config();
// The same with the configuration file given (read when it exists).
ServerConfig get_server_config(const std::filesystem::path& file);

// How a report is shared.
struct Sharing {
    bool remove_identifiers = false;  // the report, its data and the metadata are sent redacted
};

// The window hands the setting over in PEXLO_REMOVE_IDENTIFIERS ("1" means on).
Sharing sharing_from_environment();

// One upload, prepared before anything is sent: what is sent is payload, and nothing else.
struct PreparedUpload {
    ServerConfig config;
    UploadPayload payload;
    std::string upload_id;       // HTTP: the id the upload is logged under
    std::string preparation_error;  // why it cannot be sent, told when sending; empty when it can
};

// Reads the report (and removes the identifiers when asked); never throws and never connects.
PreparedUpload prepare_upload(const std::filesystem::path& report_path, std::string_view scan_type,
                              const Json& system_info, const ServerConfig& config, const Sharing& sharing);
// Sends a prepared upload by its method, logging HTTP uploads with their manifest. Never throws.
UploadResult send_upload(const PreparedUpload& upload, const std::filesystem::path& report_path,
                         std::string_view scan_type);

// Reads the configuration afresh and uploads by FTP or HTTP. Never throws.
UploadResult upload_report_to_server(const std::filesystem::path& report_path, std::string_view scan_type,
                                     const Json& system_info);

UploadResult upload_via_ftp(const std::filesystem::path& report_path, std::string_view scan_type,
                            const Json& system_info, const ServerConfig& config);
UploadResult upload_via_http(const std::filesystem::path& report_path, std::string_view scan_type,
                             const Json& system_info, const ServerConfig& config);

// Records one upload in the engine's log (newest first, 100 entries), with its manifest when given.
void log_upload_result(const std::filesystem::path& report_path, std::string_view scan_type,
                       const UploadResult& result, const Json& manifest = nullptr);

// "PEXLO_Report_{computer}_{scan type}_{stamp}.html", without the computer part when computer_name of
// the system information is missing or empty.
std::string ftp_upload_name(std::string_view scan_type, const Json& system_info, const std::string& stamp);

}  // namespace pexlo::upload::engine_copy
