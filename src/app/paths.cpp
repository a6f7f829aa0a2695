/*
 * Works out where the read-only assets, the per-user data and the configuration lie, and builds
 * the command that starts the engine. The locations start from the executable's path, the
 * environment or the home directory, as host() reports them. Only prepare_data_folder changes
 * anything, on disk and in the process.
 */
#include "app/paths.h"

#include <stdexcept>
#include <system_error>

#include "app/constants.h"
#include "app/engine_protocol.h"
#include "platform/files.h"
#include "platform/host.h"

namespace pexlo::app {

namespace fs = std::filesystem;
using platform::host;

fs::path app_dir() {
    return host().executable_path().parent_path();
}

fs::path resource_base() {
    // Beside the executable in the build folder, the Windows install and the portable zip; a Linux
    // package puts the executables in <prefix>/bin and the read-only files in <prefix>/share.
    const auto beside = app_dir();
    // With an error code, a failed check counts as no folder instead of throwing.
    std::error_code ec;
    if (fs::is_directory(beside / "assets", ec)) return beside;
    if (beside.filename() == "bin") {
        const auto shared = beside.parent_path() / "share" / fs::path(PACKAGE_NAME);
        if (fs::is_directory(shared / "assets", ec)) return shared;
    }
    return beside;
}

fs::path app_data_dir() {
    const auto local = host().env("LOCALAPPDATA");
    // An empty LOCALAPPDATA counts as unset; used as it is, it would give a path relative to the
    // working directory.
    const fs::path base =
        local && !local->empty() ? platform::path_from_utf8(*local) : host().home_directory();
    return base / "VORQUIL" / "PEXLO";
}

fs::path settings_file() {
    return fs::absolute(app_data_dir() / "settings.json");
}

fs::path logo_file() {
    return resource_path({"assets", "vorquil_logo.png"});
}

fs::path icon_file() {
    return resource_path({"assets", "vorquil.ico"});
}

fs::path resource_path(std::initializer_list<std::string_view> parts) {
    fs::path path = resource_base();
    for (const auto part : parts) path /= fs::path(part);
    return path;
}

std::optional<fs::path> server_config_path() {
    std::error_code ec;
    // The data folder comes first, so a file there wins over one beside the executable.
    for (const auto& candidate : {app_data_dir() / "server_config.json", app_dir() / "server_config.json"}) {
        if (fs::exists(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> scan_engine_command(const std::vector<std::string>& engine_args) {
    // The role argument must directly follow the executable, since decide_role looks for it only
    // in first place.
    std::vector<std::string> command = {fs::absolute(host().executable_path()).string(),
                                        std::string(ENGINE_ROLE_ARGUMENT)};
    command.insert(command.end(), engine_args.begin(), engine_args.end());
    return command;
}

fs::path prepare_data_folder() {
    const auto folder = app_data_dir();
    std::error_code ec;
    // A folder that already exists is no error, so later starts pass here too.
    fs::create_directories(folder, ec);
    if (ec) {
        throw std::runtime_error("VORQUIL PEXLO cannot create its data folder " + folder.string() + ": " +
                                 ec.message() + ". Check that the folder can be written and start again.");
    }
    // Applies to the whole process: from here on relative paths, such as the progress file's,
    // resolve in this folder.
    fs::current_path(folder, ec);
    if (ec) {
        throw std::runtime_error("VORQUIL PEXLO cannot use its data folder " + folder.string() + ": " +
                                 ec.message() + ".");
    }
    return folder;
}

}  // namespace pexlo::app
