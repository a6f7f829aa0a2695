// The files through which Linux describes itself: /proc, /sys, /etc/os-release, /dev listings. Every
// Linux reader asks the host for them (host().machine_files()), so that a recorded machine answers them
// exactly as this one does. Paths are absolute POSIX texts ("/sys/class/net"), whatever system runs the
// code: a recorded Linux machine is replayed under wine too.
#pragma once

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/host.h"

namespace pexlo::platform {

struct FileRead {
    enum class Status { Read, NotFound, AccessDenied, Failed };
    Status status = Status::NotFound;
    std::string text;        // the whole content when Read (bytes as they are: EDID is binary)
    std::string error_text;  // why it could not be read, for every other status

    bool ok() const { return status == Status::Read; }
};

class MachineFiles {
  public:
    virtual ~MachineFiles() = default;
    // A file read whole; a folder reads as Failed.
    virtual FileRead read(std::string_view path) const = 0;
    // The names in a folder, sorted.
    virtual DirectoryListing list(std::string_view folder) const = 0;
    // The target of a symbolic link as the link holds it ("../../devices/pci0000:00/..."); nullopt when
    // the path is no link.
    virtual std::optional<std::string> link_target(std::string_view path) const = 0;
    // Whether anything (file, folder, link) is at the path.
    virtual bool exists(std::string_view path) const;
    // When the file or folder was last modified, in seconds since the epoch; nullopt when absent or
    // not known (how old apt's package lists are).
    virtual std::optional<std::time_t> modified_time(std::string_view /*path*/) const { return std::nullopt; }
};

// The real files below a folder of this machine: "/" for the machine itself, a recorded tree in tests.
std::unique_ptr<MachineFiles> make_tree_files(std::filesystem::path root);

// Files recorded in a machine profile:
//   "files": {"/sys/class/power_supply/BAT0/capacity": "76\n",         the content as text,
//             "/proc/cpuinfo": ["processor\t: 0", "..."],               or lines, each ended by "\n",
//             "/sys/class/drm/card0-eDP-1/edid": {"base64": "AP///..."}, or bytes,
//             "/sys/kernel/debug/x": {"error": "permission denied"}},    or a read that fails
//   "links": {"/sys/class/net/wlp2s0/device/driver": "../../../bus/pci/drivers/iwlwifi"},
//   "directories": {"/dev/snd": [], "/root": {"error": "permission denied"}},
//   "mtimes": {"/var/lib/apt/lists/x_InRelease": 1795400000}            modification times (epoch)
// A path with only a modification time exists and is listed, but has no content to read.
// A folder lists the next name of every recorded path below it; "directories" adds empty folders and
// folders that cannot be listed. Any other path is absent. Errors that mention "denied" or
// "permission" are AccessDenied, the rest Failed.
std::unique_ptr<MachineFiles> make_recorded_files(const nlohmann::ordered_json& profile);

// --- Through host() ----------------------------------------------------------------------------------

// NotFound when the host has no machine files (Windows).
FileRead read_machine_file(std::string_view path);
// The content with surrounding white space removed; "" when it cannot be read.
std::string machine_text(std::string_view path);
// NotFound when the host has no machine files.
DirectoryListing list_machine_folder(std::string_view folder);
// The names in a folder; empty when it cannot be listed.
std::vector<std::string> machine_folder_names(std::string_view folder);
std::optional<std::string> machine_link(std::string_view path);
// The last part of a link's target: the driver's name behind ".../device/driver"; "" without a link.
std::string machine_link_name(std::string_view path);
bool machine_path_exists(std::string_view path);
// nullopt when the host has no machine files or the time is not known.
std::optional<std::time_t> machine_modified_time(std::string_view path);

// "folder/name" with one separator.
std::string machine_path(std::string_view folder, std::string_view name);

}  // namespace pexlo::platform
