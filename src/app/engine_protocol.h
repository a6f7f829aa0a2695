// What the window and its scan engine child agree on. The two are separate processes that share only the
// working directory (progress file, reports folder), the command line, the environment and the exit
// status.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pexlo::app {

// ---- Command line ----------------------------------------------------------------------------------

// The first argument that starts this executable as the scan engine.
inline constexpr std::string_view ENGINE_ROLE_ARGUMENT = "--scan-engine";
inline constexpr std::string_view COMPONENTS_OPTION = "--components";
inline constexpr std::string_view SCAN_TYPE_OPTION = "--scan-type";
inline constexpr std::string_view SCENARIO_OPTION = "--scenario";

// ---- Progress file ---------------------------------------------------------------------------------

// In the working directory; the engine replaces its whole content on every write, the window polls it.
inline constexpr std::string_view PROGRESS_FILE = "scan_progress.txt";
// The content is "value|step text" without a line end; the value alone is also read.
inline constexpr char PROGRESS_SEPARATOR = '|';

// "value|step text".
std::string progress_text(int value, std::string_view step);

// ---- Reports ---------------------------------------------------------------------------------------

// Every HTML report lies in this folder of the working directory.
inline constexpr std::string_view REPORTS_FOLDER = "reports";

// Engine reports are named PEXLO_{kind}_Scan_{timestamp}_{ms}_{rand}.html, numbered (_2, _3, ... before
// the extension) when that name is taken; the window finds them by the pattern PEXLO_*_Scan_*.html.
inline constexpr std::string_view ENGINE_REPORT_PREFIX = "PEXLO_";
inline constexpr std::string_view ENGINE_REPORT_KIND_END = "_Scan_";
inline constexpr std::string_view ENGINE_REPORT_EXTENSION = ".html";
// The kind of a full scan's report; other scan types name their kind after themselves.
inline constexpr std::string_view FULL_SCAN_REPORT_KIND = "Comprehensive";

// PEXLO_{kind}_Scan_{timestamp}_{ms}_{rand}.html, ms written with three digits.
std::string engine_report_name(std::string_view kind, std::string_view timestamp, int milliseconds,
                               int random);
// True when the file name matches PEXLO_*_Scan_*.html with a non-empty kind.
bool is_engine_report_name(std::string_view file_name);

// ---- Environment -----------------------------------------------------------------------------------

// Exactly "0" keeps the engine from opening its report.
inline constexpr std::string_view OPEN_REPORT_VARIABLE = "PEXLO_OPEN_REPORT";
// The upload configuration file the window found (empty when none).
inline constexpr std::string_view CONFIG_FILE_VARIABLE = "PEXLO_CONFIG_FILE";
// The window's upload gate: "1" or "0".
inline constexpr std::string_view AUTO_UPLOAD_VARIABLE = "PEXLO_AUTO_UPLOAD";
// The window's "Remove identifiers from shared reports": "1" or "0".
inline constexpr std::string_view REMOVE_IDENTIFIERS_VARIABLE = "PEXLO_REMOVE_IDENTIFIERS";
// Overrides of the engine's upload configuration.
inline constexpr std::string_view UPLOAD_METHOD_VARIABLE = "PEXLO_UPLOAD_METHOD";
inline constexpr std::string_view UPLOAD_URL_VARIABLE = "PEXLO_UPLOAD_URL";
inline constexpr std::string_view API_KEY_VARIABLE = "PEXLO_API_KEY";
inline constexpr std::string_view FTP_HOST_VARIABLE = "PEXLO_FTP_HOST";
inline constexpr std::string_view FTP_USER_VARIABLE = "PEXLO_FTP_USER";
inline constexpr std::string_view FTP_PASS_VARIABLE = "PEXLO_FTP_PASS";

// Every variable with which a parent steers the engine.
inline constexpr std::array<std::string_view, 10> ENGINE_VARIABLES = {
    OPEN_REPORT_VARIABLE,   CONFIG_FILE_VARIABLE, AUTO_UPLOAD_VARIABLE, REMOVE_IDENTIFIERS_VARIABLE,
    UPLOAD_METHOD_VARIABLE, UPLOAD_URL_VARIABLE,  API_KEY_VARIABLE,
    FTP_HOST_VARIABLE,      FTP_USER_VARIABLE,    FTP_PASS_VARIABLE,
};

// The first argument with which the executable records this machine as a machine profile.
inline constexpr std::string_view RECORD_PROFILE_OPTION = "--record-profile";

// A machine profile for the engine to replay instead of asking this machine.
inline constexpr std::string_view MACHINE_PROFILE_VARIABLE = "PEXLO_MACHINE_PROFILE";

}  // namespace pexlo::app
