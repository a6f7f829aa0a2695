// What the Linux checks of connections and disks share: whether /sys can be read at all, and Linux's own
// tools (iw, nmcli, smartctl, lsblk) run through the host. A tool that is not installed is "not checked"
// with the package that brings it; one that timed out or could not start, with that reason. The tool's
// own exit code and output are left to the caller: smartctl, for one, exits non-zero for a failing drive
// and answers in JSON all the same.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/components/commands.h"
#include "diagnostics/components/unchecked.h"
#include "platform/host.h"
#include "platform/machine_files.h"

namespace pexlo::components::linux_tools {

// Why /sys cannot be read, when it cannot: then neither hardware nor its absence can be told.
inline std::optional<Unchecked> sysfs_unreadable() {
    const auto listing = platform::list_machine_folder("/sys");
    if (!listing.names.empty()) return std::nullopt;
    if (listing.status == platform::DirectoryListing::Status::AccessDenied ||
        listing.status == platform::DirectoryListing::Status::Failed) {
        return folder_unreadable("/sys", listing);
    }
    return Unchecked{"cannot read /sys (sysfs is not mounted)",
                     "Run the check on a system with sysfs mounted at /sys"};
}

struct ToolRun {
    std::optional<Completed> done;  // the tool ran and exited
    Unchecked unchecked;            // why it did not, when done is empty
};

// The name on the search path first, then /usr/sbin and /sbin: Debian leaves them off an ordinary user's
// path, and smartctl and iw live there.
inline ToolRun run_tool(std::vector<std::string> args, std::string_view package,
                        std::chrono::seconds timeout = std::chrono::seconds(10)) {
    const std::string program = args.front();
    for (const std::string_view folder : {"", "/usr/sbin/", "/sbin/"}) {
        if (!folder.empty()) {
            auto path = std::string(folder) + program;
            if (!platform::machine_path_exists(path)) continue;
            args.front() = std::move(path);
        }
        auto request = platform::ProcessRequest::args(args);
        request.timeout = timeout;
        request.decoding = platform::Decoding::Utf8;
        request.errors = platform::DecodeErrors::Replace;
        auto result = platform::host().run(request);
        switch (result.status) {
            case platform::ProcessStatus::Exited:
                return {Completed{result.exit_code, std::move(result.out), std::move(result.err)}, {}};
            case platform::ProcessStatus::StartFailed:
                continue;
            case platform::ProcessStatus::TimedOut:
                return {std::nullopt, program_timed_out(program, timeout.count())};
            default:
                return {std::nullopt,
                        {program + " could not be run: " + result.error_text, "Run the check again"}};
        }
    }
    return {std::nullopt, tool_missing(program, package)};
}

}  // namespace pexlo::components::linux_tools
