/*
 * Turns the ways a probe can fail to run into a short reason and a piece of advice for the user.
 * Most functions only choose and format text: they pick the wording by operating system, by error
 * code or by the status of a failed read, and return it as an Unchecked. refused_answer tells a
 * refusal from other program output, and print_not_checked writes a finished value as a status
 * line. No state is kept between calls.
 */
#include "diagnostics/components/unchecked.h"

#include <fmt/format.h>

#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "platform/machine_files.h"
#include "probe/text.h"

namespace pexlo::components {
namespace {

constexpr std::string_view WMI_ADVICE =
    "Run as administrator and make sure the Windows Management Instrumentation service (winmgmt) is running";

bool on_windows() {
    return platform::host().os() == platform::OsKind::Windows;
}

// Only the display name of PowerShell changes, whatever its letter case; other programs keep the
// spelling the caller passed.
std::string program_name(std::string_view program) {
    if (probe::iequals(program, "powershell")) return "PowerShell";
    return std::string(program);
}

}  // namespace

Unchecked wmi_unavailable() {
    if (!on_windows()) {
        return {"WMI is not available on this system", "This check reads Windows Management Instrumentation, which only Windows provides"};
    }
    return {"WMI is not available", std::string(WMI_ADVICE)};
}

Unchecked wmi_refused(std::string_view code) {
    // The code is searched for as a substring, so it matches with or without a leading "0x". A
    // code that matches neither test gets the general text at the end, with the code included.
    if (probe::icontains(code, "80043001")) {
        return {fmt::format("WMI query timed out ({})", code), "Run the check again when the system is less busy"};
    }
    if (probe::icontains(code, "80041003")) {
        return {fmt::format("WMI refused the query (access denied, {})", code), std::string(WMI_ADVICE)};
    }
    return {fmt::format("WMI query failed ({})", code), std::string(WMI_ADVICE)};
}

Unchecked program_missing(std::string_view program) {
    const auto name = program_name(program);
    // Installing the program is suggested only where that can help: a system that is neither Linux
    // nor Windows is told that the check does not apply to it.
    if (platform::host().os() == platform::OsKind::Linux) {
        return {fmt::format("{} is not installed", name), fmt::format("Install {}, then run the check again", name)};
    }
    if (!on_windows()) {
        return {fmt::format("{} is not available on this system", name), "This check needs a Windows system"};
    }
    return {fmt::format("{} could not be started", name),
            probe::iequals(program, "powershell") ? std::string("Install or enable Windows PowerShell, then run the check again")
                                                  : fmt::format("Make sure {} is installed and allowed to run", name)};
}

Unchecked program_timed_out(std::string_view program, long long seconds) {
    return {fmt::format("{} timed out after {} seconds", program_name(program), seconds),
            "Run the check again when the system is less busy"};
}

namespace {

std::string rights_advice() {
    return on_windows() ? "Run as administrator, then run the check again"
                        : "Run the check again as root (with sudo)";
}

}  // namespace

Unchecked program_refused(std::string_view program) {
    return {fmt::format("{} was refused access", program_name(program)), rights_advice()};
}

Unchecked metrics_failed(std::string_view figure, std::string_view error) {
    return {fmt::format("the {} reading failed ({})", figure, error), rights_advice()};
}

Unchecked file_unreadable(const platform::FileRead& read) {
    // Denied access is the only status that leads to advice about rights; running again as the
    // same user would not change it.
    if (read.status == platform::FileRead::Status::AccessDenied) return {read.error_text + " (root only)", rights_advice()};
    return {read.error_text, "Run the check again; if it keeps failing, the kernel driver may not offer this reading"};
}

Unchecked folder_unreadable(std::string_view folder, const platform::DirectoryListing& listing) {
    if (listing.status == platform::DirectoryListing::Status::AccessDenied) {
        return {fmt::format("cannot list {} (root only)", folder), rights_advice()};
    }
    // An empty error text would leave the reason ending in a bare colon, so "failed" takes its
    // place.
    return {fmt::format("cannot list {}: {}", folder, listing.error_text.empty() ? "failed" : listing.error_text),
            "Run the check again"};
}

Unchecked tool_missing(std::string_view program, std::string_view package) {
    return {fmt::format("{} is not installed", program),
            fmt::format("Install the {} package (sudo apt install {}), then run the check again", package, package)};
}

bool refused_answer(int exit_code, std::string_view out, std::string_view err) {
    // Both conditions are needed: a successful program may print "denied" in its normal output,
    // and a failing one may have failed for another reason.
    return exit_code != 0 && (probe::icontains(err, "denied") || probe::icontains(out, "denied"));
}

void print_not_checked(std::string_view component, const Unchecked& unchecked) {
    print_status(component, not_checked(unchecked.reason), "", unchecked.advice);
}

}  // namespace pexlo::components
