/*
 * Holds the process-wide Host and the fallback behaviour its backends inherit. Callers reach the
 * machine through host(), which creates the native backend on first use, while set_host() swaps in
 * another one; both work on a single slot under one mutex. The base-class methods answer from the
 * standard library, from other virtual methods, or with an "absent" result, so a backend overrides
 * only what its system can do better.
 */
#include "platform/host.h"

#include "platform/local_time.h"

#include <mutex>
#include <system_error>

#include "platform/files.h"

namespace pexlo::platform {
namespace {

std::mutex host_mutex;
std::unique_ptr<Host>& host_slot() {
    static std::unique_ptr<Host> slot;
    return slot;
}

}  // namespace

std::string_view os_kind_name(OsKind kind) {
    switch (kind) {
        case OsKind::Windows:
            return "Windows";
        case OsKind::Linux:
            return "Linux";
        case OsKind::Mac:
            return "Darwin";
        case OsKind::Other:
            break;
    }
    return "Other";
}

ProcessRequest ProcessRequest::args(std::vector<std::string> argv) {
    ProcessRequest request;
    request.argv = std::move(argv);
    return request;
}

// Leaves argv empty, which is what selects the system shell.
ProcessRequest ProcessRequest::shell(std::string command_line) {
    ProcessRequest request;
    request.command_line = std::move(command_line);
    return request;
}

// exit_code keeps its default of -1, so succeeded() is false. With the default time-out the text
// reads "timed out after 60000 ms".
ProcessResult ProcessResult::ended_early(bool timed_out, const ProcessRequest& request, std::string out,
                                         std::string err) {
    ProcessResult result;
    if (timed_out) {
        result.status = ProcessStatus::TimedOut;
        result.error_text = "timed out after " + std::to_string(request.timeout.count()) + " ms";
    } else {
        result.status = ProcessStatus::Cancelled;
        result.error_text = "cancelled";
    }
    result.out = std::move(out);
    result.err = std::move(err);
    return result;
}

PlatformIdentity Host::platform_identity() const {
    PlatformIdentity identity;
    identity.system = std::string(os_kind_name(os()));
    return identity;
}

// The virtual platform_identity() is asked first, so a backend that fills in node there needs no
// override here.
std::string Host::network_name() const {
    auto node = platform_identity().node;
    return node.empty() ? env("COMPUTERNAME").value_or(std::string()) : node;
}

std::string Host::processor_name() const {
    auto processor = platform_identity().processor;
    return processor.empty() ? env("PROCESSOR_IDENTIFIER").value_or(std::string()) : processor;
}

WmiResult Host::wmi_query(const std::string&, const std::string&) {
    return WmiResult{{}, std::string("WMI is not available on this system")};
}

std::optional<RegistryValue> Host::registry_value(const std::string&, const std::string&) {
    return std::nullopt;
}

// nullopt also makes the default registry_key_exists() answer false.
std::optional<std::vector<std::string>> Host::registry_subkeys(const std::string&) {
    return std::nullopt;
}

std::optional<std::vector<std::string>> Host::registry_value_names(const std::string&) {
    return std::nullopt;
}

DirectoryListing Host::list_directory(const std::filesystem::path& folder) {
    DirectoryListing listing;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // The error_code overloads keep this from throwing on file system errors; a failed open or
    // step sets error and ends the loop.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        listing.names.push_back(path_to_utf8(it->path().filename()));
    }
    if (!error) {
        listing.status = DirectoryListing::Status::Listed;
        return listing;
    }
    // A listing that broke off midway gives up its partial names, so names are only ever filled
    // together with Listed.
    listing.names.clear();
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        listing.status = DirectoryListing::Status::NotFound;
    } else {
        listing.status = error == std::errc::permission_denied ? DirectoryListing::Status::AccessDenied
                                                               : DirectoryListing::Status::Failed;
        listing.error_text = error.message();
    }
    return listing;
}

std::filesystem::path Host::current_drive_root() const {
    std::error_code error;
    const auto here = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : here.root_path();
}

std::string Host::time_zone_name() const {
    return standard_timezone_name();
}

// The lock covers the lookup, not the use of the reference, which is valid only as long as that
// Host lives.
Host& host() {
    std::lock_guard lock(host_mutex);
    auto& slot = host_slot();
    if (!slot) slot = make_native_host();
    return *slot;
}

// Ownership of the old host passes to the caller. It is null if none was created yet, and
// installing null makes the next host() call build the native backend.
std::unique_ptr<Host> set_host(std::unique_ptr<Host> next) {
    std::lock_guard lock(host_mutex);
    auto previous = std::move(host_slot());
    host_slot() = std::move(next);
    return previous;
}

}  // namespace pexlo::platform
