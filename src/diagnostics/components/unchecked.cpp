#include "diagnostics/components/unchecked.h"

#include <fmt/format.h>

#include "diagnostics/components/status.h"
#include "platform/host.h"
#include "probe/text.h"

namespace pexlo::components {
namespace {

constexpr std::string_view WMI_ADVICE =
    "Run as administrator and make sure the Windows Management Instrumentation service (winmgmt) is running";

bool on_windows() {
    return platform::host().os() == platform::OsKind::Windows;
}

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

Unchecked program_refused(std::string_view program) {
    return {fmt::format("{} was refused access", program_name(program)), "Run as administrator, then run the check again"};
}

Unchecked metrics_failed(std::string_view figure, std::string_view error) {
    return {fmt::format("the {} reading failed ({})", figure, error), "Run as administrator, then run the check again"};
}

bool refused_answer(int exit_code, std::string_view out, std::string_view err) {
    return exit_code != 0 && (probe::icontains(err, "denied") || probe::icontains(out, "denied"));
}

void print_not_checked(std::string_view component, const Unchecked& unchecked) {
    print_status(component, not_checked(unchecked.reason), "", unchecked.advice);
}

}  // namespace pexlo::components
