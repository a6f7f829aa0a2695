// Starting children on Windows: CreateProcessW without a console window, both pipes drained, the whole
// process tree in a job object so that a time-out ends it, output decoded by the request's code page.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace pexlo::platform::windows {

ProcessResult run_process(const ProcessRequest& request);

// One argument quoted so that CommandLineToArgvW (and the C runtime) reads it back unchanged.
std::wstring quote_argument(const std::wstring& argument);

// The command line of an argument vector: every argument quoted as needed, separated by blanks.
std::wstring join_command_line(const std::vector<std::wstring>& arguments);

}  // namespace pexlo::platform::windows
