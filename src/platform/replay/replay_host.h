// A host that answers from a machine profile: a JSON file of recorded answers of an imagined machine.
// Tests use it to drive the Windows (and other) paths of the logic on any platform.
//
// Profile format (every key but "os" is optional; later kinds of answers are new top-level keys, so an
// existing profile never has to change):
//   {
//     "name": "win11-notebook", "description": "...",
//     "os": "windows" | "linux" | "mac",
//     "env": {"LOCALAPPDATA": "C:\\Users\\ada\\AppData\\Local"},
//     "home": "C:\\Users\\ada", "executable": "C:\\Program Files\\VORQUIL\\pexlo.exe",
//     "commands": [
//       {"argv": ["sc", "query", "WlanSvc"], ...answer},            exact argument vector
//       {"command_line": "netsh advfirewall show allprofiles", ...}, exact shell line
//       {"contains": ["Get-PhysicalDisk", "MediaType"], ...}          all parts occur in the command
//     ]
//   }
// An answer holds "stdout" (text, or a list of lines joined with "\r\n"), or "stdout_base64" (raw
// bytes, decoded as the request asks), "stderr", "exit_code" (0), and optionally "timeout": true or
// "start_failure": true. The first matching entry answers; a command that no entry matches fails to
// start, as a missing program would.
#pragma once

#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/host.h"

namespace pexlo::platform {

class ReplayHost : public Host {
public:
    explicit ReplayHost(nlohmann::ordered_json profile);
    // Throws std::runtime_error naming the file when it cannot be read or parsed.
    static std::unique_ptr<ReplayHost> from_file(const std::filesystem::path& path);

    OsKind os() const override { return os_; }
    std::optional<std::string> env(std::string_view name) const override;
    std::filesystem::path home_directory() const override;
    std::filesystem::path executable_path() const override;
    ProcessResult run(const ProcessRequest& request) override;
    bool open_with_default_handler(const std::string& path_or_url) override;

    const nlohmann::ordered_json& profile() const { return profile_; }

    // What the logic asked for, in order, for assertions.
    std::vector<ProcessRequest> runs() const;
    std::vector<std::string> opened() const;
    // Changes or adds an environment variable of the imagined machine.
    void set_env(const std::string& name, std::optional<std::string> value);

private:
    const nlohmann::ordered_json* find_answer(const ProcessRequest& request) const;

    nlohmann::ordered_json profile_;
    OsKind os_;
    mutable std::mutex mutex_;
    std::vector<ProcessRequest> runs_;
    std::vector<std::string> opened_;
};

// The command as one text: the shell line, or the arguments joined by single spaces.
std::string describe_command(const ProcessRequest& request);

}  // namespace pexlo::platform
