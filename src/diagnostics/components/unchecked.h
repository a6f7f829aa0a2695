// Probes that could not run: WMI refused or absent, a program missing, refused or timed out, a
// platform facility failing. Such a probe is "not checked" with its reason and a way to let it run.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace pexlo::platform {
struct FileRead;
struct DirectoryListing;
}

namespace pexlo::components {

// Why a probe could not run ("WMI refused the query (0x80041003)") and what lets it run
// ("Run as administrator ...").
struct Unchecked {
    std::string reason;
    std::string advice;
};

// A probe that could not run. what() keeps the technical text; reason() and advice() are for the user.
class ProbeFailure : public std::runtime_error {
  public:
    ProbeFailure(const std::string& what, Unchecked unchecked)
        : std::runtime_error(what), unchecked_(std::move(unchecked)) {}
    const Unchecked& unchecked() const { return unchecked_; }

  private:
    Unchecked unchecked_;
};

// WMI cannot be asked: not on this system (any other than Windows), or not available on this Windows.
Unchecked wmi_unavailable();
// WMI answered a query with an error code.
Unchecked wmi_refused(std::string_view code);
// A program that could not be started ("powershell").
Unchecked program_missing(std::string_view program);
// A program killed after its time-out.
Unchecked program_timed_out(std::string_view program, long long seconds);
// A program that answered "access denied".
Unchecked program_refused(std::string_view program);
// A figure the system-metrics facility could not read ("battery": its error text).
Unchecked metrics_failed(std::string_view figure, std::string_view error);

// Linux: a system file that could not be read (root only, or failing), a folder that could not be
// listed, a tool that is not installed ("smartctl", from the package "smartmontools").
Unchecked file_unreadable(const platform::FileRead& read);
Unchecked folder_unreadable(std::string_view folder, const platform::DirectoryListing& listing);
Unchecked tool_missing(std::string_view program, std::string_view package);

// Whether a program's answer is a refusal: a failing exit code with "denied" in what it wrote.
bool refused_answer(int exit_code, std::string_view out, std::string_view err);

// The status line of a probe that could not run: "{component}: Not checked: {reason}", with the advice.
void print_not_checked(std::string_view component, const Unchecked& unchecked);

}  // namespace pexlo::components
