// The one PowerShell run that reads the whole device on Windows, and how its output is read.
#pragma once

#include <string>
#include <string_view>

#include "probe/json.h"

namespace pexlo::device {

// The script: every class, cmdlet and registry read in one run, printed as one compressed JSON object
// (keys cs, os, osDisplayVersion, osUBR, bios, board, product, smbios, cpu, mem, gpu, disks, net, ip,
// battery, batDesign, batFull, batCycle).
extern const std::string_view DEVICE_SCRIPT;

// PowerShell's -EncodedCommand form of a script: its UTF-16LE bytes in Base64.
std::string encode_powershell_command(std::string_view script);

// The output object of a run, and whether it was empty or unreadable (then the object is empty).
struct ScriptOutput {
    probe::Json object = probe::Json::object();
    bool partial = false;
};
ScriptOutput parse_script_output(std::string_view text);

// Runs the script (90 s). Throws std::runtime_error when PowerShell cannot be started or does not end
// in time; any other outcome is read as output.
ScriptOutput run_device_script();

}  // namespace pexlo::device
