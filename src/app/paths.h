// Where the program finds its own files and keeps the user's.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pexlo::app {

// Directory that holds the running executable (APP_DIR).
std::filesystem::path app_dir();
// Directory of the shipped read-only files; assets lie in its subfolder "assets". That is the
// executable's directory when it holds assets/, else <prefix>/share/vorquil-pexlo for an executable in
// <prefix>/bin when that holds assets/ (the Linux package), else the executable's directory.
std::filesystem::path resource_base();
// The per-user data folder (APP_DATA_DIR): LOCALAPPDATA, or the home directory when that is unset or
// empty, followed by VORQUIL/PEXLO.
std::filesystem::path app_data_dir();
// settings.json in the data folder, absolute.
std::filesystem::path settings_file();
std::filesystem::path logo_file();
std::filesystem::path icon_file();

// The resource base joined with the given path components.
std::filesystem::path resource_path(std::initializer_list<std::string_view> parts);

// server_config.json in the data folder if it exists, else beside the executable if it exists.
std::optional<std::filesystem::path> server_config_path();

// The argument vector that starts this executable as the scan engine.
std::vector<std::string> scan_engine_command(const std::vector<std::string>& engine_args);

// Creates the data folder (with missing parents) and makes it the working directory. Throws
// std::runtime_error with a message for the user when either fails.
std::filesystem::path prepare_data_folder();

}  // namespace pexlo::app
